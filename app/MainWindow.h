// The program's one document window: the menu bar, "Exit" and "Encode!", and the tab view
// with the "Files", "Oggenc options" and "Program options" panels. Every command code of
// its controls, and those the application hands on, arrive at MessageReceived.
#pragma once

#include <map>
#include <vector>

#include "encoding/OutputSnapshot.h"
#include "encoding/RunState.h"
#include "kits/interface/Window.h"
#include "kits/kernel/OS.h"
#include "kits/support/EntryRef.h"

class BButton;
class BMenuBar;
class BView;
class FilesList;
class ProgressWindow;
class TabView;

class MainWindow : public BWindow
{
public:
    // ref is the launch document, opened as a list file before the window is shown, or
    // null. The window is built hidden.
    explicit MainWindow(const std::vector<entry_ref>& launchDocuments);
    ~MainWindow() override;

    void MessageReceived(BMessage* message) override;
    // Writes the settings and tells the application to quit. The close box during a run
    // asks first and stops the run; otherwise it always agrees.
    bool QuitRequested() override;

    // File references handed to the running application: list files are opened, every
    // other file becomes a row. Called with the window locked.
    void RefsReceived(BMessage* message);
    // The next step of an encode run: launches the encoder on the rows from the next
    // index until as many run as the run allows, or ends the run when none runs and no
    // row is left.
    void EncodeNext();

    FilesList* GetFilesList() const { return fileList; }
    TabView* GetTabView() const { return tabView; }
    BButton* GetEncodeButton() const { return encodeButton; }
    ProgressWindow* GetProgressWindow() const { return progressWindow; }
    bool IsEncoding() const { return encoding; }

private:
    // The encode run; its state is the members from optionsBefore to encoding, and run.
    void StartEncoding();
    bool AskAboutExistingOutputs();
    void SkipFile();
    void StopEncoding();
    void EncoderQuit(BMessage* notice);
    void EncoderStatus(BMessage* notice);
    void JudgeEnd(RunningFile& file, BMessage* notice);
    void KillRunning();
    void ShowRunningFiles();
    void ShowProgressOf(int32 index);
    void EndRun();
    void ReportRun();
    void WatchEncoders(bool watch);
    void ShowEncodeFailed();
    bool AgreeToStopForQuit();
    void FilesAtOnceChosen(BMessage* message);

    void SaveListChosen(BMessage* message);
    void OpenListChosen(BMessage* message);
    void ShowAddFilesPanel();
    void EncoderLocationChosen(BMessage* message);
    void EncoderLocationModified();

    BView* backView = nullptr;
    BButton* closeButton = nullptr;
    BButton* encodeButton = nullptr;
    ProgressWindow* progressWindow = nullptr; // quits with the application
    BMenuBar* menuBar = nullptr;
    char optionsBefore[256] = {};
    char optionsAfter[256] = {};
    int32 nextIndex = 0;
    team_id encoderTeam = -1;
    entry_ref encoderRef;
    FilesList* fileList = nullptr;
    TabView* tabView = nullptr;
    bool encoding = false;
    RunState run;
    // An alert of the run is up: "Encode!" waits for it.
    bool runBusy = false;
    // Outputs of stopped encoders, cleared away once their end is announced, when they
    // can write no more.
    std::map<team_id, OutputSnapshot> stoppedOutputs;
};
