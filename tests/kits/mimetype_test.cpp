#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <set>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <tuple>
#include <unistd.h>
#include <vector>

#include "kits/app/Message.h"
#include "kits/interface/Bitmap.h"
#include "kits/interface/BitmapPNG.h"
#include "kits/interface/ColorMap.h"
#include "kits/storage/FindExecutable.h"
#include "kits/storage/MimeDatabaseUpdate.h"
#include "kits/storage/MimeType.h"
#include "kits/storage/StorageDefs.h"
#include "kits/support/Errors.h"
#include "tests/harness/CaseName.h"
#include "tests/harness/FileState.h"
#include "tests/harness/Harness.h"
#include "tests/harness/MimeUpdateStandIn.h"
#include "tests/harness/TempFolder.h"
#include "tests/kits/storage_limits.h"

extern char** environ;

namespace
{

// The mixed case matters: the package must match this name whatever the case of its letters, since
// some packages below spell it in lower case, while Type() has to give the spelling back
// unchanged.
constexpr const char* kType = "text/x-TarvikOggVorbisFronted-list";
// The part after "application/x-vnd." becomes the desktop file's name, so the tests expect
// "TarvikOggVorbisFrontend.desktop" in mimeapps.list.
constexpr const char* kSignature = "application/x-vnd.TarvikOggVorbisFrontend";

// Gives the bytes unchanged, with no line-end translation. A missing file gives an empty string
// just like an empty one, so tests that care about the difference ask Exists as well.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Follows links: a link whose target is gone counts as not there.
bool Exists(const std::string& path)
{
    return std::filesystem::exists(path);
}

// The tool's exit status, its output thrown away.
int RunTool(const std::string& tool, std::vector<std::string> args)
{
    // The child's output and errors go to /dev/null through actions that run in the child before
    // the tool starts. They are needed only for the spawn itself and are destroyed straight after
    // it, before the error check, so both ways out release them.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    // The pointers lead into tool and args, which outlive the spawn because args is this
    // function's own copy. The list has to end with a null pointer.
    std::vector<char*> argv{const_cast<char*>(tool.c_str())};
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_t child = -1;
    // posix_spawn takes a path and does not search PATH, and it returns its error number instead
    // of setting errno.
    int error = posix_spawn(&child, tool.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0)
        return -1;
    int status = 0;
    // A tool ended by a signal has no exit status and gives -1 too, a value that WEXITSTATUS, with
    // its range of 0 to 255, cannot produce.
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

// An icon that uses many indexes of the map, the transparent one among them.
BBitmap MakeIcon(icon_size which, int seed)
{
    // A BRect includes its right and bottom edges, hence the minus one: for a size of 32 the
    // rectangle runs from 0 to 31 and is 32 pixels wide.
    BBitmap icon(BRect(0, 0, float(which) - 1, float(which) - 1), B_CMAP8);
    auto* bits = static_cast<uint8*>(icon.Bits());
    for (int32 y = 0; y < icon.Height(); y++) {
        // Rows are BytesPerRow apart, which may be more than the width. With seed 3 the pixel at x
        // 1, y 2 gets 7 + 26 + 3 = 36. Another seed shifts the whole pattern, so two icons made
        // with different seeds can be told apart.
        for (int32 x = 0; x < icon.Width(); x++)
            bits[y * icon.BytesPerRow() + x] = uint8((x * 7 + y * 13 + seed) % 256);
    }
    // Set after the pattern, so that the icon has a transparent pixel at the corner whatever the
    // seed gave it.
    bits[0] = B_TRANSPARENT_MAGIC_CMAP8;
    return icon;
}

// Compares through ColorAt and not by raw bytes, so the two bitmaps may differ in colour space and
// row length. Where the expected pixel is fully transparent, just the alpha has to agree, as its
// hidden colour carries no meaning. A size mismatch stops the helper before it could read outside
// the smaller bitmap.
void ExpectSameColours(const BBitmap& expected, const BBitmap& actual)
{
    ASSERT_EQ(actual.Width(), expected.Width());
    ASSERT_EQ(actual.Height(), expected.Height());
    for (int32 y = 0; y < expected.Height(); y++) {
        for (int32 x = 0; x < expected.Width(); x++) {
            rgb_color want = expected.ColorAt(x, y);
            rgb_color got = actual.ColorAt(x, y);
            if (want.alpha == 0) {
                EXPECT_EQ(got.alpha, 0) << x << "," << y;
                continue;
            }
            EXPECT_EQ(got, want) << x << "," << y;
        }
    }
}

// Gives each test an empty database of its own. SetUp names the folders without creating them, so
// a test can also check that nothing was written by asking whether data exists. The two bitmaps
// are made once per test and serve both as the icons to set and as the picture to expect back.
class MimeTypeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no test goes on with paths
        // that lead nowhere.
        ASSERT_TRUE(dir.IsValid());
        data = dir.Path("data");
        config = dir.Path("config");
        setenv("XDG_DATA_HOME", data.c_str(), 1);
        setenv("XDG_CONFIG_HOME", config.c_str(), 1);
        // The system's folders are the test's too: a type installed on this computer
        // stays out of the test's database.
        setenv("XDG_DATA_DIRS", (SystemFolder(0) + ":" + SystemFolder(1)).c_str(), 1);
    }
    void TearDown() override
    {
        // The updates run in the background: they end before the folder goes, so that
        // none writes into it as it is removed.
        FinishMimeDatabaseUpdates(10'000'000);
        // Removed after the wait above, since an update still running may depend on these paths.
        // They are removed and not set back, so SetUp has to set all three again for the next
        // test.
        unsetenv("XDG_DATA_HOME");
        unsetenv("XDG_CONFIG_HOME");
        unsetenv("XDG_DATA_DIRS");
    }

    // The first or the second folder of XDG_DATA_DIRS.
    std::string SystemFolder(int index) const
    {
        return dir.Path("system-" + std::to_string(index));
    }
    std::string SystemPackage(int index) const
    {
        // A package's file name is the type's name with the slash turned into a dash, the same in
        // the system's folders as in the user's.
        return SystemFolder(index) + "/mime/packages/text-x-TarvikOggVorbisFronted-list.xml";
    }

    std::string Package() const
    {
        return data + "/mime/packages/text-x-TarvikOggVorbisFronted-list.xml";
    }
    std::string Icon(const char* size) const
    {
        return data + "/icons/hicolor/" + size +
               "/mimetypes/text-x-TarvikOggVorbisFronted-list.png";
    }
    std::string MimeApps() const { return config + "/mimeapps.list"; }

    // Sets everything the program sets, on a type that is not installed, and installs it.
    void InstallFull(const char* description = "Tarvik OggVorbis Frontend list")
    {
        // With the type not yet installed, the setters collect values in this object and return
        // B_OK without touching the files; Install then writes the lot. Callers wrap the call in
        // ASSERT_NO_FATAL_FAILURE, because an ASSERT in here leaves this helper and not the test
        // that called it.
        BMimeType type(kType);
        ASSERT_EQ(type.InitCheck(), B_OK);
        ASSERT_FALSE(type.IsInstalled());
        const std::string packageBefore = Exists(Package()) ? ReadFile(Package()) : "<none>";
        EXPECT_EQ(type.SetShortDescription(description), B_OK);
        EXPECT_EQ(type.SetLongDescription(description), B_OK);
        EXPECT_EQ(type.SetPreferredApp(kSignature, B_OPEN), B_OK);
        BMessage extensions;
        extensions.AddString("extensions", "tvk");
        EXPECT_EQ(type.SetFileExtensions(&extensions), B_OK);
        EXPECT_EQ(type.SetIcon(&large, B_LARGE_ICON), B_OK);
        EXPECT_EQ(type.SetIcon(&mini, B_MINI_ICON), B_OK);
        EXPECT_FALSE(type.IsInstalled()) << "setters alone install nothing";
        EXPECT_EQ(Exists(Package()) ? ReadFile(Package()) : "<none>", packageBefore);
        ASSERT_EQ(type.Install(), B_OK);
        EXPECT_TRUE(type.IsInstalled());
    }

    // Made before the other members and gone after them, and ready before a derived fixture's
    // members, one of which takes a path from it. The test of kept attributes sets a "user."
    // attribute on files in this folder, so the file system under it has to support them.
    harness::TempFolder dir{harness::TempFolder::kWithUserAttributes};
    std::string data;
    std::string config;
    // Different seeds, so an icon stored under the wrong size would not pass for the other even
    // after scaling.
    BBitmap large = MakeIcon(B_LARGE_ICON, 3);
    BBitmap mini = MakeIcon(B_MINI_ICON, 100);
};

