#include <gtest/gtest.h>

#include <future>

#include "app/MainWindow.h"
#include "kits/app/AppDefs.h"
#include "kits/app/Message.h"
#include "kits/storage/Entry.h"
#include "kits/storage/Node.h"
#include "kits/storage/NodeInfo.h"
#include "kits/support/TypeConstants.h"
#include "tests/harness/Harness.h"
#include "tests/harness/TFAppTestAccess.h"
#include "tests/system/SystemFixture.h"

namespace
{

using namespace std::chrono_literals;

// Audio files by their first bytes alone, without a NUL (which would make them binary
// files whatever they begin with); their lines would give rows if they were read as lists.
const std::string kWav = "RIFF....WAVEfmt \n0;/inside/the/wav\n";
const std::string kAiff = "FORM....AIFFCOMM\n0;/inside/the/aiff\n";
const std::string kAifc = "FORM....AIFCFVER\n0;/inside/the/aifc\n";
const std::string kFlac = "fLaC\n0;/inside/the/flac\n";
const std::string kOgg = "OggS\n0;/inside/the/ogg\n";

class LaunchTest : public SystemTest
{
protected:
    BMessage RefsOf(const std::vector<std::string>& paths)
    {
        BMessage refs(B_REFS_RECEIVED);
        for (const std::string& path : paths) {
            entry_ref ref;
            EXPECT_EQ(BEntry(path.c_str()).GetRef(&ref), B_OK);
            refs.AddRef("refs", &ref);
        }
        return refs;
    }
};

TEST_F(LaunchTest, NoDocumentOpensAnEmptyWindow)
{
    ASSERT_NO_FATAL_FAILURE(Launch());
    EXPECT_TRUE(TFAppTestAccess::LaunchRefsOf(*app).empty());
    EXPECT_TRUE(Rows().empty());
}

TEST_F(LaunchTest, EveryMessageOfTheLaunchCountsAndEmptyOnesChangeNothing)
{
    std::string first = MakeFile("first.tvk", kHeader + "0;/first\n");
    std::string song = MakeFile("song.wav", kWav);
    std::string second = MakeFile("second.tvk", kHeader + "0;/second\n0;/more\n");
    BApplication::SetLaunchArguments({});
    app = std::make_unique<TFApp>();
    // Queued before the loop starts, so they arrive while the application launches.
    BMessage firstRefs = RefsOf({first, song});
    BMessage noRefs(B_REFS_RECEIVED);
    BMessage secondRefs = RefsOf({second, song});
    ASSERT_EQ(app->PostMessage(&firstRefs), B_OK);
    ASSERT_EQ(app->PostMessage(&noRefs), B_OK);
    ASSERT_EQ(app->PostMessage(&secondRefs), B_OK);
    ASSERT_NO_FATAL_FAILURE(Launch({}, false));
    ASSERT_EQ(TFAppTestAccess::LaunchRefsOf(*app).size(), 4u);
    EXPECT_EQ(TFAppTestAccess::LaunchRefsOf(*app)[0].name, "first.tvk");
    EXPECT_EQ(TFAppTestAccess::LaunchRefsOf(*app)[2].name, "second.tvk");
    // The second list replaces what came before it, as "List" > "Open..." does.
    EXPECT_EQ(Rows(), (std::vector<std::string>{"/second", "/more", song}));
}

// The documents of a launch, each made in the test's folder, and the rows the main
// window shows once it is up.
struct Document {
    const char* name;
    std::string bytes;
    bool typed = false;   // carries the list type
    bool missing = false; // named but never made
};

struct LaunchCase {
    const char* name;
    std::vector<Document> documents;
    bool dontClearOnOpen;
    // "@name" stands for the path of the document of that name.
    std::vector<std::string> rows;
    const char* alert = nullptr; // the alert the launch shows first, answered with "OK"
};

std::ostream& operator<<(std::ostream& out, const LaunchCase& c)
{
    return out << c.name;
}

const LaunchCase kLaunchCases[] = {
    {"Wav", {{"song.wav", kWav}}, false, {"@song.wav"}},
    {"TwoWavs", {{"a.wav", kWav}, {"b.wav", kWav}}, false, {"@a.wav", "@b.wav"}},
    {"EveryAudioKind",
     {{"a.aiff", kAiff}, {"b.aifc", kAifc}, {"c.flac", kFlac}, {"d.ogg", kOgg}},
     false,
     {"@a.aiff", "@b.aifc", "@c.flac", "@d.ogg"}},
    {"TvkWithoutItsTypeThenAWav",
     {{"copied.tvk", kHeader + "0;/from/the/copy\n"}, {"song.wav", kWav}},
     false,
     {"/from/the/copy", "@song.wav"}},
    {"HeaderlessTextListThenAWav",
     {{"hand written", "0;/hand/one\n0;/hand/two\n"}, {"song.wav", kWav}},
     false,
     {"/hand/one", "/hand/two", "@song.wav"}},
    {"FileWithANul",
     {{"data.bin", std::string("0;/not/a/row\n\0\n", 15)}, {"song.wav", kWav}},
     false,
     {"@data.bin", "@song.wav"}},
    // Near misses of the audio signatures are text, read as lists.
    {"NearMissesAreReadAsLists",
     {{"song.wav", kWav},
      {"movie", "RIFF....AVI \n0;/near/riff\n"},
      {"fla", "fLa\n0;/near/flac\n"}},
     true,
     {"@song.wav", "/near/riff", "/near/flac"}},
    {"WavThenListKeepsTheOrder",
     {{"song.wav", kWav}, {"list.tvk", kHeader + "0;/from/list\n", true}},
     true,
     {"@song.wav", "/from/list"}},
    // The first list keeps the files given before it, whatever the setting.
    {"WavThenTheFirstListKeepsTheWav",
     {{"song.wav", kWav}, {"list.tvk", kHeader + "0;/from/list\n", true}},
     false,
     {"@song.wav", "/from/list"}},
    {"ListThenWav",
     {{"list.tvk", kHeader + "0;/from/list\n", true}, {"song.wav", kWav}},
     false,
     {"/from/list", "@song.wav"}},
    {"TwoListsClearing",
     {{"one.tvk", kHeader + "0;/one\n", true}, {"two.tvk", kHeader + "0;/two\n", true}},
     false,
     {"/two"}},
    {"TwoListsKeeping",
     {{"one.tvk", kHeader + "0;/one\n", true}, {"two.tvk", kHeader + "0;/two\n", true}},
     true,
     {"/one", "/two"}},
    {"MissingFileThenAWav",
     {{"gone.wav", "", false, true}, {"song.wav", kWav}},
     false,
     {"@song.wav"},
     "OpenOpenError"},
};

class LaunchDocumentsTest : public SystemTest, public ::testing::WithParamInterface<LaunchCase>
{
};

TEST_P(LaunchDocumentsTest, EachDocumentIsHandledAsWhatItIs)
{
    const LaunchCase& c = GetParam();
    std::vector<std::string> paths;
    for (const Document& document : c.documents) {
        if (document.missing) {
            paths.push_back(Path(document.name));
            continue;
        }
        paths.push_back(MakeFile(document.name, document.bytes));
        if (document.typed) {
            BNode node(paths.back().c_str());
            ASSERT_EQ(BNodeInfo(&node).SetType("text/x-TarvikOggVorbisFronted-list"), B_OK);
        }
    }
    {
        const uint8 on = c.dontClearOnOpen ? 1 : 0;
        BNode program(executable.c_str());
        ASSERT_EQ(program.WriteAttr("dont_clear_on_open", B_BOOL_TYPE, 0, &on, 1), 1);
    }
    // The application is made before anyone beside the test looks for its windows.
    BApplication::SetLaunchArguments(paths);
    app = std::make_unique<TFApp>();
    std::future<bool> answer;
    if (c.alert != nullptr) {
        // The alert holds the main window back until it is answered.
        const char* alert = c.alert;
        answer =
            std::async(std::launch::async, [alert] { return harness::AnswerAlert(alert, "OK"); });
    }
    ASSERT_NO_FATAL_FAILURE(Launch({}, false));
    if (answer.valid()) {
        EXPECT_TRUE(answer.get()) << "no " << c.alert;
    }

    std::vector<std::string> expected;
    for (const std::string& row : c.rows)
        expected.push_back(row[0] == '@' ? Path(row.substr(1)) : row);
    EXPECT_EQ(Rows(), expected);
    EXPECT_EQ(harness::IsEnabled(harness::FindView(window, "EncodeButton")), !expected.empty());
}

INSTANTIATE_TEST_SUITE_P(Documents, LaunchDocumentsTest, ::testing::ValuesIn(kLaunchCases),
                         [](const ::testing::TestParamInfo<LaunchCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
