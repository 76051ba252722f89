// The about box.
#include <string>

#include "app/Alerts.h"
#include "app/BuildStamp.h"
#include "app/HelpFiles.h"
#include "app/TFApp.h"
#include "kits/app/Roster.h"
#include "kits/interface/Alert.h"

namespace
{

// The program has no e-mail address and no site on the internet: its page is the one
// it ships with the executable, so the address is true wherever it is installed.
constexpr const char* kNotice = "Copyright (c) 2026 The Tarvik OggVorbis Frontend developers";
constexpr const char* kEMail = "none";

std::string WebAddress()
{
    const std::string page = HelpFilePath("about.html");
    return page.empty() ? std::string() : FileUrl(page);
}

} // namespace

void TFApp::AboutRequested()
{
    const std::string site = WebAddress();
    std::string text = "Tarvik OggVorbis Frontend 1.2a (English)\n";
    text += std::string(kNotice) + "\n\n";
    text += "See readme for instructions and license details.\n\n";
    text += std::string("E-Mail: : ") + kEMail + "\n";
    text += "Web: : " + site + "\n\n";
    text += "Compiled " + BuildStamp();
    BAlert* alert = new BAlert("AboutDialog", text.c_str(), "Go to site", "Close", nullptr,
                               B_WIDTH_AS_USUAL, B_INFO_ALERT);
    // Blocks the application's loop until answered; the alert deletes itself.
    if (alert->Go() == 0 && !site.empty()) {
        const char* argv[] = {site.c_str()};
        if (be_roster->Launch("text/html", 1, argv) != B_OK) {
            const std::string failed =
                "Nothing on this computer can show \u201C" + site + "\u201D.";
            ShowAlert("SiteFailed", failed.c_str(), B_STOP_ALERT);
        }
    }
}
