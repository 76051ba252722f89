// The Debian package that tools/package.sh leaves in build-package/, unpacked with
// dpkg-deb into a folder of the test's own: it holds the program and its files where the
// system keeps them and nothing else, the desktop's tools take its entry and its list
// type, and its program, run from there by a user who may not write it (nobody) with a
// home of that user's own, keeps its settings in that home, opens the installed readme
// and leaves the list type to the system.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <pwd.h>
#include <set>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "tests/e2e/DesktopFiles.h"
#include "tests/e2e/ProgramOnDisplay.h"
#include "tests/harness/TempFolder.h"

namespace
{

namespace fs = std::filesystem;
using namespace e2e;

const fs::path kSourceDir = TVK_SOURCE_DIR;
constexpr char kListType[] = "text/x-TarvikOggVorbisFronted-list";
constexpr char kListTypeName[] = "text-x-TarvikOggVorbisFronted-list";
constexpr char kEntryPath[] = "usr/share/applications/TarvikOggVorbisFrontend.desktop";
const std::vector<int> kIconSizes = {16, 32, 48, 64, 128, 256};

// The package of this version that tools/package.sh built; empty when there is none.
fs::path BuiltPackage()
{
    const std::string prefix = std::string("tarvik_") + TVK_VERSION + "_";
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(TVK_PACKAGE_DIR, error)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with(prefix) && name.ends_with(".deb"))
            return entry.path();
    }
    return {};
}

// Runs a command to its end, with "NAME=value" of `environment` set; its status, with its
// standard output and error in *output.
int RunCommand(const std::vector<std::string>& arguments, std::string* output,
               const std::vector<std::string>& environment = {})
{
    std::vector<std::string> shell = {"sh", "-c", "exec \"$@\" 2>&1", "sh"};
    shell.insert(shell.end(), arguments.begin(), arguments.end());
    std::string error;
    std::unique_ptr<ChildProcess> child = ChildProcess::Start(shell, environment, &error);
    if (!child) {
        *output = error;
        return -1;
    }
    int status = -1;
    if (!child->ReadToEnd(output, 60s) || !child->WaitForExit(&status, 60s))
        return -1;
    return status;
}

// The text of the license paragraph of a machine-readable copyright file, its lines
// taken out of their indentation and " ." made blank again.
std::string LicenseText(const std::string& copyright)
{
    std::istringstream lines(copyright);
    std::string text;
    bool inLicense = false;
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with("License: ")) {
            inLicense = true;
        } else if (inLicense && line.starts_with(" ")) {
            text += (line == " ." ? "" : line.substr(1)) + "\n";
        } else {
            inLicense = false;
        }
    }
    return text;
}

// Unpacks the built package into `root` as dpkg would install it below "/".
void Unpack(const fs::path& root)
{
    const fs::path package = BuiltPackage();
    if (package.empty())
        GTEST_SKIP() << "no package in " << TVK_PACKAGE_DIR
                     << ": build it with bash tools/package.sh";
    std::string output;
    ASSERT_EQ(RunCommand({"dpkg-deb", "--extract", package.string(), root.string()}, &output), 0)
        << output;
}

class PackageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(fTemp.IsValid());
        ASSERT_NO_FATAL_FAILURE(Unpack(fRoot));
    }

    harness::TempFolder fTemp;
    const fs::path fRoot = fTemp.Path() / "root";
};

