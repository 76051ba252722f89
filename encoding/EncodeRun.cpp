// The encode run, a part of the main window: the rows in list order, one encoder at a
// time by default ("Files at once:" allows more), each next one launched when the roster
// announces that an encoder has ended.
//
//   state     event             condition                   actions                next
//   idle      'ENCD'            encoder entry missing       "EncodeFailed"         idle
//   idle      'ENCD'            outputs exist, "Cancel"     none                   idle
//   idle      'ENCD'            otherwise                   show, watch, a step    (step)
//   encoding  'ENCD'                                        ignored                encoding
//   encoding  step              no row left, none running   EndRun, report         idle
//   encoding  step              a slot free, a row left     labels, launch, +1     encoding
//   encoding  step              launch fails                "LaunchFailed", EndRun idle
//   encoding  B_SOME_APP_QUIT   a running encoder's team    judge, a step          (step)
//   encoding  status line       a running encoder's team    its bar                encoding
//   encoding  'SKIP'                                        buttons off, kill the  encoding
//                                                           oldest encoder
//   encoding  'STOP'                                        kill all, EndRun,      idle
//                                                           report
//   idle      'SKIP' 'STOP' B_SOME_APP_QUIT                 ignored (but clearing  idle
//                                                           a stopped output)
//
// An encoder's end is judged from its notice: a skipped or stopped file is skipped; an
// exit status other than 0, or a signal the program did not send, is a failure; the rest
// are done. What a skipped, stopped or failed encoder made of its output is removed.
//
// Lock order: the main window (held by its own loop) before the progress window.
#include <cstdio>
#include <string>
#include <thread>

#include "app/Alerts.h"
#include "app/MainWindow.h"
#include "app/TFApp.h"
#include "app/TabView.h"
#include "encoding/CommandLine.h"
#include "encoding/OggVorbisView.h"
#include "encoding/OutputName.h"
#include "encoding/ProgressWindow.h"
#include "encoding/TarvikLaunch.h"
#include "filelist/FilesList.h"
#include "kits/app/Application.h"
#include "kits/app/Message.h"
#include "kits/app/Messenger.h"
#include "kits/app/Roster.h"
#include "kits/desktop/Notification.h"
#include "kits/interface/Alert.h"
#include "kits/interface/Button.h"
#include "kits/interface/StatusBar.h"
#include "kits/interface/StringItem.h"
#include "kits/interface/StringView.h"
#include "kits/storage/Entry.h"

namespace
{

// A run that took longer than this is announced on the desktop when it ends.
constexpr double kNotifyAfterSeconds = 10;

// What "FileName" shows: the row, in double quotes when it holds a blank.
std::string ShownPath(const char* path)
{
    std::string shown(path);
    if (shown.find(' ') != std::string::npos)
        shown = "\"" + shown + "\"";
    return shown;
}

const char* RowText(FilesList* list, int32 index)
{
    return static_cast<BStringItem*>(list->ItemAt(index))->Text();
}

std::string OutputOf(const char* path)
{
    return OggOutputName(EncoderFileArgument(path));
}

// The main window's alert helper knows only "OK"; these questions have their own buttons.
int32 Ask(const char* name, const char* text, const char* first, const char* second,
          const char* third, alert_type type)
{
    BAlert* alert = new BAlert(name, text, first, second, third, B_WIDTH_AS_USUAL, type);
    return alert->Go(); // the alert deletes itself when it is answered
}

} // namespace

