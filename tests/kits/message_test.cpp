/*
 * Exercises BMessage's byte form and its typed lookups. SampleMessage builds one message with a
 * field for each of several value types, and three tests start from it: one flattens and reads it
 * back, one asks for what is not there, one damages the bytes. The last test builds its own
 * message through AddData, which takes raw bytes with a type code and so can hold values that the
 * typed Add methods would not produce.
 */
#include <gtest/gtest.h>

#include <string>

#include "kits/app/Message.h"
#include "kits/support/Point.h"
#include "kits/support/Rect.h"

namespace
{

BMessage SampleMessage()
{
    BMessage inner('INNR');
    inner.AddString("text", "inside");

    BMessage message('TEST');
    // A second value under the same name makes an array of two, so the tests can ask for index 0
    // and 1 and get B_BAD_INDEX for 2. The order the values were added in must hold.
    message.AddString("name", "first");
    message.AddString("name", "second; with blanks");
    message.AddInt32("count", -7);
    message.AddInt32("count", 2147483647);
    message.AddBool("flag", true);
    message.AddBool("off", false);
    // 1 << 40 is 1099511627776, beyond 32 bits, so a value cut to an int32 on the way would show.
    message.AddInt64("big", 1LL << 40);
    entry_ref ref(3, 77, "song.wav");
    ref.directoryPath = "/music";
    message.AddRef("refs", &ref);
    message.AddMessage("nested", &inner);
    message.AddPoint("where", BPoint(1.5f, -2));
    message.AddRect("frame", BRect(1, 2, 3, 4));
    return message;
}

TEST(Message, FlattenedMessageKeepsEveryField)
{
    BMessage original = SampleMessage();
    std::vector<uint8> bytes = original.Flatten();
    ASSERT_EQ(ssize_t(bytes.size()), original.FlattenedSize());

    BMessage copy;
    ASSERT_EQ(copy.Unflatten(reinterpret_cast<const char*>(bytes.data()), ssize_t(bytes.size())),
              B_OK);
    EXPECT_EQ(copy.what, uint32('TEST'));
    EXPECT_EQ(copy.CountNames(), original.CountNames());

    std::string name;
    ASSERT_EQ(copy.FindString("name", 0, &name), B_OK);
    EXPECT_EQ(name, "first");
    ASSERT_EQ(copy.FindString("name", 1, &name), B_OK);
    EXPECT_EQ(name, "second; with blanks");
    int32 count = 0;
    ASSERT_EQ(copy.FindInt32("count", 0, &count), B_OK);
    EXPECT_EQ(count, -7);
    ASSERT_EQ(copy.FindInt32("count", 1, &count), B_OK);
    EXPECT_EQ(count, 2147483647);
    // The defaults are the opposite of the stored values: a field lost on the way would give false
    // for "flag" and true for "off", and fail here.
    EXPECT_TRUE(copy.GetBool("flag", false));
    EXPECT_FALSE(copy.GetBool("off", true));
    int64 big = 0;
    ASSERT_EQ(copy.FindInt64("big", &big), B_OK);
    EXPECT_EQ(big, 1LL << 40);

    entry_ref ref;
    ASSERT_EQ(copy.FindRef("refs", &ref), B_OK);
    // The right side has no directory path, so equality has to hold without it; that is why the
    // path gets its own check on the next line.
    EXPECT_EQ(ref, entry_ref(3, 77, "song.wav"));
    EXPECT_EQ(ref.directoryPath, "/music");

    BMessage inner;
    ASSERT_EQ(copy.FindMessage("nested", &inner), B_OK);
    EXPECT_EQ(inner.what, uint32('INNR'));
    EXPECT_STREQ(inner.GetString("text", ""), "inside");

    BPoint where;
    ASSERT_EQ(copy.FindPoint("where", &where), B_OK);
    EXPECT_EQ(where, BPoint(1.5f, -2));
    BRect frame;
    ASSERT_EQ(copy.FindRect("frame", &frame), B_OK);
    EXPECT_EQ(frame, BRect(1, 2, 3, 4));

    // The byte form is stable: flattening the copy gives the same bytes.
    EXPECT_EQ(copy.Flatten(), bytes);
}

TEST(Message, FindReportsMissingWrongTypeAndIndex)
{
    BMessage message = SampleMessage();
    const char* text;
    int32 value;
    entry_ref ref;
    EXPECT_EQ(message.FindString("absent", &text), B_NAME_NOT_FOUND);
    EXPECT_EQ(message.FindInt32("name", &value), B_BAD_TYPE);
    EXPECT_EQ(message.FindString("name", 2, &text), B_BAD_INDEX);
    EXPECT_EQ(message.FindRef("refs", 1, &ref), B_BAD_INDEX);
    EXPECT_EQ(message.AddInt32("name", 1), B_BAD_TYPE);
    EXPECT_EQ(message.AddString("", "x"), B_BAD_VALUE);
    EXPECT_FALSE(message.HasData("refs", B_REF_TYPE, 1));
    EXPECT_TRUE(message.HasData("refs", B_REF_TYPE, 0));
}

TEST(Message, MalformedBytesAreRefusedAndLeaveTheMessageEmpty)
{
    std::vector<uint8> bytes = SampleMessage().Flatten();
    BMessage message('KEEP');
    // Every cut short form fails cleanly.
    for (size_t length = 0; length < bytes.size(); length++) {
        EXPECT_EQ(message.Unflatten(reinterpret_cast<const char*>(bytes.data()), ssize_t(length)),
                  B_BAD_DATA)
            << "length " << length;
        EXPECT_TRUE(message.IsEmpty());
    }

    struct Case {
        const char* what;
        size_t offset;
        // Written over the single byte at offset; the rest of the buffer stays valid, so the
        // refusal comes from that one field. The last offset adds up to 31, the final byte of the
        // four that start at 28.
        uint8 value;
    } cases[] = {
        {"bad magic", 0, 'X'},
        {"field count too large", 12, 0xFF},
        {"name length too large", 16, 0xFF},
        {"value count too large", 16 + 4 + 4 + 4 + 3, 0x7F},
    };
    for (const Case& c : cases) {
        std::vector<uint8> broken = bytes;
        broken[c.offset] = c.value;
        EXPECT_NE(
            message.Unflatten(reinterpret_cast<const char*>(broken.data()), ssize_t(broken.size())),
            B_OK)
            << c.what;
    }

    // One byte too many is refused like one too few: the length passed in has to match the message
    // exactly.
    std::vector<uint8> longer = bytes;
    longer.push_back(0);
    EXPECT_EQ(
        message.Unflatten(reinterpret_cast<const char*>(longer.data()), ssize_t(longer.size())),
        B_BAD_DATA);
}

TEST(Message, StringWithoutTerminatorFromOutsideIsRefused)
{
    BMessage message;
    // Length 3 leaves out the literal's terminating NUL. The add is not checked here; the refusal
    // is expected from the lookup, which would otherwise hand out a C string with no end.
    message.AddData("text", B_STRING_TYPE, "abc", 3);
    const char* text = nullptr;
    EXPECT_EQ(message.FindString("text", &text), B_BAD_DATA);
    message.AddData("flag", B_BOOL_TYPE, "\x01\x02", 2);
    bool flag;
    EXPECT_EQ(message.FindBool("flag", &flag), B_BAD_DATA);
}

} // namespace