TEST_F(PackageTest, HoldsTheProgramAndItsFilesWhereTheSystemKeepsThemAndNothingElse)
{
    std::set<std::string> expected = {
        "usr/bin/tarvik",
        "usr/lib/tarvik/tarvik-accessibility.so",
        "usr/share/tarvik/readme",
        "usr/share/tarvik/about.html",
        kEntryPath,
        "usr/share/icons/hicolor/scalable/apps/tarvik.svg",
        "usr/share/icons/hicolor/scalable/mimetypes/" + std::string(kListTypeName) + ".svg",
        "usr/share/mime/packages/" + std::string(kListTypeName) + ".xml",
        "usr/share/man/man1/tarvik.1.gz",
        "usr/share/doc/tarvik/copyright",
        "usr/share/doc/tarvik/changelog.gz",
    };
    for (int size : kIconSizes) {
        const std::string folder =
            "usr/share/icons/hicolor/" + std::to_string(size) + "x" + std::to_string(size);
        for (const std::string& icon :
             {folder + "/apps/tarvik.png", folder + "/mimetypes/" + kListTypeName + ".png"}) {
            expected.insert(icon);
            EXPECT_EQ(PngSize(fRoot / icon), std::make_pair(size, size)) << icon;
        }
    }
    std::set<std::string> found;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(fRoot)) {
        if (!entry.is_directory())
            found.insert(fs::relative(entry.path(), fRoot).string());
    }
    EXPECT_EQ(found, expected);

    EXPECT_NE(fs::status(fRoot / "usr/bin/tarvik").permissions() & fs::perms::others_exec,
              fs::perms::none);
    EXPECT_EQ(ReadFile(fRoot / "usr/share/tarvik/readme"), ReadFile(kSourceDir / "doc/readme"));
    EXPECT_EQ(ReadFile(fRoot / "usr/share/tarvik/about.html"),
              ReadFile(kSourceDir / "doc/about.html"));
    // The license as LICENSE words it, after its title and its copyright line.
    const std::string license = ReadFile(kSourceDir / "LICENSE");
    const size_t text = license.find("\n\n", license.find("Copyright"));
    ASSERT_NE(text, std::string::npos);
    EXPECT_EQ(LicenseText(ReadFile(fRoot / "usr/share/doc/tarvik/copyright")),
              license.substr(text + 2));
}

TEST_F(PackageTest, TheDesktopsToolsTakeItsEntryAndItsListType)
{
    std::string output;
    EXPECT_EQ(RunCommand({"desktop-file-validate", (fRoot / kEntryPath).string()}, &output), 0)
        << output;
    EXPECT_EQ(output, "") << "desktop-file-validate has something to say";
    const std::map<std::string, std::string> entry = DesktopEntry(fRoot / kEntryPath);
    const std::map<std::string, std::string> expected = {
        {"Exec", "tarvik %F"},
        {"TryExec", "tarvik"},
        {"Icon", "tarvik"},
        {"MimeType", std::string(kListType) + ";"}};
    for (const auto& [key, value] : expected)
        EXPECT_EQ(entry.count(key) ? entry.at(key) : "<none>", value) << key;

    // The database the package's type goes into, rebuilt as the system's trigger rebuilds
    // it, in a data folder the tool is told about, so that it says nothing unless it objects.
    const fs::path data = fTemp.Path() / "share";
    const fs::path mime = data / "mime";
    fs::create_directories(data);
    fs::copy(fRoot / "usr/share/mime", mime, fs::copy_options::recursive);
    EXPECT_EQ(RunCommand({"update-mime-database", mime.string()}, &output,
                         {"XDG_DATA_DIRS=" + data.string()}),
              0)
        << output;
    EXPECT_EQ(output, "") << "update-mime-database has something to say";
    EXPECT_NE(ReadFile(mime / "globs2").find(std::string(kListType) + ":*.tvk\n"),
              std::string::npos);
    EXPECT_NE(ReadFile(mime / "text/x-tarvikoggvorbisfronted-list.xml")
                  .find("<comment>Tarvik OggVorbis Frontend list</comment>"),
              std::string::npos);
}

// The unpacked package's program on the X display, run by nobody. The home and the XDG
// folders are nobody's, in the test's folder; the system's data folder is the package's.
class PackagedProgramTest : public ProgramOnDisplay
{
protected:
    void SetUp() override
    {
        if (getenv("DISPLAY") == nullptr)
            GTEST_SKIP() << "no X display (run under xvfb-run)";
        if (geteuid() != 0)
            GTEST_SKIP() << "only root may run the program as another user";
        const passwd* nobody = getpwnam("nobody");
        ASSERT_NE(nobody, nullptr) << "no user nobody";
        fUser = nobody->pw_uid;
        fGroup = nobody->pw_gid;
        ASSERT_TRUE(fTemp.IsValid());
        ASSERT_NO_FATAL_FAILURE(Unpack(Root()));
        if (IsSkipped())
            return;
        // Root's own, which nobody may read and enter but not change.
        fs::permissions(fFolder, fs::perms(0755));
        fExecutable = Root() / "usr/bin/tarvik";
        fs::copy_file(TVK_ARGV_RECORDER, Recorder());
        fs::create_directories(Home());
        ASSERT_EQ(chmod(Home().c_str(), 0700), 0);
    }

