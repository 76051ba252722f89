// The main window's handling of files chosen in the "Add files" panel or handed to the
// running application.
#include <cstring>

#include "app/Commands.h"
#include "app/MainWindow.h"
#include "app/Message.h"
#include "app/TFApp.h"
#include "app/TabView.h"
#include "filelist/FilesList.h"
#include "filelist/FilesView.h"
#include "storage/Entry.h"
#include "storage/File.h"
#include "storage/NodeInfo.h"
#include "storage/Path.h"
#include "tracker/FilePanel.h"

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
        char type[256] = {};
        BFile file(&entry, B_READ_ONLY);
        BNodeInfo info(&file);
        if (info.GetType(type) != B_OK)
            type[0] = '\0';
        BPath path;
        if (entry.GetPath(&path) != B_OK)
            continue;
        if (strcmp(type, kListMimeType) == 0) {
            fileList->Open(path.Path());
            return;
        }
        fileList->AddFile(path.Path());
    }
}
