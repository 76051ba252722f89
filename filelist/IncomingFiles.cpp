// The main window's handling of files chosen in the "Add files" panel or handed to the
// running application, and of the documents it was started with.
#include "filelist/IncomingFiles.h"

#include "app/MainWindow.h"
#include "app/TFApp.h"
#include "app/TabView.h"
#include "filelist/DocumentKind.h"
#include "filelist/FilesList.h"
#include "filelist/FilesView.h"
#include "kits/app/Message.h"
#include "kits/storage/Entry.h"
#include "kits/storage/Path.h"
#include "kits/tracker/FilePanel.h"

void OpenLaunchDocuments(FilesList* list, const std::vector<entry_ref>& documents)
{
    // The first list keeps the files given before it; "dont_clear_on_open" decides for
    // the lists after it, as for any list opened later.
    bool listOpened = false;
    for (const entry_ref& ref : documents) {
        const DocumentKind kind = KindOfDocument(ref);
        // A document that leads nowhere (a loop of links, a path too long) is opened
        // all the same, so that the user hears why it cannot be read.
        BEntry entry(&ref, true);
        BPath path;
        if (entry.GetPath(&path) != B_OK)
            path.SetTo(&ref);
        if ((kind == DocumentKind::kAudio || kind == DocumentKind::kBinary) &&
            path.InitCheck() == B_OK)
            list->AddFile(path.Path());
        else {
            list->Open(path.Path(), listOpened);
            listOpened = true;
        }
    }
}

void MainWindow::ShowAddFilesPanel()
{
    BFilePanel* panel = tabView->filesView->AddPanel();
    const bool stayOpen = tf_app()->dont_close_on_add;
    panel->SetHideWhenDone(!stayOpen);
    panel->SetButtonLabel(B_CANCEL_BUTTON, stayOpen ? "Close" : "Cancel");
    panel->Show();
}

void MainWindow::RefsReceived(BMessage* message)
{
    entry_ref ref;
    for (int32 i = 0; message->FindRef("refs", i, &ref) == B_OK; i++) {
        BEntry entry(&ref, true);
        BPath path;
        if (entry.GetPath(&path) != B_OK)
            continue;
        if (IsListDocument(ref))
            fileList->Open(path.Path());
        else
            fileList->AddFile(path.Path());
    }
}