TEST_F(MimeTypeTest, InstalledTypeReadsBackEverything)
{
    ASSERT_NO_FATAL_FAILURE(InstallFull());

    // A new object, so what it returns comes from the files and not from values that the
    // installing object still held.
    BMimeType type(kType);
    EXPECT_TRUE(type.IsInstalled());
    // The getters take a bare char pointer with no length. The buffer must hold B_MIME_TYPE_LENGTH
    // bytes, the terminator included.
    char text[B_MIME_TYPE_LENGTH];
    ASSERT_EQ(type.GetShortDescription(text), B_OK);
    EXPECT_STREQ(text, "Tarvik OggVorbis Frontend list");
    ASSERT_EQ(type.GetLongDescription(text), B_OK);
    EXPECT_STREQ(text, "Tarvik OggVorbis Frontend list");
    ASSERT_EQ(type.GetPreferredApp(text), B_OK);
    EXPECT_STREQ(text, kSignature);

    // GetFileExtensions empties the message's fields before it fills them but leaves the what code
    // alone; the stale field and the odd code are there to show both.
    BMessage extensions('xtra');
    extensions.AddString("stale", "x");
    ASSERT_EQ(type.GetFileExtensions(&extensions), B_OK);
    EXPECT_EQ(extensions.what, uint32('xtra'));
    EXPECT_FALSE(extensions.HasData("stale"));
    type_code fieldType = 0;
    int32 count = 0;
    ASSERT_EQ(extensions.GetInfo("extensions", &fieldType, &count), B_OK);
    ASSERT_EQ(count, 1);
    EXPECT_STREQ(extensions.GetString("extensions", ""), "tvk");

    for (auto [which, expected] :
         {std::pair{B_LARGE_ICON, &large}, std::pair{B_MINI_ICON, &mini}}) {
        SCOPED_TRACE(int(which));
        BBitmap icon(BRect(0, 0, float(which) - 1, float(which) - 1), B_CMAP8);
        ASSERT_EQ(type.GetIcon(&icon, which), B_OK);
        ExpectSameColours(*expected, icon);
    }

    // The program's own install of a type that is there already changes nothing.
    BMimeType again(kType);
    // On an installed type a setter changes the files at once, with no call to Install. The second
    // object sees the new text because it reads the files again on each get.
    EXPECT_EQ(again.SetShortDescription("other"), B_OK);
    ASSERT_EQ(type.GetShortDescription(text), B_OK);
    EXPECT_STREQ(text, "other") << "a setter on an installed type writes through";
    EXPECT_EQ(BMimeType(kType).Install(), B_FILE_EXISTS);
}

TEST_F(MimeTypeTest, PackageIsSharedMimeInfoWithTheGlob)
{
    ASSERT_NO_FATAL_FAILURE(InstallFull());
    std::string xml = ReadFile(Package());
    EXPECT_NE(
        xml.find("<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\""),
        std::string::npos)
        << xml;
    EXPECT_NE(xml.find("<mime-type type=\"text/x-TarvikOggVorbisFronted-list\">"),
              std::string::npos);
    EXPECT_NE(xml.find("<comment>Tarvik OggVorbis Frontend list</comment>"), std::string::npos);
    EXPECT_NE(xml.find("<glob pattern=\"*.tvk\"/>"), std::string::npos);
    EXPECT_NE(xml.find("xmlns:tvk=\"urn:x-tarvik:mime\""), std::string::npos);
    // The search starts at the tag's closing bracket, so it holds whatever attributes the element
    // carries before it, such as the verb.
    EXPECT_NE(xml.find(std::string(">") + kSignature + "</tvk:preferred-app>"), std::string::npos);

    // xmllint is an extra judge of whether the file is well formed. Where it is not installed, the
    // string checks above have to do.
    std::string xmllint = find_executable("xmllint");
    if (!xmllint.empty()) {
        EXPECT_EQ(RunTool(xmllint, {"--noout", Package()}), 0) << xml;
    }

    // The whole file is compared, so a second section or a repeated line would fail as well.
    std::string apps = ReadFile(MimeApps());
    EXPECT_EQ(apps, "[Default Applications]\n"
                    "text/x-TarvikOggVorbisFronted-list=TarvikOggVorbisFrontend.desktop;\n");
}

TEST_F(MimeTypeTest, IconsArePNGsOfTheirSizeAndColours)
{
    ASSERT_NO_FATAL_FAILURE(InstallFull());
    // The path of the file carries the size, and the picture read back from it must have that size
    // too: ExpectSameColours checks width and height before the pixels.
    for (auto [size, expected] : {std::pair{"32x32", &large}, std::pair{"16x16", &mini}}) {
        SCOPED_TRACE(size);
        std::unique_ptr<BBitmap> picture;
        ASSERT_EQ(ReadPNG(Icon(size).c_str(), &picture), B_OK);
        ExpectSameColours(*expected, *picture);
    }
}

TEST_F(MimeTypeTest, DeleteRemovesWhatInstallWrote)
{
    std::filesystem::create_directories(config);
    // The type stands under [Added Associations] before the install. That line belongs to someone
    // else: the install adds its own line at the end of [Default Applications], before the blank
    // line, and the delete takes out that line alone.
    const std::string others = "[Default Applications]\n"
                               "text/plain=editor.desktop;\n"
                               "\n"
                               "[Added Associations]\n"
                               "text/x-TarvikOggVorbisFronted-list=other.desktop;\n";
    std::ofstream(MimeApps()) << others;

    BMimeType type(kType);
    EXPECT_FALSE(type.IsInstalled());
    EXPECT_EQ(type.Delete(), B_ENTRY_NOT_FOUND);
    ASSERT_NO_FATAL_FAILURE(InstallFull());
    EXPECT_TRUE(type.IsInstalled());
    EXPECT_EQ(ReadFile(MimeApps()),
              "[Default Applications]\n"
              "text/plain=editor.desktop;\n"
              "text/x-TarvikOggVorbisFronted-list=TarvikOggVorbisFrontend.desktop;\n"
              "\n"
              "[Added Associations]\n"
              "text/x-TarvikOggVorbisFronted-list=other.desktop;\n");

    EXPECT_EQ(type.Delete(), B_OK);
    EXPECT_FALSE(type.IsInstalled());
    EXPECT_FALSE(Exists(Package()));
    EXPECT_FALSE(Exists(Icon("16x16")));
    EXPECT_FALSE(Exists(Icon("32x32")));
    // Equality with the starting text shows that the delete undid the install's edit down to the
    // blank line, and left the same key in the other section alone.
    EXPECT_EQ(ReadFile(MimeApps()), others);
    EXPECT_EQ(type.Delete(), B_ENTRY_NOT_FOUND);
    char text[B_MIME_TYPE_LENGTH];
    // The object does not fall back on values it had before the delete; the getter reports that
    // the type is gone.
    EXPECT_EQ(type.GetShortDescription(text), B_ENTRY_NOT_FOUND);

    // Installed again, it has everything again.
    ASSERT_NO_FATAL_FAILURE(InstallFull());
    ASSERT_EQ(type.GetPreferredApp(text), B_OK);
    EXPECT_STREQ(text, kSignature);
    EXPECT_TRUE(Exists(Icon("16x16")));
}

TEST_F(MimeTypeTest, TypesThatAreNoSafeNamesAreRefused)
{
    // Names become file names, XML attributes and keys in mimeapps.list, so the table has path
    // steps, markup, shell characters, blanks, control characters and non-ASCII bytes, besides
    // names with a missing or an extra part.
    const char* refused[] = {
        "",          "text",      "text/",     "/plain",     "text/../../x",   "../x/y",
        "text/x..y", "text/x/y",  "text/x<y>", "text/x&amp", "text/x\"y",      "text/x'y",
        "text/x;rm", "text/$(x)", "text/x`y`", "text/x y",   "text/x\ny",      "text/x|y",
        "text/x*",   "text/-x",   "text\\x/y", "te\x01xt/x", "text/x\xc3\xa9", ".text/x",
    };
    for (const char* name : refused) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(BMimeType::IsValid(name));
        BMimeType type(name);
        EXPECT_EQ(type.InitCheck(), B_BAD_VALUE);
        // An object made with a refused name keeps no name at all, and its setters and Install
        // answer B_BAD_VALUE where a valid name that is not installed would collect values.
        EXPECT_EQ(type.Type(), nullptr);
        EXPECT_EQ(type.SetShortDescription("x"), B_BAD_VALUE);
        EXPECT_EQ(type.Install(), B_BAD_VALUE);
        EXPECT_FALSE(type.IsInstalled());
    }
    EXPECT_FALSE(BMimeType::IsValid(nullptr));
    // Five characters for "text/" plus B_MIME_TYPE_LENGTH more, so the name cannot fit a buffer of
    // that length.
    EXPECT_FALSE(BMimeType::IsValid(("text/" + std::string(B_MIME_TYPE_LENGTH, 'a')).c_str()));
    EXPECT_FALSE(Exists(data)) << "nothing was written";

    // The other side of the rule: plus, dot, dash, underscore and capitals inside a part are
    // allowed, and Type() returns the name as it was given.
    for (const char* name : {"text/plain", "image/svg+xml", "application/x-vnd.Be-elfexecutable",
                             "text/x_y.z", kType}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(BMimeType::IsValid(name));
        EXPECT_STREQ(BMimeType(name).Type(), name);
    }
}

TEST_F(MimeTypeTest, MarkupInTextsRoundTripsEscaped)
{
    // Has the characters that XML treats specially, and "&amp;" as plain text. That one must be
    // written as "&amp;amp;", or it would come back as a lone ampersand.
    const char* text = "<b>Tom & \"Jerry's\"</b> ]]> &amp; tab\there";
    ASSERT_NO_FATAL_FAILURE(InstallFull(text));
    std::string xml = ReadFile(Package());
    // A raw tag would turn the description into an element of the package, so its absence is
    // checked before the escaped form.
    EXPECT_EQ(xml.find("<b>"), std::string::npos) << xml;
    // Quotes need no escaping in text; "]]>" does, for its '>'.
    EXPECT_NE(xml.find("&lt;b&gt;Tom &amp; \"Jerry's\"&lt;/b&gt; ]]&gt; &amp;amp;"),
              std::string::npos)
        << xml;

    BMimeType type(kType);
    char back[B_MIME_TYPE_LENGTH];
    ASSERT_EQ(type.GetShortDescription(back), B_OK);
    EXPECT_STREQ(back, text);
    ASSERT_EQ(type.GetLongDescription(back), B_OK);
    EXPECT_STREQ(back, text);

    std::string xmllint = find_executable("xmllint");
    if (!xmllint.empty()) {
        EXPECT_EQ(RunTool(xmllint, {"--noout", Package()}), 0) << xml;
    }
}

