// The settings daemon's property read as the display's scale needs it: the two integer
// settings found among others in either byte order, and damaged data of every kind
// giving nothing, never a read past its end.
#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kits/server/XSettings.h"

namespace
{

// Writes a _XSETTINGS_SETTINGS property as a daemon does; the raw fields let a test
// write settings that lie about their lengths.
class SettingsWriter
{
public:
    SettingsWriter(bool mostSignificantFirst, uint8 byteOrder)
        : fMostSignificantFirst(mostSignificantFirst)
    {
        fBytes.push_back(byteOrder);
        fBytes.insert(fBytes.end(), 3, 0);
        Card32(7); // serial
        Card32(0); // the count, written by Bytes()
    }
    // In the X protocol's byte order bytes.
    explicit SettingsWriter(bool mostSignificantFirst = false)
        : SettingsWriter(mostSignificantFirst, mostSignificantFirst ? 'B' : 'l')
    {
    }

    SettingsWriter& Integer(const std::string& name, int32 value)
    {
        Header(0, name);
        Card32(uint32(value));
        return *this;
    }
    SettingsWriter& String(const std::string& name, const std::string& value)
    {
        Header(1, name);
        Card32(uint32(value.size()));
        Padded(value);
        return *this;
    }
    SettingsWriter& Color(const std::string& name)
    {
        Header(2, name);
        for (uint16 channel : {0x1234, 0, 0xffff, 0xffff})
            Unsigned(channel, 2);
        return *this;
    }
    // A setting of a type the format does not have, with an integer's body.
    SettingsWriter& Unknown(const std::string& name)
    {
        Header(3, name);
        Card32(0);
        return *this;
    }
    // Says there are this many settings, whatever was written.
    SettingsWriter& Count(uint32 count)
    {
        fCount = count;
        return *this;
    }

    // A setting's fields up to its body, the name as long as it says.
    SettingsWriter& Header(uint8 type, const std::string& name)
    {
        fCount++;
        fBytes.push_back(type);
        fBytes.push_back(0);
        Card16(uint16(name.size()));
        Padded(name);
        Card32(3); // last-change serial
        return *this;
    }
    SettingsWriter& Card16(uint16 value) { return Unsigned(value, 2); }
    SettingsWriter& Card32(uint32 value) { return Unsigned(value, 4); }
    SettingsWriter& Raw(const std::string& text)
    {
        fBytes.insert(fBytes.end(), text.begin(), text.end());
        return *this;
    }

    std::vector<uint8> Bytes() const
    {
        std::vector<uint8> bytes = fBytes;
        for (size_t i = 0; i < 4; i++)
            bytes[8 + i] = uint8(fCount >> (fMostSignificantFirst ? 8 * (3 - i) : 8 * i));
        return bytes;
    }

private:
    SettingsWriter& Padded(const std::string& text)
    {
        Raw(text);
        fBytes.insert(fBytes.end(), (4 - text.size() % 4) % 4, 0);
        return *this;
    }
    SettingsWriter& Unsigned(uint32 value, size_t size)
    {
        for (size_t i = 0; i < size; i++)
            fBytes.push_back(uint8(value >> (fMostSignificantFirst ? 8 * (size - 1 - i) : 8 * i)));
        return *this;
    }