    fs::path Root() const { return fFolder / "root"; }
    // Writes its argument vector to the file TVK_ARGV_RECORD names.
    fs::path Recorder() const { return fFolder / "recorder"; }
    fs::path Record() const { return Home() / "record"; }
    fs::path SettingsFile() const { return ConfigHome() / "tarvik/settings"; }

    // What the recorder wrote, one argument an element.
    std::vector<std::string> Recorded() const
    {
        const std::string bytes = ReadFile(Record());
        std::vector<std::string> arguments;
        for (size_t start = 0, end; (end = bytes.find('\0', start)) != std::string::npos;
             start = end + 1)
            arguments.push_back(bytes.substr(start, end - start));
        return arguments;
    }

    // Makes a file below the home folder, which is handed to nobody as the program starts.
    void MakeHomeFile(const fs::path& path, const std::string& bytes)
    {
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << bytes;
    }

    // Gives everything in the home folder to nobody, the X display's key among it.
    void HandHomeToNobody()
    {
        std::optional<fs::path> key;
        if (const char* authority = getenv("XAUTHORITY"); authority != nullptr && *authority)
            key = authority;
        else if (const char* home = getenv("HOME"); home != nullptr)
            key = fs::path(home) / ".Xauthority";
        if (key && fs::exists(*key))
            fs::copy_file(*key, Home() / ".Xauthority", fs::copy_options::overwrite_existing);
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(Home()))
            ASSERT_EQ(lchown(entry.path().c_str(), fUser, fGroup), 0) << entry.path();
        ASSERT_EQ(chown(Home().c_str(), fUser, fGroup), 0);
    }

    // Starts the package's program as nobody with these documents.
    void StartAsNobody(const std::vector<std::string>& documents = {})
    {
        ASSERT_NO_FATAL_FAILURE(HandHomeToNobody());
        std::vector<std::string> arguments = {"setpriv",
                                              "--reuid=" + std::to_string(fUser),
                                              "--regid=" + std::to_string(fGroup),
                                              "--clear-groups",
                                              "--",
                                              "env",
                                              "-u",
                                              "XDG_RUNTIME_DIR",
                                              fExecutable.string()};
        arguments.insert(arguments.end(), documents.begin(), documents.end());
        std::vector<std::string> environment = DesktopEnvironment();
        for (const std::string& variable :
             {"XDG_DATA_DIRS=" + (Root() / "usr/share").string(),
              "XDG_CONFIG_DIRS=" + (fFolder / "system-config").string(),
              "XAUTHORITY=" + (Home() / ".Xauthority").string(), std::string("SDL_VIDEODRIVER=x11"),
              "DBUS_SESSION_BUS_ADDRESS=unix:path=" + (fFolder / "no-bus").string(),
              std::string("TARVIK_SCALE=1"), std::string("PATH=/usr/bin:/bin"),
              "TVK_ARGV_RECORD=" + Record().string()})
            environment.push_back(variable);
        std::string error;
        fProgram = ChildProcess::Start(arguments, environment, &error, Home().string());
        ASSERT_TRUE(fProgram) << error;
    }

    // Ctrl+Q, and the program's end.
    void Quit(const std::string& mainWindow)
    {
        Keys(mainWindow, {"ctrl+q"});
        int status = -1;
        ASSERT_TRUE(fProgram->WaitForExit(&status, 20s)) << "Ctrl+Q did not end the program";
        EXPECT_EQ(status, 0);
    }

    uid_t fUser = 0;
    gid_t fGroup = 0;
};

// The "Program options" tab is the third, 119 pixels wide from 6 in at the kits' pinned
// font, whose line is 15 pixels high. Its panel starts 12 pixels under the tabs with the
// location field, a line plus 6 high from 1, whose text starts at its divider, 115.
constexpr int kPinnedLine = 15;
constexpr int kOptionsTabX = kTabViewLeft + 6 + 2 * 119 + 119 / 2;
constexpr int kLocationTextX = kTabViewLeft + 2 + 10 + 115 + 30;
int LocationFieldY(int line)
{
    return TabViewTop(line) + TabHeight(line) + 12 + 1 + (line + 6) / 2;
}