TEST_F(MimeTypeTest, BadValuesAreRefusedAndChangeNothing)
{
    BMimeType type(kType);
    // Exactly B_MIME_TYPE_LENGTH characters: one too many, because the getters' buffers of that
    // size need a byte for the terminator.
    std::string longText(B_MIME_TYPE_LENGTH, 'a');
    // Two control characters that XML 1.0 does not allow, then three kinds of broken UTF-8: a lead
    // byte with nothing after it, an overlong form of the slash, and an encoded surrogate. The
    // text accepted after the loop shows that valid non-ASCII letters and a line break are fine.
    for (const char* bad :
         {"bell\a", "nul\x1f", "\xc3", "\xc0\xaf", "\xed\xa0\x80", longText.c_str()}) {
        EXPECT_EQ(type.SetShortDescription(bad), B_BAD_VALUE);
        EXPECT_EQ(type.SetLongDescription(bad), B_BAD_VALUE);
    }
    EXPECT_EQ(type.SetShortDescription("ünïcödé ok\n"), B_OK);
    EXPECT_EQ(type.SetPreferredApp("application/x<y"), B_BAD_VALUE);
    EXPECT_EQ(type.SetPreferredApp(kSignature, app_verb(1)), B_BAD_VALUE);
    // Each bad extension comes after a good "tvk". One bad entry has to refuse the whole message,
    // so the good one is not taken over either.
    for (const char* bad : {"t/k", "", ".", "..", "a..b", "t k", "tvk<", "*"}) {
        SCOPED_TRACE(bad);
        BMessage extensions;
        extensions.AddString("extensions", "tvk");
        extensions.AddString("extensions", bad);
        EXPECT_EQ(type.SetFileExtensions(&extensions), B_BAD_VALUE);
    }
    BMessage wrongType;
    wrongType.AddInt32("extensions", 1);
    EXPECT_EQ(type.SetFileExtensions(&wrongType), B_BAD_VALUE);
    BMessage dotted;
    // A leading dot is dropped, so ".tvk" reads back as "tvk", while the dot inside "tar.gz"
    // belongs to the extension and stays.
    dotted.AddString("extensions", ".tvk");
    dotted.AddString("extensions", "tar.gz");
    EXPECT_EQ(type.SetFileExtensions(&dotted), B_OK);

    // 0 to 15 makes 16 by 16 pixels, which is right for the mini icon and wrong for the large one.
    // GetIcon therefore refuses the bitmap as the large icon, and as the mini icon gets as far as
    // finding that there is none.
    BBitmap wrongSize(BRect(0, 0, 15, 15), B_CMAP8);
    EXPECT_EQ(type.SetIcon(&wrongSize, B_LARGE_ICON), B_BAD_VALUE);
    EXPECT_EQ(type.SetIcon(&large, icon_size(24)), B_BAD_VALUE);
    EXPECT_EQ(type.GetIcon(&wrongSize, B_LARGE_ICON), B_BAD_VALUE);
    EXPECT_EQ(type.GetIcon(&wrongSize, B_MINI_ICON), B_ENTRY_NOT_FOUND);

    // Leftovers of an install whose package went another way are not taken over.
    std::filesystem::create_directories(std::filesystem::path(Icon("32x32")).parent_path());
    // Neither icon nor application was accepted by a setter above, so after Install the type must
    // have neither. A picture and a default line already on disk would otherwise look as if they
    // belonged to it.
    ASSERT_EQ(WritePNG(large, Icon("32x32").c_str()), B_OK);
    std::filesystem::create_directories(config);
    std::ofstream(MimeApps()) << "[Default Applications]\n" << kType << "=stale.desktop;\n";

    ASSERT_EQ(type.Install(), B_OK);
    EXPECT_FALSE(Exists(Icon("32x32")));
    // The stale line goes, and the section heading stays though nothing is left under it.
    EXPECT_EQ(ReadFile(MimeApps()), "[Default Applications]\n");
    char text[B_MIME_TYPE_LENGTH];
    ASSERT_EQ(type.GetShortDescription(text), B_OK);
    EXPECT_STREQ(text, "ünïcödé ok\n");
    // The refused calls left no trace: what was never accepted is reported as not there, and not
    // as an empty text.
    EXPECT_EQ(type.GetLongDescription(text), B_ENTRY_NOT_FOUND);
    EXPECT_EQ(type.GetPreferredApp(text), B_ENTRY_NOT_FOUND);
    BMessage extensions;
    ASSERT_EQ(type.GetFileExtensions(&extensions), B_OK);
    std::string first, second;
    EXPECT_EQ(extensions.FindString("extensions", 0, &first), B_OK);
    EXPECT_EQ(extensions.FindString("extensions", 1, &second), B_OK);
    EXPECT_EQ(first, "tvk");
    EXPECT_EQ(second, "tar.gz");
    EXPECT_EQ(type.GetIcon(&wrongSize, B_MINI_ICON), B_ENTRY_NOT_FOUND);
}

TEST_F(MimeTypeTest, ForeignContentOfThePackageIsKept)
{
    std::filesystem::create_directories(data + "/mime/packages");
    // Differs from the program's own form in several ways at once: single quotes, the type in
    // lower case, the prefix o bound to the same namespace that the program writes as tvk, and a
    // preferred application with no verb.
    std::ofstream(Package())
        << "<?xml version='1.0'?>\n<!-- hand made -->\n"
           "<mime-info xmlns='http://www.freedesktop.org/standards/shared-mime-info' "
           "xmlns:o='urn:x-tarvik:mime' xmlns:z='urn:other'>\n"
           "  <mime-type type='text/x-tarvikoggvorbisfronted-list'>\n"
           "    <comment xml:lang='de'>Liste</comment>\n"
           "    <comment>Old &#x263A; <![CDATA[<raw>]]></comment>\n"
           "    <o:preferred-app>application/x-vnd.Old</o:preferred-app>\n"
           "    <sub-class-of type='text/plain'/>\n"
           "    <glob pattern='list-*' weight='60'/>\n"
           "    <z:thing a='1'>kept &amp; sound</z:thing>\n"
           "  </mime-type>\n"
           "</mime-info>\n";
    BMimeType type(kType);
    ASSERT_TRUE(type.IsInstalled());
    char text[B_MIME_TYPE_LENGTH];
    ASSERT_EQ(type.GetShortDescription(text), B_OK);
    // The reference &#x263A; becomes the three UTF-8 bytes e2 98 ba, and the CDATA section gives
    // its text without the wrapping. The German comment before it is passed over, because it has a
    // language.
    EXPECT_STREQ(text, "Old \xe2\x98\xba <raw>");
    ASSERT_EQ(type.GetPreferredApp(text), B_OK);
    EXPECT_STREQ(text, "application/x-vnd.Old");

    // Setting one field rewrites the package. Foreign elements keep their content, though quotes
    // become double ones; the o element is one of the program's own fields and comes back with the
    // tvk prefix and the verb "open".
    ASSERT_EQ(type.SetLongDescription("Long"), B_OK);
    std::string xml = ReadFile(Package());
    for (const char* kept :
         {"<comment xml:lang=\"de\">Liste</comment>", "<sub-class-of type=\"text/plain\"/>",
          "<glob pattern=\"list-*\" weight=\"60\"/>", "<z:thing a=\"1\">kept &amp; sound</z:thing>",
          "xmlns:z=\"urn:other\"", "<tvk:long-description>Long</tvk:long-description>",
          "<tvk:preferred-app verb=\"open\">application/x-vnd.Old</tvk:preferred-app>"})
        EXPECT_NE(xml.find(kept), std::string::npos) << kept << "\n" << xml;
    ASSERT_EQ(type.GetShortDescription(text), B_OK);
    EXPECT_STREQ(text, "Old \xe2\x98\xba <raw>");
}

