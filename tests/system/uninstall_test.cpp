// tools/uninstall.sh takes the list type out of the user's mimeapps.list as the program
// saves a file it rewrites: through links, to the file they lead to, keeping its mode,
// owner and attributes, in place where its folder takes no new file; and it removes a
// package file of the type's name only when that holds the type. Each case runs the
// script in a home of its own, with nothing of the user's around it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include "tests/harness/FileState.h"
#include "tests/harness/TempFolder.h"
#include "tests/kits/storage_limits.h"

namespace
{

namespace fs = std::filesystem;

constexpr uid_t kNobody = 65534;
constexpr const char* kListType = "text/x-TarvikOggVorbisFronted-list";
constexpr const char* kOtherLines = "[Default Applications]\ntext/plain=editor.desktop;\n";
const fs::path kSourceDir = fs::path(TVK_TEST_DATA).parent_path().parent_path();

std::string ReadFile(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

void WriteFile(const fs::path& path, const std::string& bytes)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

using harness::Attribute;

std::string Package(const std::string& type)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
           "  <mime-type type=\"" +
           type + "\">\n    <comment>A list</comment>\n  </mime-type>\n</mime-info>\n";
}

struct UninstallCase {
    const char* name;
    mode_t mode;
    int links;           // 0: ~/.config/mimeapps.list is the file; 1: a link into a
                         // dotfiles folder; 2: a link to a link to it
    bool otherOwner;     // the list is another user's (root only)
    bool inPlace;        // the list's folder takes no new file
    bool packageOfOther; // the package file of the type's name holds another type only
};

std::ostream& operator<<(std::ostream& out, const UninstallCase& c)
{
    return out << c.name;
}

const UninstallCase kCases[] = {
    {"ListMode600", 0600, 0, false, false, false},
    {"ListLinkIntoDotfiles", 0600, 1, false, false, false},
    {"ListChainOfLinks", 0640, 2, false, false, false},
    {"ListOfAnotherUser", 0640, 0, true, false, false},
    {"ListInAFolderThatTakesNoNewFile", 0644, 1, false, true, false},
    {"APackageHoldingOnlyAnotherTypeStays", 0644, 0, false, false, true},
};

class UninstallTest : public ::testing::TestWithParam<UninstallCase>
{
};

TEST_P(UninstallTest, TheListKeepsItsLinksModeOwnerAndAttributes)
{
    const UninstallCase& c = GetParam();
    if (c.otherOwner && geteuid() != 0)
        GTEST_SKIP() << "only root may give a file away";
    harness::TempFolder dir{harness::TempFolder::kWithUserAttributes};
    ASSERT_TRUE(dir.IsValid());
    const fs::path home = dir.Path("home");
    // What the install recorded, and what the program's first start wrote.
    WriteFile(home / ".local/lib/tarvik/installed-files", "");
    const fs::path package =
        home / ".local/share/mime/packages" / "text-x-TarvikOggVorbisFronted-list.xml";
    const std::string packageBytes = Package(c.packageOfOther ? "application/x-other" : kListType);
    WriteFile(package, packageBytes);
    const fs::path icon =
        home / ".local/share/icons/hicolor/16x16/mimetypes/text-x-TarvikOggVorbisFronted-list.png";
    WriteFile(icon, "an icon");

    const fs::path list = home / ".config/mimeapps.list";
    fs::create_directories(list.parent_path());
    fs::path real = list;
    if (c.links > 0) {
        real = home / "dotfiles/mimeapps.list";
        fs::create_directories(real.parent_path());
        if (c.links == 1) {
            fs::create_symlink("../dotfiles/mimeapps.list", list);
        } else {
            fs::create_directories(home / "links");
            fs::create_symlink(home / "links/step", list);
            fs::create_symlink("../dotfiles/mimeapps.list", home / "links/step");
        }
    }
    WriteFile(real, std::string(kOtherLines) + kListType + "=TarvikOggVorbisFrontend.desktop;\n");
    ASSERT_EQ(setxattr(real.c_str(), "user.note", "mine", 4, 0), 0);
    if (c.otherOwner) {
        ASSERT_EQ(chown(real.c_str(), kNobody, kNobody), 0);
    }
    ASSERT_EQ(chmod(real.c_str(), c.mode), 0);
    struct stat before;
    ASSERT_EQ(stat(real.c_str(), &before), 0);

    std::optional<FolderLock> lock;
    if (c.inPlace) {
        lock.emplace(real.parent_path().string());
        ASSERT_TRUE(lock->IsLocked());
    }
    const std::string log = dir.Path("output");
    const std::string command = "env -i HOME='" + home.string() + "' PATH=\"$PATH\" bash '" +
                                (kSourceDir / "tools/uninstall.sh").string() + "' >'" + log +
                                "' 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << ReadFile(log);
    lock.reset();

    EXPECT_EQ(ReadFile(real), kOtherLines) << ReadFile(log);
    ASSERT_NO_FATAL_FAILURE(
        harness::ExpectKeptFile(list, real, before, c.mode, c.links, c.inPlace));

    EXPECT_FALSE(fs::exists(icon));
    if (c.packageOfOther) {
        EXPECT_EQ(ReadFile(package), packageBytes) << "another program's type was removed";
    } else {
        EXPECT_FALSE(fs::exists(package));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, UninstallTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<UninstallCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