TEST_F(PackagedProgramTest, ASettingChangedInTheProgramIsKeptInTheUsersConfigFolder)
{
    // The encoder location, typed into its field: the recorder stands in for oggenc.
    ASSERT_NO_FATAL_FAILURE(StartAsNobody());
    std::string mainWindow = WaitForWindow(kMainTitle);
    ASSERT_FALSE(mainWindow.empty()) << "the main window did not show";
    int line = 0;
    ASSERT_NO_FATAL_FAILURE(MeasureLine(mainWindow, &line));
    ASSERT_EQ(line, kPinnedLine) << "the field's position is that of the kits' font";
    Click(mainWindow, kOptionsTabX, TabViewTop(line) + TabHeight(line) / 2);
    Click(mainWindow, kLocationTextX, LocationFieldY(line));
    Keys(mainWindow, {"ctrl+a"});
    Xdotool({"type", "--delay", "10", Recorder().string()});
    ASSERT_NO_FATAL_FAILURE(Quit(mainWindow));
    EXPECT_NE(ReadFile(SettingsFile()).find(Recorder().string()), std::string::npos)
        << SettingsFile() << " does not hold the location";

    // Started again with a sound file, "Encode!" runs the encoder that was set.
    const fs::path sound = Home() / "music/tone.wav";
    fs::create_directories(sound.parent_path());
    WriteTone(sound, 1, 440);
    ASSERT_NO_FATAL_FAILURE(StartAsNobody({sound.string()}));
    mainWindow = WaitForWindow(kMainTitle);
    ASSERT_FALSE(mainWindow.empty()) << "the main window did not show again";
    Click(mainWindow, kEncodeX, kButtonTop + ButtonHeight(line) / 2);
    EXPECT_TRUE(WaitUntil([&] { return fs::exists(Record()); }, 20s))
        << "the encoder location was lost: another encoder ran";
    const std::vector<std::string> launched = Recorded();
    EXPECT_TRUE(!launched.empty() && launched.front() == Recorder().string() &&
                std::find(launched.begin(), launched.end(), sound.string()) != launched.end())
        << ReadFile(Record());
    ASSERT_TRUE(WaitForNoWindow("Encoding progress")) << "the run did not end";
    ASSERT_NO_FATAL_FAILURE(Quit(mainWindow));
}

TEST_F(PackagedProgramTest, HelpReadmeOpensTheInstalledReadme)
{
    // The desktop's program for text is the recorder.
    MakeHomeFile(DataHome() / "applications/tvk-text.desktop",
                 "[Desktop Entry]\nType=Application\nName=Text stand-in\nExec=" +
                     Recorder().string() + " --text %f\n");
    MakeHomeFile(ConfigHome() / "mimeapps.list",
                 "[Default Applications]\ntext/plain=tvk-text.desktop;\n");
    ASSERT_NO_FATAL_FAILURE(StartAsNobody());
    const std::string mainWindow = WaitForWindow(kMainTitle);
    ASSERT_FALSE(mainWindow.empty()) << "the main window did not show";

    Keys(mainWindow, {"F1"});
    const bool opened = WaitUntil([&] { return fs::exists(Record()); }, 20s);
    EXPECT_TRUE(opened) << "nothing was opened; the alert "
                        << (ShownWindowByRole("ReadmeDialog").empty()
                                ? "did not show"
                                : "that it is missing showed");
    if (opened) {
        const std::vector<std::string> launched = Recorded();
        ASSERT_EQ(launched.size(), 3u) << ReadFile(Record());
        EXPECT_EQ(launched[1], "--text");
        std::error_code error;
        EXPECT_TRUE(fs::equivalent(launched[2], Root() / "usr/share/tarvik/readme", error))
            << launched[2];
        EXPECT_TRUE(ShownWindowByRole("ReadmeDialog").empty());
        ASSERT_NO_FATAL_FAILURE(Quit(mainWindow));
    }
}

TEST_F(PackagedProgramTest, TheFirstStartFindsTheSystemsListTypeAndRegistersNoCopyOfItsOwn)
{
    ASSERT_NO_FATAL_FAILURE(StartAsNobody());
    const std::string mainWindow = WaitForWindow(kMainTitle);
    ASSERT_FALSE(mainWindow.empty()) << "the main window did not show";
    // The start-up registration is over before the program takes the quit.
    ASSERT_NO_FATAL_FAILURE(Quit(mainWindow));
    for (const fs::path& place :
         {DataHome() / "mime", DataHome() / "icons", ConfigHome() / "mimeapps.list"})
        EXPECT_FALSE(fs::exists(place)) << place << " was written";
}

} // namespace