    bool fMostSignificantFirst;
    std::vector<uint8> fBytes;
    uint32 fCount = 0;
};

// Parses a copy of exactly these bytes on the heap, so that a read past their end is one
// the address sanitizer sees.
std::optional<XSettingsValues> Parse(const std::vector<uint8>& bytes)
{
    const auto copy = std::make_unique<uint8[]>(std::max<size_t>(bytes.size(), 1));
    std::copy(bytes.begin(), bytes.end(), copy.get());
    return ParseXSettings(copy.get(), bytes.size());
}

std::vector<uint8> WithoutLast(std::vector<uint8> bytes, size_t count)
{
    // Erased rather than resized: shrinking only, which the compiler can see.
    bytes.erase(bytes.end() - std::ptrdiff_t(std::min(count, bytes.size())), bytes.end());
    return bytes;
}

// What a desktop at twice the size publishes: a theme name, a colour and another integer
// before the two settings, names of lengths that need padding.
SettingsWriter DesktopAtTwice(SettingsWriter writer)
{
    writer.String("Net/ThemeName", "Adwaita-dark")
        .String("Gtk/FontName", "Cantarell 11")
        .Color("Gtk/ColorScheme/bg")
        .Integer("Xft/Antialias", 1)
        .Integer("Gdk/WindowScalingFactor", 2)
        .String("Xft/RGBA", "rgb")
        .Integer("Xft/DPI", 196608);
    return writer;
}

TEST(XSettings, FindsTheScaleSettingsAmongOthersInEitherByteOrder)
{
    struct Case {
        const char* what;
        SettingsWriter writer;
    };
    const Case cases[] = {
        {"least significant first, 'l'", SettingsWriter(false)},
        {"most significant first, 'B'", SettingsWriter(true)},
        {"Xlib's LSBFirst", SettingsWriter(false, 0)},
        {"Xlib's MSBFirst", SettingsWriter(true, 1)},
    };
    for (const Case& c : cases) {
        const std::optional<XSettingsValues> values = Parse(DesktopAtTwice(c.writer).Bytes());
        ASSERT_TRUE(values) << c.what;
        EXPECT_EQ(values->windowScalingFactor, 2) << c.what;
        EXPECT_EQ(values->dpi, 196608) << c.what;
    }
}

TEST(XSettings, TakesOnlyTheIntegersOfExactlyTheseNamesTheLastOneCounting)
{
    struct Case {
        const char* what;
        SettingsWriter writer;
        std::optional<int32> windowScalingFactor;
        std::optional<int32> dpi;
    };
    const Case cases[] = {
        {"no settings", SettingsWriter(), std::nullopt, std::nullopt},
        {"only others",
         SettingsWriter().String("Net/ThemeName", "Adwaita").Integer("Xft/Hinting", 1),
         std::nullopt, std::nullopt},
        {"the DPI alone", SettingsWriter(true).Integer("Xft/DPI", 147456), std::nullopt, 147456},
        {"given twice", SettingsWriter().Integer("Xft/DPI", 98304).Integer("Xft/DPI", 122880),
         std::nullopt, 122880},
        {"names that only begin or end alike",
         SettingsWriter()
             .Integer("Xft/DPIx", 1)
             .Integer("Gdk/WindowScalingFactorX", 3)
             .Integer("Xft/DP", 5)
             .Integer("xft/dpi", 7),
         std::nullopt, std::nullopt},
        {"a string or colour of the name",
         SettingsWriter().String("Xft/DPI", "196608").Color("Gdk/WindowScalingFactor"),
         std::nullopt, std::nullopt},
        {"signed values", SettingsWriter(true).Integer("Xft/DPI", -1), std::nullopt, -1},
        {"an empty name and value",
         SettingsWriter().String("", "").Integer("Gdk/WindowScalingFactor", 3), 3, std::nullopt},
        {"bytes after the last setting",
         SettingsWriter().Integer("Gdk/WindowScalingFactor", 2).Raw("\x03garbage"), 2,
         std::nullopt},
    };
    for (const Case& c : cases) {
        const std::optional<XSettingsValues> values = Parse(c.writer.Bytes());
        ASSERT_TRUE(values) << c.what;
        EXPECT_EQ(values->windowScalingFactor, c.windowScalingFactor) << c.what;
        EXPECT_EQ(values->dpi, c.dpi) << c.what;
    }
}

TEST(XSettings, DataDamagedAnywhereGivesNothing)
{
    // The wanted settings come first, so that none of these is passed by reading only as
    // far as them.
    const auto wantedFirst = [](bool mostSignificantFirst = false) {
        SettingsWriter writer(mostSignificantFirst);
        writer.Integer("Gdk/WindowScalingFactor", 2).Integer("Xft/DPI", 196608);
        return writer;
    };
    struct Case {
        const char* what;
        std::vector<uint8> bytes;
    };
    const Case cases[] = {
        {"no bytes", {}},
        {"a byte order of neither kind", SettingsWriter(false, 'x').Bytes()},
        {"more settings counted than written", wantedFirst().Count(3).Bytes()},
        {"the largest count", wantedFirst(true).Count(0xffffffff).Bytes()},
        {"a name longer than the data",
         wantedFirst().Count(3).Card16(0).Card16(0xffff).Raw("Xft/DPI").Card32(3).Bytes()},
        {"a string longer than the data",
         wantedFirst().Header(1, "Net/ThemeName").Card32(64).Raw("Adwaita\0").Bytes()},
        {"a string whose padded length passes 32 bits",
         wantedFirst(true).Header(1, "Net/ThemeName").Card32(0xfffffffe).Raw("Adwa").Bytes()},
        {"a string without its padding",
         wantedFirst().Header(1, "Net/ThemeName").Card32(5).Raw("Adwai").Bytes()},
        {"a colour cut short", wantedFirst().Header(2, "Gtk/Color").Card32(0).Bytes()},
        {"an integer cut short", wantedFirst().Header(0, "Xft/Hinting").Card16(1).Bytes()},
        {"a setting cut in its serial",
         WithoutLast(wantedFirst().Integer("Xft/RGBA", 0).Bytes(), 6)},
        {"a setting of an unknown type", wantedFirst().Unknown("Gtk/Future").Bytes()},
    };
    for (const Case& c : cases)
        EXPECT_FALSE(Parse(c.bytes)) << c.what;

    // Cut anywhere, a whole property says less than it counts.
    for (bool mostSignificantFirst : {false, true}) {
        const std::vector<uint8> whole =
            DesktopAtTwice(SettingsWriter(mostSignificantFirst)).Bytes();
        ASSERT_TRUE(Parse(whole));
        for (size_t length = 0; length < whole.size(); length++) {
            const std::vector<uint8> cut(whole.begin(), whole.begin() + length);
            EXPECT_FALSE(Parse(cut)) << "cut to " << length << " of " << whole.size() << " bytes";
        }
    }
}

} // namespace
