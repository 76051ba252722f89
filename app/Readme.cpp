#include "app/Readme.h"

#include <string>

#include "app/Alerts.h"
#include "app/HelpFiles.h"
#include "kits/app/Roster.h"
#include "kits/storage/Entry.h"
#include "kits/storage/Path.h"

void OpenReadme()
{
    const std::string found = HelpFilePath("readme");
    BEntry readme;
    if (!found.empty())
        readme.SetTo(found.c_str(), true);
    BPath path;
    if (!readme.IsFile() || readme.GetPath(&path) != B_OK) {
        ShowAlert("ReadmeDialog", "Readme file not found!", B_STOP_ALERT);
        return;
    }
    // Opening the file by its own type would run a readme whose execute bit is set
    // (or hand it to whatever its type attribute names); as text it is only read.
    const char* argv[] = {path.Path()};
    if (be_roster->Launch("text/plain", 1, argv) != B_OK) {
        const std::string text =
            std::string("Nothing on this computer can show \u201C") + path.Path() + "\u201D.";
        ShowAlert("ReadmeFailed", text.c_str(), B_STOP_ALERT);
    }
}