TEST_F(MimeTypeTest, MalformedPackageIsReportedAndLeftAlone)
{
    std::filesystem::create_directories(data + "/mime/packages");
    // Empty, unclosed, wrongly nested, not XML, an undefined entity, another root element and two
    // roots. Getters, setters, Install and Delete must answer B_BAD_DATA to each of them, and the
    // file must keep its bytes.
    for (const char* broken :
         {"", "<mime-info>", "<mime-info><mime-type type='a'></mime-info>", "not xml at all",
          "<mime-info><comment>&bogus;</comment></mime-info>", "<a/>",
          "<mime-info></mime-info><extra/>"}) {
        SCOPED_TRACE(broken);
        // The unnamed stream is closed at the end of the statement, so the bytes are in the file
        // before the next line reads it. Opening it again in the next round empties the file
        // first.
        std::ofstream(Package()) << broken;
        BMimeType type(kType);
        char text[B_MIME_TYPE_LENGTH];
        EXPECT_FALSE(type.IsInstalled()) << "nobody can tell";
        EXPECT_EQ(type.GetShortDescription(text), B_BAD_DATA);
        EXPECT_EQ(type.SetShortDescription("new"), B_BAD_DATA);
        EXPECT_EQ(type.Install(), B_BAD_DATA);
        EXPECT_EQ(type.Delete(), B_BAD_DATA);
        EXPECT_STREQ(type.UnreadableFile(), Package().c_str());
        EXPECT_EQ(ReadFile(Package()), broken);
    }
    // 50000 tags of 11 characters make 550000 bytes, well below the 1 MiB at which a package is
    // refused for its size. So it is the open, deeply nested elements that have to be refused,
    // without the reader running out of stack.
    std::string deep;
    for (int i = 0; i < 50000; i++)
        deep += "<mime-info>";
    std::ofstream(Package()) << deep;
    char text[B_MIME_TYPE_LENGTH];
    EXPECT_EQ(BMimeType(kType).GetShortDescription(text), B_BAD_DATA);
    BMimeType type(kType);
    EXPECT_EQ(type.Delete(), B_BAD_DATA) << "what cannot be read as ours is never removed";
    EXPECT_STREQ(type.UnreadableFile(), Package().c_str());
    EXPECT_EQ(ReadFile(Package()), deep);
}

TEST_F(MimeTypeTest, EveryCutOfAPackageReadsOrIsRefused)
{
    ASSERT_NO_FATAL_FAILURE(InstallFull("A <list> & \"more\""));
    const std::string whole = ReadFile(Package());
    size_t read = 0;
    // Length runs from 0 to one less than the whole, so the complete file is not among the cuts. A
    // cut may be refused or read, but no other status is accepted.
    for (size_t length = 0; length < whole.size(); length++) {
        std::ofstream(Package(), std::ios::trunc) << whole.substr(0, length);
        char text[B_MIME_TYPE_LENGTH];
        status_t status = BMimeType(kType).GetShortDescription(text);
        ASSERT_TRUE(status == B_BAD_DATA || status == B_OK) << length;
        // Adds one for each cut that could be read, as the comparison is worth 0 or 1.
        read += status == B_OK;
    }
    // Only the cut of the last line break leaves a whole document.
    EXPECT_EQ(read, 1u);
    std::ofstream(Package(), std::ios::trunc) << whole;
    char text[B_MIME_TYPE_LENGTH];
    ASSERT_EQ(BMimeType(kType).GetShortDescription(text), B_OK);
    EXPECT_STREQ(text, "A <list> & \"more\"");
}

TEST_F(MimeTypeTest, DatabaseIsUpdatedWhenTheToolIsThere)
{
    // The tool is looked for and not required; without it there is no database to look at, and the
    // test is skipped.
    if (find_executable("update-mime-database").empty())
        GTEST_SKIP() << "update-mime-database is not installed";
    ASSERT_NO_FATAL_FAILURE(InstallFull("A <list> & more"));
    ASSERT_TRUE(FinishMimeDatabaseUpdates(10'000'000)) << "the update runs in the background";
    // The tool files the type under its lower-case name.
    std::string entry = data + "/mime/text/x-tarvikoggvorbisfronted-list.xml";
    // Looked at only after the wait: Install returns before the tool is done, and the entry would
    // be missing or half written until then.
    ASSERT_TRUE(Exists(entry));
    EXPECT_TRUE(Exists(data + "/mime/mime.cache"));
    std::string xml = ReadFile(entry);
    EXPECT_NE(xml.find("<comment>A &lt;list&gt; &amp; more</comment>"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<glob pattern=\"*.tvk\"/>"), std::string::npos) << xml;
    // A line of globs2 begins with the glob's weight, so the search takes the part behind it. This
    // file keeps the type's own capitals, unlike the entry's file name above.
    EXPECT_NE(ReadFile(data + "/mime/globs2").find("text/x-TarvikOggVorbisFronted-list:*.tvk"),
              std::string::npos);

    // The delete starts a run too, and it is that run which removes the entry the tool had made.
    ASSERT_EQ(BMimeType(kType).Delete(), B_OK);
    ASSERT_TRUE(FinishMimeDatabaseUpdates(10'000'000));
    EXPECT_FALSE(Exists(entry));
}

// A package file of the type's name in a folder of XDG_DATA_DIRS, as a system package
// installs it for every user.
struct SystemPackageCase {
    const char* name;
    int folder; // the first or the second of XDG_DATA_DIRS
    const char* content;
    // Whether IsInstalled must say yes with just this system file there. It also chooses between
    // the test's two courses.
    bool installed;
};

constexpr const char* kSystemEntry =
    "<?xml version=\"1.0\"?>\n"
    "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
    "  <mime-type type=\"text/x-TarvikOggVorbisFronted-list\">\n"
    "    <comment>System list</comment>\n"
    "    <glob pattern=\"*.tvk\"/>\n"
    "  </mime-type>\n"
    "</mime-info>\n";

// The last two rows are files of the right name that do not give the type: one declares another
// type and one is cut off. Neither may block the user's own install, in contrast to an unreadable
// package in the user's folder, which does.
const SystemPackageCase kSystemPackages[] = {
    {"the first system folder holds the type", 0, kSystemEntry, true},
    {"the second system folder holds the type", 1, kSystemEntry, true},
    {"a system package of the name holds another type", 0,
     "<mime-info xmlns='http://www.freedesktop.org/standards/shared-mime-info'>"
     "<mime-type type='text/x-other'/></mime-info>",
     false},
    {"a system package cannot be read", 1, "<mime-info><mime-type", false},
};

// GoogleTest prints the parameter with this when a case fails; without it the output would be the
// struct's bytes.
std::ostream& operator<<(std::ostream& out, const SystemPackageCase& c)
{
    return out << c.name;
}

class MimeTypeSystemPackageTest : public MimeTypeTest,
                                  public ::testing::WithParamInterface<SystemPackageCase>
{
protected:
    // What the type has in the user's database.
    std::set<std::string> UserFiles() const
    {
        std::set<std::string> files;
        // The paths where an install of this type may write. An empty set means that the user's
        // side was not touched.
        for (const std::string& path : {Package(), Icon("16x16"), Icon("32x32"), MimeApps()})
            if (Exists(path))
                files.insert(path);
        return files;
    }
};

TEST_P(MimeTypeSystemPackageTest, ATypeTheSystemInstalledIsLeftToTheSystem)
{
    const SystemPackageCase& c = GetParam();
    const std::string system = SystemPackage(c.folder);
    std::filesystem::create_directories(std::filesystem::path(system).parent_path());
    std::ofstream(system) << c.content;

    BMimeType type(kType);
    EXPECT_EQ(type.IsInstalled(), c.installed);
    if (c.installed) {
        // The setters answer B_OK although nothing reaches the user's files. The check of
        // UserFiles below makes sure that they did not start a user's copy of a type that the
        // system provides.
        EXPECT_EQ(type.SetShortDescription("Mine"), B_OK);
        EXPECT_EQ(type.SetIcon(&mini, B_MINI_ICON), B_OK);
        EXPECT_EQ(type.Install(), B_FILE_EXISTS) << "no copy of the user's own";
        EXPECT_EQ(type.Delete(), B_NOT_ALLOWED) << "the system's package manager removes it";
        EXPECT_EQ(UserFiles(), std::set<std::string>());
    } else {
        EXPECT_EQ(type.Delete(), B_ENTRY_NOT_FOUND);
        // InstallFull itself asserts that the type is not installed yet, so this also shows that
        // the system's file is taken as not giving the type.
        ASSERT_NO_FATAL_FAILURE(InstallFull());
        EXPECT_EQ(BMimeType(kType).Delete(), B_OK);
        EXPECT_FALSE(BMimeType(kType).IsInstalled());
    }
    EXPECT_EQ(ReadFile(system), c.content) << "the system's file is only read";
}

// The names in the table are sentences, while GoogleTest accepts just letters, digits and
// underscores in a case's name; CaseName makes the one into the other.
INSTANTIATE_TEST_SUITE_P(Places, MimeTypeSystemPackageTest, ::testing::ValuesIn(kSystemPackages),
                         [](const auto& info) { return harness::CaseName(info.param.name); });

TEST_F(MimeTypeTest, AUsersOwnCopyGoesAndTheSystemsStays)
{
    // The user's copy has to come first. With the system's package in place the type would count
    // as installed, and InstallFull would stop at its own check.
    ASSERT_NO_FATAL_FAILURE(InstallFull());
    std::filesystem::create_directories(std::filesystem::path(SystemPackage(0)).parent_path());
    std::ofstream(SystemPackage(0)) << kSystemEntry;

    BMimeType type(kType);
    char text[B_MIME_TYPE_LENGTH];
    ASSERT_EQ(type.GetShortDescription(text), B_OK);
    EXPECT_STREQ(text, "Tarvik OggVorbis Frontend list") << "the user's copy is read";
    EXPECT_EQ(type.Delete(), B_OK);
    EXPECT_FALSE(Exists(Package()));
    // One Delete takes away the user's copy and uncovers the system's. The second finds just that
    // one and is refused with B_NOT_ALLOWED, where a type that is nowhere would give
    // B_ENTRY_NOT_FOUND.
    EXPECT_TRUE(type.IsInstalled()) << "the system's type is still there";
    EXPECT_EQ(type.Delete(), B_NOT_ALLOWED);
    EXPECT_EQ(ReadFile(SystemPackage(0)), kSystemEntry);
}