void MainWindow::StartEncoding()
{
    // One run at a time: a second "Encode!" that arrived before the progress window took
    // the input (a double click) changes nothing.
    if (encoding || runBusy)
        return;
    const char* location = tf_app()->encoder_location.get();
    BEntry entry(location, true);
    if (!entry.Exists()) {
        runBusy = true;
        ShowEncodeFailed();
        runBusy = false;
        return;
    }
    entry.GetRef(&encoderRef);
    nextIndex = 0;
    tabView->encoderView->OptionsBefore(optionsBefore);
    tabView->encoderView->OptionsAfter(optionsAfter);

    run = RunState();
    run.filesAtOnce = tf_app()->files_at_once;
    std::vector<std::string> options = SplitCommandLine(optionsBefore);
    for (std::string& option : SplitCommandLine(optionsAfter))
        options.push_back(std::move(option));
    run.outputsKnown = !OptionsNameTheOutput(options);
    if (run.outputsKnown && !AskAboutExistingOutputs())
        return;

    encoding = true;
    if (progressWindow->Lock()) {
        progressWindow->SetRowCount(run.filesAtOnce);
        for (int32 row = 0; row < progressWindow->CountRows(); row++)
            progressWindow->BarAt(row)->Reset();
        // Placed before it is shown, so that it never flashes where it was.
        progressWindow->MoveTo(Frame().left + 50, Frame().top + 50);
        progressWindow->Show();
        progressWindow->Unlock();
    }
    WatchEncoders(true);
    run.started = std::chrono::steady_clock::now();
    EncodeNext();
}

// False when the user cancelled. Rows whose Ogg file exists are kept out of the run when
// the user says "Skip those".
bool MainWindow::AskAboutExistingOutputs()
{
    std::set<int32> existing;
    const int32 count = fileList->CountItems();
    run.rowsAsked = count;
    for (int32 index = 0; index < count; index++) {
        if (BEntry(OutputOf(RowText(fileList, index)).c_str()).Exists())
            existing.insert(index);
    }
    if (existing.empty())
        return true;
    char text[128];
    std::snprintf(text, sizeof(text), "%d of the files would replace an existing Ogg file.",
                  int(existing.size()));
    runBusy = true;
    const int32 answer =
        Ask("ReplaceOggFiles", text, "Cancel", "Skip those", "Replace", B_WARNING_ALERT);
    runBusy = false;
    if (answer == 1)
        run.keptRows = std::move(existing);
    else if (answer == 2)
        run.replaceExisting = true;
    return answer == 1 || answer == 2;
}

void MainWindow::EncodeNext()
{
    while (encoding && int32(run.running.size()) < run.filesAtOnce) {
        if (nextIndex >= fileList->CountItems())
            break;
        const char* path = RowText(fileList, nextIndex);
        RunningFile file;
        file.row = nextIndex;
        file.path = path;
        if (run.outputsKnown) {
            const std::string output = OutputOf(path);
            // Rows added during the run were not asked about: their Ogg files are kept
            // unless the user chose "Replace".
            const bool kept = nextIndex < run.rowsAsked
                                  ? run.keptRows.count(nextIndex) != 0
                                  : !run.replaceExisting && BEntry(output.c_str()).Exists();
            if (kept) {
                nextIndex++;
                continue;
            }
            // Another row with the same output waits until the one writing it has ended.
            if (run.IsWriting(output))
                break;
            file.output = OutputSnapshot(output);
        }
        run.running.push_back(std::move(file));
        ShowRunningFiles();

        team_id team = -1;
        if (TarvikLaunch(&encoderRef, optionsBefore, path, optionsAfter, &team) != B_OK) {
            run.running.pop_back();
            // The run is void before the alert waits: the alert's wait keeps this window's
            // loop going, and no notice or button may take a step meanwhile.
            KillRunning();
            encoding = false;
            WatchEncoders(false);
            runBusy = true;
            ShowAlert("LaunchFailed",
                      "Something bad happened when tried to launch Oggenc. Make sure Oggenc is "
                      "where it should be, isn't running and try again.",
                      B_STOP_ALERT);
            runBusy = false;
            EndRun();
            ReportRun();
            return;
        }
        run.running.back().team = team;
        encoderTeam = team;
        run.launched++;
        nextIndex++;
    }
    if (!encoding)
        return;
    if (run.running.empty()) {
        EndRun();
        ReportRun();
        return;
    }
    ShowRunningFiles();
}

