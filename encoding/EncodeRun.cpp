// The encode run, a part of the main window: one encoder at a time, in list order, the
// next launched when the roster announces that the last one has quit.
//
//   state     event             condition                   actions                next
//   idle      'ENCD'            encoder entry missing       "EncodeFailed"         idle
//   idle      'ENCD'            entry exists                show, watch, a step    (step)
//   encoding  step              no row at the next index    EndRun                 idle
//   encoding  step              launch succeeds             labels, buttons, +1    encoding
//   encoding  step              launch fails                "LaunchFailed", EndRun idle
//   encoding  B_SOME_APP_QUIT   "be:ref" is the encoder     a step                 (step)
//   encoding  'SKIP'                                        buttons off, kill      encoding
//   encoding  'STOP'                                        unwatch, kill, EndRun  idle
//   idle      'SKIP' 'STOP' B_SOME_APP_QUIT                 ignored                idle
//
// Lock order: the main window (held by its own loop) before the progress window.
#include <cstdio>
#include <string>

#include "app/Alerts.h"
#include "app/Application.h"
#include "app/MainWindow.h"
#include "app/Message.h"
#include "app/Messenger.h"
#include "app/Roster.h"
#include "app/TFApp.h"
#include "app/TabView.h"
#include "encoding/OggVorbisView.h"
#include "encoding/ProgressWindow.h"
#include "encoding/TarvikLaunch.h"
#include "filelist/FilesList.h"
#include "interface/Button.h"
#include "interface/StringItem.h"
#include "interface/StringView.h"
#include "storage/Entry.h"

namespace
{

// What "FileName" shows: the row, in double quotes when it holds a blank.
std::string ShownPath(const char* path)
{
    std::string shown(path);
    if (shown.find(' ') != std::string::npos)
        shown = "\"" + shown + "\"";
    return shown;
}

} // namespace

void MainWindow::StartEncoding()
{
    const char* location = tf_app()->encoder_location.get();
    BEntry entry(location, true);
    if (!entry.Exists()) {
        ShowEncodeFailed();
        return;
    }
    entry.GetRef(&encoderRef);
    nextIndex = 0;
    tabView->encoderView->OptionsBefore(optionsBefore);
    tabView->encoderView->OptionsAfter(optionsAfter);
    encoding = true;
    if (progressWindow->Lock()) {
        // Placed before it is shown, so that it never flashes where it was.
        progressWindow->MoveTo(Frame().left + 50, Frame().top + 50);
        progressWindow->Show();
        progressWindow->Unlock();
    }
    be_roster->StartWatching(BMessenger(be_app), B_REQUEST_QUIT);
    EncodeNext();
}

void MainWindow::EncodeNext()
{
    const int32 count = fileList->CountItems();
    if (nextIndex >= count) {
        EndRun();
        return;
    }
    const char* path = static_cast<BStringItem*>(fileList->ItemAt(nextIndex))->Text();
    char position[64];
    std::snprintf(position, sizeof(position), "File %d of %d", int(nextIndex + 1), int(count));
    if (progressWindow->Lock()) {
        progressWindow->fileNameView->SetText(ShownPath(path).c_str());
        progressWindow->fileNumberView->SetText(position);
        progressWindow->skipButton->SetEnabled(true);
        progressWindow->stopButton->SetEnabled(true);
        progressWindow->Unlock();
    }

    if (TarvikLaunch(&encoderRef, optionsBefore, path, optionsAfter, &encoderTeam) != B_OK) {
        // The run is void before the alert waits: the alert's wait keeps this window's
        // loop going, and no notice or button may take a step meanwhile.
        be_roster->StopWatching(BMessenger(be_app));
        encoding = false;
        ShowAlert("LaunchFailed",
                  "Something bad happened when tried to launch Oggenc. Make sure Oggenc is "
                  "where it should be, isn't running and try again.",
                  B_STOP_ALERT);
        EndRun();
        return;
    }
    nextIndex++;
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
    // Its quit notice takes the next step, as for any other end.
    kill_team(encoderTeam);
}

void MainWindow::StopEncoding()
{
    if (!encoding)
        return;
    // Unwatched before the kill, so that its notice cannot arrive; the cleared flag
    // voids one already on its way.
    be_roster->StopWatching(BMessenger(be_app));
    kill_team(encoderTeam);
    EndRun();
}

void MainWindow::EncoderQuit(BMessage* notice)
{
    if (!encoding)
        return;
    entry_ref ref;
    if (notice->FindRef("be:ref", &ref) != B_OK)
        return;
    if (ref == encoderRef)
        EncodeNext();
}

void MainWindow::EndRun()
{
    be_roster->StopWatching(BMessenger(be_app));
    encoding = false;
    nextIndex = 0;
    if (progressWindow->Lock()) {
        if (!progressWindow->IsHidden())
            progressWindow->Hide();
        progressWindow->Unlock();
    }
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