// A package that other programs have had their hands on, written the way the package is
// written back, so that whatever BMimeType does not own must come back byte for byte.
constexpr const char* kSharedPackage =
    R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE mime-info [
<!ELEMENT mime-info (mime-type)+>
<!ATTLIST mime-info xmlns CDATA #FIXED "http://www.freedesktop.org/standards/shared-mime-info">
]>
<!-- made by hand, then by two programs -->
<?editor mode="xml"?>
<mime-info xmlns="http://www.freedesktop.org/standards/shared-mime-info" xmlns:tvk="urn:x-tarvik:mime" xmlns:z="urn:other" z:owner="other program">
  <mime-type type="application/x-other">
    <comment>Another program's type</comment>
    <glob pattern="*.oth"/>
  </mime-type>
  <!-- ours follows -->
  <mime-type type="text/x-tarvikoggvorbisfronted-list" z:flag="1">
    <comment xml:lang="de">Liste</comment>
    <sub-class-of type="text/plain"/>
    <comment>Old</comment>
    <tvk:long-description>Old long</tvk:long-description>
    <z:thing a="1" b="2">kept &amp; sound<![CDATA[<raw> & ]]></z:thing>
    <tvk:preferred-app verb="open">application/x-vnd.Old</tvk:preferred-app>
    <tvk:preferred-app verb="edit">application/x-vnd.Editor</tvk:preferred-app>
    <glob pattern="*.tvk" weight="80"/>
    <glob pattern="list-*" weight="60"/>
    <?z-note keep me?>
    <magic priority="50">
      <match type="string" offset="0" value="TVK1"/>
    </magic>
  </mime-type>
  <z:settings>
    <z:item>after our entry</z:item>
  </z:settings>
</mime-info>
)";

// The lines of a package that hold none of our fields: all but the short description,
// the long description, the "open" application and the "*.ext" globs of our entry.
std::vector<std::string> ForeignLines(const std::string& xml)
{
    std::vector<std::string> lines;
    std::istringstream in(xml);
    // True between the opening and the closing tag of our entry. Other entries hold comments and
    // globs too, and those count as foreign.
    bool inOurs = false;
    for (std::string line; std::getline(in, line);) {
        // Cuts the indentation. For an empty or blank line the search finds nothing, and the
        // minimum with the line's size then gives an empty string where substr would otherwise
        // throw.
        std::string trimmed = line.substr(std::min(line.find_first_not_of(' '), line.size()));
        // "fronted-list" is the part of the name that both spellings, with and without capitals,
        // have in common.
        if (trimmed.starts_with("<mime-type "))
            inOurs = trimmed.find("fronted-list") != std::string::npos;
        // The patterns are narrow on purpose: "<comment>" does not match a comment with a
        // language, the verb "edit" is not "open", and "list-*" does not begin with "*.". Those
        // lines stay in the result and must survive a rewrite.
        bool field = inOurs && (trimmed.starts_with("<comment>") ||
                                trimmed.starts_with("<tvk:long-description>") ||
                                trimmed.starts_with("<tvk:preferred-app verb=\"open\">") ||
                                trimmed.starts_with("<glob pattern=\"*."));
        if (!field)
            lines.push_back(line);
        if (trimmed.starts_with("</mime-type>"))
            inOurs = false;
    }
    return lines;
}

std::vector<std::string> Extensions(const BMimeType& type)
{
    BMessage message;
    EXPECT_EQ(type.GetFileExtensions(&message), B_OK);
    std::vector<std::string> extensions;
    std::string extension;
    // Ends at the first index past the last value, where FindString no longer gives B_OK. The
    // order is the one in the package.
    for (int32 i = 0; message.FindString("extensions", i, &extension) == B_OK; i++)
        extensions.push_back(extension);
    return extensions;
}

// A text field as read back, or "-" when there is none.
std::string TextOf(status_t (BMimeType::*getter)(char*) const, const BMimeType& type)
{
    char text[B_MIME_TYPE_LENGTH];
    status_t status = (type.*getter)(text);
    // Anything else, B_BAD_DATA for one, is a failure of the test and still gives "-". The check
    // is an EXPECT because GoogleTest's ASSERT needs a function that returns nothing.
    EXPECT_TRUE(status == B_OK || status == B_ENTRY_NOT_FOUND) << status;
    return status == B_OK ? text : "-";
}

std::string PreferredAppOf(const BMimeType& type)
{
    char text[B_MIME_TYPE_LENGTH];
    status_t status = type.GetPreferredApp(text);
    EXPECT_TRUE(status == B_OK || status == B_ENTRY_NOT_FOUND) << status;
    return status == B_OK ? text : "-";
}

// Checks nothing where xmllint is not installed. On failure it prints the package, so the report
// shows what was refused.
void ExpectXmllintAccepts(const std::string& path)
{
    std::string xmllint = find_executable("xmllint");
    if (!xmllint.empty()) {
        EXPECT_EQ(RunTool(xmllint, {"--noout", path}), 0) << ReadFile(path);
    }
}

// Adds a way to put a hand-written package in the user's folder. A test can call it again to start
// over, since the file is emptied first and nothing of the former text stays.
class MimeTypeSharedPackageTest : public MimeTypeTest
{
protected:
    void WritePackage(const std::string& text)
    {
        std::filesystem::create_directories(data + "/mime/packages");
        std::ofstream(Package(), std::ios::binary | std::ios::trunc) << text;
    }
};