// The running files in the progress window, oldest first, and its buttons enabled.
void MainWindow::ShowRunningFiles()
{
    if (!progressWindow->Lock())
        return;
    const int32 rows = progressWindow->CountRows();
    for (int32 row = 0; row < rows; row++) {
        if (row >= int32(run.running.size())) {
            progressWindow->NameViewAt(row)->SetText("");
            progressWindow->BarAt(row)->Reset();
            continue;
        }
        progressWindow->NameViewAt(row)->SetText(ShownPath(run.running[row].path.c_str()).c_str());
        ShowProgressOf(row);
    }
    if (!run.running.empty()) {
        char position[64];
        std::snprintf(position, sizeof(position), "File %d of %d", int(run.running.front().row + 1),
                      int(fileList->CountItems()));
        progressWindow->fileNumberView->SetText(position);
    }
    progressWindow->skipButton->SetEnabled(true);
    progressWindow->stopButton->SetEnabled(true);
    progressWindow->Unlock();
}

// With the progress window locked: the bar of a running file, empty until its encoder
// reports how far it has got.
void MainWindow::ShowProgressOf(int32 index)
{
    BStatusBar* bar = progressWindow->BarAt(index);
    if (bar == nullptr)
        return;
    const RunningFile& file = run.running[size_t(index)];
    if (!file.reported) {
        bar->Reset();
        return;
    }
    bar->SetTo(file.progress.percent, file.progress.shown.c_str(), file.progress.remaining.c_str());
}

void MainWindow::SkipFile()
{
    if (!encoding)
        return;
    if (progressWindow->Lock()) {
        progressWindow->skipButton->SetEnabled(false);
        progressWindow->stopButton->SetEnabled(false);
        progressWindow->Unlock();
    }
    if (run.running.empty())
        return;
    // The oldest running file; its quit notice takes the next step, as for any other end.
    RunningFile& oldest = run.running.front();
    oldest.skipped = true;
    kill_team(oldest.team);
}

void MainWindow::StopEncoding()
{
    if (!encoding)
        return;
    KillRunning();
    encoding = false;
    EndRun();
    ReportRun();
}

// Ends every running encoder; what they made of their outputs is removed once their
// ends are announced.
void MainWindow::KillRunning()
{
    for (RunningFile& file : run.running) {
        file.skipped = true;
        kill_team(file.team);
        if (!file.output.Path().empty())
            stoppedOutputs[file.team] = file.output;
    }
    run.running.clear();
}

void MainWindow::EncoderQuit(BMessage* notice)
{
    int32 team = -1;
    notice->FindInt32("be:team", &team);
    auto stopped = stoppedOutputs.find(team);
    if (stopped != stoppedOutputs.end()) {
        stopped->second.RemoveIfTouched();
        stoppedOutputs.erase(stopped);
        if (!encoding)
            WatchEncoders(false);
        return;
    }
    if (!encoding)
        return;
    entry_ref ref;
    if (notice->FindRef("be:ref", &ref) != B_OK)
        return;
    RunningFile* file = run.FindTeam(team);
    // One file at a time, any program started from the encoder's file that ends counts as
    // the end of the current file.
    if (file == nullptr && run.filesAtOnce == 1 && ref == encoderRef && !run.running.empty())
        file = &run.running.front();
    if (file == nullptr || !(ref == encoderRef))
        return;
    JudgeEnd(*file, notice);
    run.running.erase(run.running.begin() + (file - run.running.data()));
    EncodeNext();
}

void MainWindow::JudgeEnd(RunningFile& file, BMessage* notice)
{
    int32 status = 0, signal = 0;
    const bool exited = notice->FindInt32("be:exit_status", &status) == B_OK;
    const bool signalled = notice->FindInt32("be:signal", &signal) == B_OK;
    const bool failed = !file.skipped && (signalled || (exited && status != 0));
    if (!file.skipped && !failed) {
        run.encoded++;
        return;
    }
    if (failed) {
        std::string lastLines;
        notice->FindString("be:last_lines", &lastLines);
        run.failed.push_back(FailedFile{
            file.path, FailureReason(lastLines, exited ? status : -1, signalled ? signal : -1)});
        run.failedRows.push_back(file.row);
    }
    file.output.RemoveIfTouched();
}

