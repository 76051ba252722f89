#include <gtest/gtest.h>

#include "app/AppDefs.h"
#include "app/Message.h"
#include "storage/Entry.h"
#include "system/SystemFixture.h"

namespace
{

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
    EXPECT_FALSE(app->HasLaunchRef());
    EXPECT_TRUE(Rows().empty());
}

TEST_F(LaunchTest, FirstDocumentIsReadAsAListEvenWhenItIsAudio)
{
    std::string audio = MakeFile("song.wav", "RIFF....WAVE\n0;/inside/the/audio\n");
    std::string list = MakeFile("list.tvk", kHeader + "0;/a\n");
    ASSERT_NO_FATAL_FAILURE(Launch({audio, list}));
    ASSERT_TRUE(app->HasLaunchRef());
    EXPECT_EQ(app->LaunchRef().name, "song.wav");
    // Whatever the list reader makes of the audio file's lines; the list is not added.
    EXPECT_EQ(Rows(), std::vector<std::string>{"/inside/the/audio"});
}

TEST_F(LaunchTest, LaterMessagesReplaceTheLaunchReferenceAndEmptyOnesChangeNothing)
{
    std::string first = MakeFile("first.tvk", kHeader + "0;/first\n");
    std::string second = MakeFile("second.tvk", kHeader + "0;/second\n0;/more\n");
    BApplication::SetLaunchArguments({});
    app = std::make_unique<TFApp>();
    // Queued before the loop starts, so they arrive while the application launches.
    BMessage firstRefs = RefsOf({first});
    BMessage secondRefs = RefsOf({second, first});
    BMessage noRefs(B_REFS_RECEIVED);
    ASSERT_EQ(app->PostMessage(&firstRefs), B_OK);
    ASSERT_EQ(app->PostMessage(&secondRefs), B_OK);
    ASSERT_EQ(app->PostMessage(&noRefs), B_OK);
    ASSERT_NO_FATAL_FAILURE(Launch({}, false));
    EXPECT_EQ(app->LaunchRef().name, "second.tvk");
    EXPECT_EQ(Rows(), (std::vector<std::string>{"/second", "/more"}));
}

} // namespace