TEST_F(MimeTypeSharedPackageTest, EachChangeRewritesOnlyOurFields)
{
    // A change and the four fields as they must read afterwards. Three of them keep the old values
    // in each row, so a change that spills into another field shows.
    struct Case {
        const char* change;
        std::function<status_t(BMimeType&)> apply;
        std::string shortDescription, longDescription, app;
        std::vector<std::string> extensions;
    };
    const std::vector<std::string> old{"tvk"};
    const Case cases[] = {
        {"short description", [](BMimeType& t) { return t.SetShortDescription("New <short>"); },
         "New <short>", "Old long", "application/x-vnd.Old", old},
        {"no long description", [](BMimeType& t) { return t.SetLongDescription(nullptr); }, "Old",
         "-", "application/x-vnd.Old", old},
        {"preferred application",
         [](BMimeType& t) { return t.SetPreferredApp("application/x-vnd.New"); }, "Old", "Old long",
         "application/x-vnd.New", old},
        {"extensions",
         [](BMimeType& t) {
             BMessage extensions;
             // "tvl" is new and comes first, "tvk" is in the package already. The result must
             // follow this order and yet keep the weight of 80 on the glob for "tvk".
             extensions.AddString("extensions", "tvl");
             extensions.AddString("extensions", "tvk");
             return t.SetFileExtensions(&extensions);
         },
         "Old",
         "Old long",
         "application/x-vnd.Old",
         {"tvl", "tvk"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        // Written anew in each round, so a row starts from the same package and does not build on
        // the change before it.
        WritePackage(kSharedPackage);
        BMimeType type(kType);
        ASSERT_TRUE(type.IsInstalled());
        ASSERT_EQ(c.apply(type), B_OK);

        std::string xml = ReadFile(Package());
        // Both sides go through the same filter, so what is compared is the other programs' lines,
        // in their order and with their exact spacing.
        EXPECT_EQ(ForeignLines(xml), ForeignLines(kSharedPackage)) << xml;
        // A glob's other attributes stay with its extension.
        EXPECT_NE(xml.find("<glob pattern=\"*.tvk\" weight=\"80\"/>"), std::string::npos) << xml;
        ExpectXmllintAccepts(Package());

        BMimeType again(kType);
        EXPECT_EQ(TextOf(&BMimeType::GetShortDescription, again), c.shortDescription);
        EXPECT_EQ(TextOf(&BMimeType::GetLongDescription, again), c.longDescription);
        EXPECT_EQ(PreferredAppOf(again), c.app);
        EXPECT_EQ(Extensions(again), c.extensions);
    }
}

TEST_F(MimeTypeSharedPackageTest, OurPrefixBoundElsewhereKeepsItsMeaning)
{
    // Inside our entry the prefix tvk means another program's namespace. Writing our fields with
    // the outer meaning of tvk would put them in "urn:other", and binding the prefix anew on the
    // entry would change what the foreign element is.
    WritePackage("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                 "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
                 "  <mime-type type=\"text/x-TarvikOggVorbisFronted-list\" "
                 "xmlns:tvk=\"urn:other\">\n"
                 "    <tvk:thing>other's</tvk:thing>\n"
                 "  </mime-type>\n"
                 "</mime-info>\n");
    BMimeType type(kType);
    ASSERT_EQ(type.SetLongDescription("Long"), B_OK);
    ASSERT_EQ(type.SetPreferredApp(kSignature), B_OK);
    EXPECT_EQ(TextOf(&BMimeType::GetLongDescription, BMimeType(kType)), "Long");
    EXPECT_EQ(PreferredAppOf(BMimeType(kType)), kSignature);

    std::string xml = ReadFile(Package());
    EXPECT_NE(xml.find("<tvk:thing>other's</tvk:thing>"), std::string::npos) << xml;
    // Declared on our own elements only, where it takes no other element over.
    EXPECT_NE(xml.find("<tvk:long-description xmlns:tvk=\"urn:x-tarvik:mime\">Long<"),
              std::string::npos)
        << xml;
    std::string xmllint = find_executable("xmllint");
    if (!xmllint.empty()) {
        // local-name and namespace-uri look at what an element means and not at its prefix.
        // xmllint exits with a status other than 0 when the path finds nothing, so 0 says that the
        // element is there.
        for (const char* path : {"//*[local-name()='thing' and namespace-uri()='urn:other']",
                                 "//*[local-name()='long-description' and "
                                 "namespace-uri()='urn:x-tarvik:mime']"})
            EXPECT_EQ(RunTool(xmllint, {"--noout", "--xpath", path, Package()}), 0) << path;
    }
}

TEST_F(MimeTypeSharedPackageTest, DeleteTakesOutOnlyOurEntry)
{
    struct Case {
        const char* name;
        std::string package;
        // Whether the package file must still be there after Delete. It goes when our entry was
        // its only content apart from a remark, and stays when other programs have something in
        // it.
        bool fileStays;
    };
    const std::string alone = "<?xml version=\"1.0\"?>\n<!-- only a remark besides ours -->\n"
                              "<mime-info "
                              "xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
                              "  <mime-type type=\"text/x-TarvikOggVorbisFronted-list\">\n"
                              "    <comment>Ours</comment>\n"
                              "  </mime-type>\n"
                              "</mime-info>\n";
    for (const Case& c : {Case{"with other programs' content", kSharedPackage, true},
                          Case{"alone", alone, false}}) {
        SCOPED_TRACE(c.name);
        WritePackage(c.package);
        BMimeType type(kType);
        ASSERT_TRUE(type.IsInstalled());
        // On an installed type these two write at once, which gives Delete an icon and a default
        // application to take away besides the entry.
        ASSERT_EQ(type.SetIcon(&mini, B_MINI_ICON), B_OK);
        ASSERT_EQ(type.SetPreferredApp(kSignature), B_OK);
        ASSERT_TRUE(Exists(Icon("16x16")));

        ASSERT_EQ(type.Delete(), B_OK);
        EXPECT_FALSE(type.IsInstalled());
        EXPECT_FALSE(Exists(Icon("16x16")));
        EXPECT_EQ(ReadFile(MimeApps()).find(kType), std::string::npos);
        EXPECT_EQ(type.Delete(), B_ENTRY_NOT_FOUND);
        EXPECT_EQ(TextOf(&BMimeType::GetShortDescription, type), "-");
        ASSERT_EQ(Exists(Package()), c.fileStays);
        if (!c.fileStays)
            continue;

        // Every line of the other programs stays; our entry's go.
        std::string expected = kSharedPackage;
        // The cut starts at the entry's two leading blanks and ends behind its line break, so
        // whole lines go and no empty one is left in their place.
        size_t start = expected.find("  <mime-type type=\"text/x-tarvik");
        size_t end = expected.find("</mime-type>\n", start) + strlen("</mime-type>\n");
        expected.erase(start, end - start);
        EXPECT_EQ(ReadFile(Package()), expected);
        ExpectXmllintAccepts(Package());

        // Installed again, the entry goes in beside the others.
        BMimeType fresh(kType);
        // The same name goes back into a file that is there but does not hold the type. Install
        // has to add to it, and the second Install must then find the type and refuse.
        ASSERT_EQ(fresh.SetShortDescription("New list"), B_OK);
        ASSERT_EQ(fresh.SetLongDescription("New long"), B_OK);
        ASSERT_EQ(fresh.Install(), B_OK);
        EXPECT_EQ(fresh.Install(), B_FILE_EXISTS);
        std::string xml = ReadFile(Package());
        for (const char* kept :
             {"<mime-type type=\"application/x-other\">", "<z:item>after our entry</z:item>",
              "<!-- ours follows -->", "<comment>New list</comment>"})
            EXPECT_NE(xml.find(kept), std::string::npos) << kept << "\n" << xml;
        ExpectXmllintAccepts(Package());
        EXPECT_EQ(TextOf(&BMimeType::GetLongDescription, BMimeType(kType)), "New long");
        // Going in and out again must end at the same bytes, which shows that the rewrites do not
        // pile up blanks or line breaks.
        ASSERT_EQ(type.Delete(), B_OK);
        EXPECT_EQ(ReadFile(Package()), expected);
    }
}

TEST_F(MimeTypeSharedPackageTest, HostilePackagesAreRefusedWithoutHarm)
{
    const std::string root =
        "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">"
        "<mime-type type=\"text/x-TarvikOggVorbisFronted-list\">";
    const std::string end = "</mime-type></mime-info>\n";
    std::string laughs = "<?xml version=\"1.0\"?>\n<!DOCTYPE mime-info [\n"
                         "<!ENTITY l0 \"ha\">\n";
    // Each entity names the one before it ten times. l1 is 10 times "ha", l2 is 100 times, and l9
    // would be a thousand million copies, about 2 GB of text from a file of less than 1 KB.
    for (int i = 1; i < 10; i++) {
        laughs += "<!ENTITY l" + std::to_string(i) + " \"";
        for (int k = 0; k < 10; k++)
            laughs += "&l" + std::to_string(i - 1) + ";";
        laughs += "\">\n";
    }
    laughs += "]>\n" + root + "<comment>&l9;</comment>" + end;
    // The remark alone is 1 << 20 = 1048576 characters, so the file is over the limit although its
    // entry is well formed and short.
    std::string tooLarge = "<?xml version=\"1.0\"?>\n<!--" + std::string(1 << 20, 'x') + "-->\n" +
                           root + "<comment>big</comment>" + end;

    struct Case {
        const char* name;
        std::string package;
    };
    const Case cases[] = {
        {"billion laughs", laughs},
        {"external entity",
         "<!DOCTYPE mime-info [<!ENTITY secret SYSTEM \"file:///etc/passwd\">]>" + root +
             "<comment>&secret;</comment>" + end},
        {"external parameter entity",
         "<!DOCTYPE mime-info [<!ENTITY % remote SYSTEM \"http://127.0.0.1:9/x.dtd\">%remote;]>" +
             root + "<comment>x</comment>" + end},
        {"reference left to an external subset",
         "<!DOCTYPE mime-info SYSTEM \"http://127.0.0.1:9/x.dtd\">" + root +
             "<comment>&unknown;</comment>" + end},
        {"root in no namespace",
         "<mime-info><mime-type type=\"text/x-TarvikOggVorbisFronted-list\">"
         "<comment>x</comment></mime-type></mime-info>"},
        {"undeclared prefix", root + "<q:comment>x</q:comment>" + end},
        {"broken UTF-8", root + "<comment>\xc3\x28</comment>" + end},
        {"NUL inside", root + "<comment>a" + std::string(1, '\0') + "b</comment>" + end},
        {"larger than a package may be", tooLarge},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WritePackage(c.package);
        BMimeType type(kType);
        EXPECT_FALSE(type.IsInstalled()) << "what cannot be read holds no type that can be told";
        char text[B_MIME_TYPE_LENGTH];
        EXPECT_EQ(type.GetShortDescription(text), B_BAD_DATA);
        EXPECT_EQ(type.SetShortDescription("new"), B_BAD_DATA);
        EXPECT_EQ(type.Install(), B_BAD_DATA);
        // Asked after Install and again after Delete, since each call has to name the file it
        // could not read.
        EXPECT_STREQ(type.UnreadableFile(), Package().c_str());
        EXPECT_EQ(type.Delete(), B_BAD_DATA);
        EXPECT_STREQ(type.UnreadableFile(), Package().c_str());
        // Compared inside EXPECT_TRUE, so that a failure prints the short message and not a
        // megabyte of package.
        EXPECT_TRUE(ReadFile(Package()) == c.package) << "the package changed";
    }

    // What would make the package too large to read back is not written.
    std::string full = root + "<comment>x</comment>" + end;
    // The filler leaves 80 bytes for the rest, and its own marks take 8 of them: the file ends up
    // 72 bytes below 1 MiB. It can still be read, but 200 more characters of description would
    // push it over, and the setter has to refuse before it writes.
    full.insert(0, "<!--" + std::string((1 << 20) - full.size() - 80, 'x') + "-->\n");
    WritePackage(full);
    BMimeType type(kType);
    EXPECT_EQ(TextOf(&BMimeType::GetShortDescription, type), "x");
    EXPECT_EQ(type.SetLongDescription(std::string(200, 'l').c_str()), B_BAD_DATA);
    EXPECT_EQ(ReadFile(Package()), full);

    // Inclusions are other programs' elements, never followed.
    WritePackage(root +
                 "<comment>a<xi:include xmlns:xi=\"http://www.w3.org/2001/XInclude\" "
                 "href=\"/etc/passwd\" parse=\"text\"/>b</comment>" +
                 end);
    // The text on both sides of the foreign element is joined, and nothing takes the element's
    // place.
    EXPECT_EQ(TextOf(&BMimeType::GetShortDescription, type), "ab");

    // A pipe in the package's place is no package, and reading it never waits.
    std::filesystem::remove(Package());
    // Nobody writes to this pipe, so a plain blocking open for reading would hang the test. It
    // counts as no package at all: the getter finds no entry, where a broken file would give
    // B_BAD_DATA.
    ASSERT_EQ(mkfifo(Package().c_str(), 0600), 0);
    EXPECT_FALSE(type.IsInstalled());
    EXPECT_EQ(TextOf(&BMimeType::GetShortDescription, type), "-");
}

// ---- What the database's rewrites keep of the files they rewrite

constexpr uid_t kNobody = 65534;

using harness::Attribute;

// How the old file stands where the database keeps it, as the list saver's table has it.
struct KeptCase {
    const char* name;
    mode_t mode;
    int links;       // 0: the file is there; 1: a link to it in a dotfiles folder is; 2: a
                     // link to a link to it
    bool otherOwner; // the file is another user's (root only)
    // The folder is then locked for the length of the test, so a new file cannot be made beside
    // the old one and moved over it; the old file has to be written where it is.
    bool inPlace;    // the file's folder takes no new file
};

std::ostream& operator<<(std::ostream& out, const KeptCase& c)
{
    return out << c.name;
}

const KeptCase kKeptCases[] = {
    {"mode 600", 0600, 0, false, false},
    {"mode 644", 0644, 0, false, false},
    {"mode 640", 0640, 0, false, false},
    {"a link into a dotfiles folder", 0600, 1, false, false},
    {"a chain of links", 0640, 2, false, false},
    {"another user's file (root only)", 0640, 0, true, false},
    {"mode 600, in a folder that takes no new file", 0600, 0, false, true},
    {"a link into a dotfiles folder that takes no new file", 0644, 1, false, true},
};

// The files the database rewrites, each over an old one of its kind.
enum class Rewritten { kMimeApps, kPackage, kIcon };

std::ostream& operator<<(std::ostream& out, Rewritten file)
{
    // In the order of the enumerators, whose values index this array. A new enumerator needs a
    // name at the same place.
    const char* const names[] = {"mimeapps.list", "the package file", "the large icon"};
    return out << names[int(file)];
}

constexpr const char* kOtherApps = "[Default Applications]\ntext/plain=editor.desktop;\n";
constexpr const char* kOtherPackage =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
    "  <mime-type type=\"application/x-other\">\n"
    "    <comment>Another program's type</comment>\n"
    "  </mime-type>\n"
    "</mime-info>\n";

// Runs over pairs of a file and a state that file is in. Arrange builds the old file, InstallFull
// and Delete rewrite it, and ExpectKept compares it with the stat taken in between.
class MimeTypeKeptFilesTest : public MimeTypeTest,
                              public ::testing::WithParamInterface<std::tuple<Rewritten, KeptCase>>
{
protected:
    std::string PathOf(Rewritten file) const
    {
        switch (file) {
        case Rewritten::kMimeApps:
            return MimeApps();
        case Rewritten::kPackage:
            return Package();
        case Rewritten::kIcon:
            // The icon leaves the switch and gets its path from the return at the end, so the
            // function also returns a value as far as the compiler can tell.
            break;
        }
        return Icon("32x32");
    }

    // Puts the old file in place as the case has it; its real path.
    std::string Arrange(const KeptCase& c, const std::string& base, const std::string& path,
                        const std::string& old)
    {
        namespace fs = std::filesystem;
        fs::create_directories(fs::path(path).parent_path());
        std::string real = path;
        if (c.links > 0) {
            fs::create_directories(base + "/dotfiles");
            real = base + "/dotfiles/" + fs::path(path).filename().string();
            // A link's relative target counts from the folder the link is in, not from the current
            // one, so the path is worked out from there.
            const fs::path toReal = fs::relative(real, fs::path(path).parent_path());
            if (c.links == 1) {
                fs::create_symlink(toReal, path);
            } else {
                fs::create_directories(base + "/links");
                // The chain mixes both kinds: path leads by an absolute target to links/step,
                // which leads by a relative one to the file in dotfiles. Code that resolves one
                // step, or resolves a relative target against the wrong folder, would miss the
                // file.
                fs::create_symlink(base + "/links/step", path);
                fs::create_symlink(fs::relative(real, base + "/links"), base + "/links/step");
            }
        }
        std::ofstream(real, std::ios::binary | std::ios::trunc) << old;
        // The length of 4 is that of "mine" without its terminator; the flags of 0 allow the
        // attribute to be new.
        EXPECT_EQ(setxattr(real.c_str(), "user.note", "mine", 4, 0), 0);
        if (c.otherOwner) {
            EXPECT_EQ(chown(real.c_str(), kNobody, kNobody), 0);
        }
        // Set explicitly and last: the mode a new file gets depends on the umask, and a change of
        // owner may clear mode bits.
        EXPECT_EQ(chmod(real.c_str(), c.mode), 0);
        return real;
    }

    // The links still lead to the real file, which kept its mode, owner and note and
    // holds the new bytes; nothing else was left beside it.
    void ExpectKept(const KeptCase& c, const std::string& path, const std::string& real,
                    const struct stat& before)
    {
        harness::ExpectKeptFile(path, real, before, c.mode, c.links, c.inPlace);
    }
};

TEST_P(MimeTypeKeptFilesTest, EveryFileTheDatabaseRewritesKeepsModeOwnerAttributesAndLinks)
{
    namespace fs = std::filesystem;
    const auto& [file, c] = GetParam();
    if (c.otherOwner && geteuid() != 0)
        GTEST_SKIP() << "only root may give a file away";
    const std::string base = dir.Path().string();
    const std::string path = PathOf(file);
    std::string old = file == Rewritten::kMimeApps  ? kOtherApps
                      : file == Rewritten::kPackage ? kOtherPackage
                                                    : "";
    if (file == Rewritten::kIcon) {
        // A real PNG with another seed than the icon to be installed, so an old file left in place
        // would fail the colour check. It is made outside the database and read as bytes, so that
        // Arrange can write it like the other two files.
        ASSERT_EQ(WritePNG(MakeIcon(B_LARGE_ICON, 50), (base + "/icon.png").c_str()), B_OK);
        old = ReadFile(base + "/icon.png");
        fs::remove(base + "/icon.png");
    }
    const std::string real = Arrange(c, base, path, old);
    struct stat before;
    // Taken after Arrange has set mode and owner and before the first rewrite. It is the state
    // that both checks below compare with.
    ASSERT_EQ(stat(real.c_str(), &before), 0);
    std::optional<FolderLock> lock;
    if (c.inPlace) {
        // The folder of the real file, not of the link, since that is where a replacement would be
        // made. The optional keeps the lock until the test ends, so it covers the delete as well
        // as the install.
        lock.emplace(fs::path(real).parent_path().string());
        ASSERT_TRUE(lock->IsLocked());
    }

    ASSERT_NO_FATAL_FAILURE(InstallFull());
    switch (file) {
    case Rewritten::kMimeApps:
        // Our line follows directly on the old content, so the other program's default is kept to
        // the byte.
        EXPECT_EQ(ReadFile(real),
                  std::string(kOtherApps) + kType + "=TarvikOggVorbisFrontend.desktop;\n");
        break;
    case Rewritten::kPackage: {
        const std::string xml = ReadFile(real);
        EXPECT_NE(xml.find("<mime-type type=\"application/x-other\">"), std::string::npos);
        EXPECT_NE(xml.find(std::string(" type=\"") + kType + "\">"), std::string::npos) << xml;
        break;
    }
    case Rewritten::kIcon: {
        std::unique_ptr<BBitmap> picture;
        ASSERT_EQ(ReadPNG(real.c_str(), &picture), B_OK);
        ExpectSameColours(large, *picture);
        break;
    }
    }
    ASSERT_NO_FATAL_FAILURE(ExpectKept(c, path, real, before));
    if (file == Rewritten::kIcon)
        return; // deleting the type removes the icon, and the link to it

    // Deleting the type rewrites the file again, back to what it held.
    BMimeType type(kType);
    ASSERT_EQ(type.Delete(), B_OK);
    // Null here means that the delete met no file it had to leave alone because it could not read
    // it.
    EXPECT_EQ(type.UnreadableFile(), nullptr);
    if (file == Rewritten::kMimeApps) {
        EXPECT_EQ(ReadFile(real), kOtherApps);
    } else {
        const std::string xml = ReadFile(real);
        EXPECT_NE(xml.find("<mime-type type=\"application/x-other\">"), std::string::npos);
        EXPECT_EQ(xml.find(kType), std::string::npos) << xml;
    }
    ASSERT_NO_FATAL_FAILURE(ExpectKept(c, path, real, before));
}

std::string KeptFileCaseName(const ::testing::TestParamInfo<MimeTypeKeptFilesTest::ParamType>& info)
{
    // Written through the operator above to get the file's readable name, which CaseName then
    // turns into a valid one. Both parts are needed, as the same state occurs with each of the
    // files.
    std::ostringstream file;
    file << std::get<0>(info.param);
    return harness::CaseName(file.str()) + harness::CaseName(std::get<1>(info.param).name);
}

// Three files with eight states each make 24 cases; the one with another user's file is skipped
// unless root runs it.
INSTANTIATE_TEST_SUITE_P(Files, MimeTypeKeptFilesTest,
                         ::testing::Combine(::testing::Values(Rewritten::kMimeApps,
                                                              Rewritten::kPackage,
                                                              Rewritten::kIcon),
                                            ::testing::ValuesIn(kKeptCases)),
                         KeptFileCaseName);

// ---- Files the database cannot read

class MimeTypeUnreadableTest : public MimeTypeTest
{
protected:
    // Creates the folders on the way, as nothing in the database exists until a test or an install
    // makes it.
    void WriteFile(const std::string& path, const std::string& bytes)
    {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    }
};

TEST_F(MimeTypeUnreadableTest, APackageThatCannotBeReadIsNeitherWrittenNorRemoved)
{
    // The program's own package, cut short, and a package too large to read that holds
    // only another program's type.
    const std::string ours = "<?xml version=\"1.0\"?>\n<mime-info "
                             "xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
                             "  <mime-type type=\"text/x-TarvikOggVorbisFronted-list\">\n"
                             "    <comment>Ours</comment>\n";
    // The filler goes in behind the first line, because an XML declaration must be the very start
    // of the file. The package stays well formed and is refused for its size alone.
    const std::string others = std::string(kOtherPackage)
                                   .insert(strlen("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"),
                                           "<!--" + std::string(size_t(1) << 20, 'x') + "-->\n");
    struct Case {
        const char* name;
        std::string package;
    };
    for (const Case& c : {Case{"our package cut short", ours},
                          Case{"larger than 1 MiB, holding another program's type", others}}) {
        SCOPED_TRACE(c.name);
        WriteFile(Package(), c.package);
        // What an earlier install left beside it.
        ASSERT_EQ(WritePNG(large, (dir.Path("icon.png")).c_str()), B_OK);
        WriteFile(Icon("32x32"), ReadFile(dir.Path("icon.png")));
        const std::string apps =
            std::string(kOtherApps) + kType + "=TarvikOggVorbisFrontend.desktop;\n";
        WriteFile(MimeApps(), apps);
        // Read back before the calls, as the state to compare with afterwards.
        const std::string icon = ReadFile(Icon("32x32"));

        BMimeType type(kType);
        EXPECT_FALSE(type.IsInstalled());
        EXPECT_EQ(type.SetShortDescription("x"), B_BAD_DATA);
        // Unlike the description, the icon is accepted here although the package cannot be read.
        // It stays in the object, and the check below finds no 16x16 file.
        EXPECT_EQ(type.SetIcon(&mini, B_MINI_ICON), B_OK) << "kept for an install";
        EXPECT_EQ(type.Install(), B_BAD_DATA);
        EXPECT_STREQ(type.UnreadableFile(), Package().c_str());
        EXPECT_EQ(type.Delete(), B_BAD_DATA);
        EXPECT_STREQ(type.UnreadableFile(), Package().c_str());

        EXPECT_TRUE(ReadFile(Package()) == c.package) << "the package changed";
        // The icon and the list could be read and changed, but with the package in doubt neither
        // the install nor the delete may touch them.
        EXPECT_EQ(ReadFile(Icon("32x32")), icon);
        EXPECT_FALSE(Exists(Icon("16x16")));
        EXPECT_EQ(ReadFile(MimeApps()), apps);
    }
}

TEST_F(MimeTypeUnreadableTest, AListThatCannotBeReadIsLeftAndTheTypeGoesInAndOutWithoutIt)
{
    // A comment line of over 1 MiB makes a well-formed list too large to read. The other program's
    // default stands before it and must not be lost.
    const std::string list =
        std::string(kOtherApps) + "# " + std::string(size_t(1) << 20, 'x') + "\n";
    WriteFile(MimeApps(), list);
    ASSERT_NO_FATAL_FAILURE(InstallFull());
    EXPECT_EQ(ReadFile(MimeApps()), list);

    BMimeType type(kType);
    ASSERT_EQ(type.SetShortDescription("x"), B_OK);
    ASSERT_EQ(type.Delete(), B_OK) << "the type is deleted without the list";
    // The delete succeeds and still names the list, so a caller who gets B_OK can learn from
    // UnreadableFile that one file was left as it was.
    EXPECT_STREQ(type.UnreadableFile(), MimeApps().c_str());
    EXPECT_FALSE(Exists(Package()));
    EXPECT_FALSE(Exists(Icon("16x16")));
    EXPECT_TRUE(ReadFile(MimeApps()) == list) << "the list changed";

    BMimeType again(kType);
    ASSERT_EQ(again.SetPreferredApp(kSignature), B_OK);
    ASSERT_EQ(again.Install(), B_OK);
    // Install behaves like Delete here: the type goes in, the list is named and left alone. A
    // package that cannot be read, in contrast, makes the call fail.
    EXPECT_STREQ(again.UnreadableFile(), MimeApps().c_str());
    EXPECT_TRUE(again.IsInstalled());
    EXPECT_TRUE(ReadFile(MimeApps()) == list) << "the list changed";
}

// The database tool, the stand-in's here, runs in the background, one run at a time.
class MimeUpdateTest : public MimeTypeTest
{
protected:
    void SetUp() override
    {
        MimeTypeTest::SetUp();
        ASSERT_TRUE(standIn.IsValid());
    }
    void TearDown() override
    {
        // Lets go of runs that a test still holds. It has to come before the base's TearDown,
        // which waits for the updates and would otherwise spend its whole time limit on a held
        // run.
        standIn.Release(64);
        MimeTypeTest::TearDown();
    }
    // Takes its path from dir, which is part of the base and therefore exists by the time this
    // member is made.
    harness::MimeUpdateStandIn standIn{dir.Path("stand-in")};
};

TEST_F(MimeUpdateTest, TheToolHasOnlyTheStandardDescriptorsOnDevNull)
{
    // Descriptors of ours that a careless start would hand on: neither closed on exec.
    const int file = open("/dev/null", O_RDONLY);
    int ends[2];
    // 0, 1 and 2 are taken by the standard streams, so a descriptor of 3 or more is one that the
    // tool must not see.
    ASSERT_GE(file, 3);
    ASSERT_EQ(pipe(ends), 0);
    // Given ahead of the run, so the tool does not stop to wait and the test can look at a
    // finished run.
    standIn.Release();
    ASSERT_NO_FATAL_FAILURE(InstallFull());
    EXPECT_TRUE(harness::WaitFor([&] { return standIn.Ended() == 1; }));
    EXPECT_EQ(standIn.Folder(0), data + "/mime");
    // The whole listing is compared: a descriptor handed on from the test would add a line to it.
    EXPECT_EQ(standIn.Descriptors(0), "0 /dev/null\n1 record\n2 /dev/null\n");
    close(file);
    close(ends[0]);
    close(ends[1]);
}

TEST_F(MimeUpdateTest, ChangesReturnWhileTheToolRunsAndWaitForOneRunAtATime)
{
    // Atomic, because the calls may come from the thread that follows the tool while this one
    // reads the counters.
    std::atomic<int> told{0};
    std::atomic<int> toldAfterAll{0};
    ASSERT_NO_FATAL_FAILURE(InstallFull("first"));
    ASSERT_TRUE(harness::WaitFor([&] { return standIn.Started() == 1; }));
    EXPECT_TRUE(standIn.IsRunning()) << "the install waited for the tool";
    WhenMimeDatabaseUpdated([&] { told++; });

    // Asked for twice while the first run goes on: one more run, after it.
    ASSERT_EQ(BMimeType(kType).SetShortDescription("second"), B_OK);
    // Two changes during one run are covered by a single run after it. The call registered next
    // must wait for that later run, and not for the one going on now.
    ASSERT_EQ(BMimeType(kType).SetShortDescription("third"), B_OK);
    WhenMimeDatabaseUpdated([&] { toldAfterAll++; });
    EXPECT_EQ(told, 0);

    standIn.Release();
    // One Release ends one run. The first call has then been made and the second run has started,
    // but it is held in its turn, so the second call must still be outstanding.
    ASSERT_TRUE(harness::WaitFor([&] { return told == 1 && standIn.Started() == 2; }));
    EXPECT_EQ(toldAfterAll, 0) << "told before the run asked for last had ended";
    standIn.Release();
    ASSERT_TRUE(harness::WaitFor([&] { return toldAfterAll == 1; }));
    // Two pairs, one after the other, show both rules: no run starts before the last has ended,
    // and three changes took two runs and not three.
    EXPECT_EQ(standIn.Events(), (std::vector<std::string>{"start", "end", "start", "end"}));
    EXPECT_EQ(told, 1);

    // With nothing going on, at once.
    int toldAtOnce = 0;
    WhenMimeDatabaseUpdated([&] { toldAtOnce++; });
    // Read directly after the call, with no wait, so the function must have run before
    // WhenMimeDatabaseUpdated returned.
    EXPECT_EQ(toldAtOnce, 1);
    char text[B_MIME_TYPE_LENGTH];
    ASSERT_EQ(BMimeType(kType).GetShortDescription(text), B_OK);
    EXPECT_STREQ(text, "third");
}

TEST_F(MimeUpdateTest, FinishingWaitsABoundedMomentAndDropsWhatWaits)
{
    std::atomic<bool> told = false;
    ASSERT_NO_FATAL_FAILURE(InstallFull());
    ASSERT_TRUE(harness::WaitFor([&] { return standIn.Started() == 1; }));
    WhenMimeDatabaseUpdated([&] { told = true; });
    // False says that the limit passed with the run still going. The call returns all the same,
    // does not end the tool, and drops the function registered above.
    EXPECT_FALSE(FinishMimeDatabaseUpdates(100'000)) << "a run still held counts as going";
    EXPECT_TRUE(standIn.IsRunning()) << "the run is left to finish";

    standIn.Release();
    ASSERT_TRUE(FinishMimeDatabaseUpdates(10'000'000));
    EXPECT_EQ(standIn.Ended(), 1);
    // The run has ended by now, so the function would have been called if the first Finish had
    // kept it.
    EXPECT_FALSE(told) << "a dropped call was made";
}

} // namespace