void MainWindow::EncoderStatus(BMessage* notice)
{
    if (!encoding)
        return;
    int32 team = -1;
    std::string line;
    if (notice->FindInt32("be:team", &team) != B_OK ||
        notice->FindString("be:status_line", &line) != B_OK)
        return;
    RunningFile* file = run.FindTeam(team);
    EncoderProgress progress;
    if (file == nullptr || !ParseEncoderProgress(line, &progress))
        return;
    file->progress = std::move(progress);
    file->reported = true;
    if (progressWindow->Lock()) {
        ShowProgressOf(int32(file - run.running.data()));
        progressWindow->Unlock();
    }
}

void MainWindow::WatchEncoders(bool watch)
{
    if (watch)
        be_roster->StartWatching(BMessenger(be_app), B_REQUEST_QUIT | B_REQUEST_STATUS_LINE);
    else if (stoppedOutputs.empty())
        be_roster->StopWatching(BMessenger(be_app));
}

void MainWindow::EndRun()
{
    encoding = false;
    WatchEncoders(false);
    nextIndex = 0;
    if (progressWindow->Lock()) {
        if (!progressWindow->IsHidden())
            progressWindow->Hide();
        progressWindow->Unlock();
    }
}

// A long run is announced on the desktop; failures are told in an alert, after which
// the failed rows are the list's selection.
void MainWindow::ReportRun()
{
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - run.started).count();
    if (run.launched > 0 && seconds > kNotifyAfterSeconds) {
        BNotification notification;
        notification.SetApplicationName("Tarvik OggVorbis Frontend");
        notification.SetIcon("tarvik");
        notification.SetTitle(
            RunSummary(run.encoded, int(run.failed.size()), run.launched, seconds).c_str());
        notification.Send();
    }
    if (run.failed.empty())
        return;
    const std::vector<int32> rows = run.failedRows;
    const std::vector<FailedFile> failed = run.failed;
    runBusy = true;
    ShowAlert("EncodeErrors", EncodeErrorsText(failed, run.launched).c_str(), B_WARNING_ALERT);
    runBusy = false;

    // A row that moved or went while the alert was up is not selected in its place.
    fileList->DeselectAll();
    int32 first = -1;
    for (size_t i = 0; i < rows.size(); i++) {
        const int32 row = rows[i];
        if (row >= fileList->CountItems() || failed[i].path != RowText(fileList, row))
            continue;
        fileList->Select(row, true);
        if (first < 0 || row < first)
            first = row;
    }
    if (first >= 0)
        fileList->ScrollToItem(first);
}

// "Stop and quit" ends every encoder and clears away what they wrote before the program
// goes, as "Stop encoding" would once their ends are announced.
bool MainWindow::AgreeToStopForQuit()
{
    if (runBusy)
        return false;
    runBusy = true;
    const int32 answer = Ask("QuitDuringRun", "Files are being encoded. Stop encoding and quit?",
                             "Cancel", "Stop and quit", nullptr, B_WARNING_ALERT);
    runBusy = false;
    if (answer != 1 || !encoding)
        return answer == 1;
    KillRunning();
    EndRun();
    // The program will not hear their ends: wait a moment for them here, then clear up.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    for (auto& [team, output] : stoppedOutputs) {
        while (be_roster->IsRunning(team) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        if (!be_roster->IsRunning(team))
            output.RemoveIfTouched();
    }
    stoppedOutputs.clear();
    WatchEncoders(false);
    return true;
}

void MainWindow::ShowEncodeFailed()
{
    const std::string location = tf_app()->encoder_location.get();
    const std::string text = location +
                             " not found. Please go to the Program options panel and make sure "
                             "the \"Oggenc location:\" field points directly to Oggenc, or a "
                             "symlink to it (not the directory it is in).";
    ShowAlert("EncodeFailed", text.c_str(), B_STOP_ALERT);
}
