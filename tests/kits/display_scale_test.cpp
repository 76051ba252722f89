// The one scale factor chosen from the desktop's sources: their order, the usual desktop
// settings, rounding and limits, and values that are passed over for the next source.
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

#include "kits/server/DisplayScale.h"

namespace
{

struct Case {
    std::string what;
    ScaleSources sources;
    float scale;
};

// The scales are compared exactly, without a tolerance. That works because the expected results
// are whole quarters, which a float holds without error.
void ExpectScales(const std::vector<Case>& cases)
{
    for (const Case& c : cases)
        EXPECT_EQ(ChooseDisplayScale(c.sources), c.scale) << c.what;
}

// This helper and the three below fill in one source and leave the others unset, so a result can
// come only from that source or from the default of 1.
ScaleSources Override(const std::string& value)
{
    ScaleSources sources;
    sources.override = value;
    return sources;
}

// The DPI is given in 1024ths, so 96 dpi is passed as 98304. A nullopt means that the desktop does
// not provide that setting.
ScaleSources XSettings(std::optional<int> windowScaling, std::optional<int> dpi)
{
    ScaleSources sources;
    sources.xsettingsWindowScaling = windowScaling;
    sources.xsettingsDpi = dpi;
    return sources;
}

ScaleSources Resources(const std::string& text)
{
    ScaleSources sources;
    sources.resourceManager = text;
    return sources;
}

ScaleSources GdkScale(const std::string& value)
{
    ScaleSources sources;
    sources.gdkScale = value;
    return sources;
}

// Every source with a value of its own: the override 3, XSETTINGS 2.5 (by its DPI),
// resources 1.5, GDK_SCALE 1.25.
ScaleSources AllSources()
{
    ScaleSources sources;
    sources.override = "3";
    sources.xsettingsWindowScaling = 1;
    // Dividing by the usual 96 dpi gives 240 / 96 = 2.5. This is above the factor of 1 on the line
    // before and is therefore the one that counts.
    sources.xsettingsDpi = 240 * 1024;
    sources.resourceManager = "Xft.dpi:\t144\n";
    sources.gdkScale = "1.25";
    return sources;
}

TEST(DisplayScale, EachSourceWinsOverTheOnesAfterIt)
{
    // Each copy drops one more source than the copy before it, so the expected scale moves on to
    // the next in line. The sources have different values, which shows which one was used.
    ScaleSources withoutOverride = AllSources();
    withoutOverride.override.reset();
    ScaleSources withoutXSettings = withoutOverride;
    withoutXSettings.xsettingsWindowScaling.reset();
    withoutXSettings.xsettingsDpi.reset();
    ScaleSources withoutResources = withoutXSettings;
    withoutResources.resourceManager.reset();
    ScaleSources none = withoutResources;
    none.gdkScale.reset();
    // These two start again from the set that still has XSETTINGS and remove one half of it. The
    // factor alone gives 1 although the resources say 1.5: a factor of 1 is an answer, not a
    // missing value.
    ScaleSources factorOnly = withoutOverride;
    factorOnly.xsettingsDpi.reset();
    ScaleSources dpiOnly = withoutOverride;
    dpiOnly.xsettingsWindowScaling.reset();
    ExpectScales({
        {"all of them: the override", AllSources(), 3},
        {"then XSETTINGS", withoutOverride, 2.5},
        {"XSETTINGS by its factor alone", factorOnly, 1},
        {"XSETTINGS by its DPI alone", dpiOnly, 2.5},
        {"then RESOURCE_MANAGER", withoutXSettings, 1.5},
        {"then GDK_SCALE", withoutResources, 1.25},
        {"none: 1", none, 1},
    });
}

TEST(DisplayScale, ReadsTheDesktopsUsualSettings)
{
    // A DPI becomes a scale by division by 96, so 120 gives 1.25. Where factor and DPI are both
    // set, the larger scale counts: 196608 is 192 * 1024 and agrees with the factor of 2, while a
    // factor of 2 beats 96 dpi.
    ExpectScales({
        {"96 dpi", Resources("Xft.dpi: 96\n"), 1},
        {"120 dpi", Resources("Xft.dpi: 120\n"), 1.25},
        {"144 dpi", Resources("Xft.dpi: 144\n"), 1.5},
        {"192 dpi", Resources("Xft.dpi: 192\n"), 2},
        {"XSETTINGS at 96 dpi", XSettings(std::nullopt, 96 * 1024), 1},
        {"XSETTINGS at 120 dpi", XSettings(std::nullopt, 120 * 1024), 1.25},
        {"XSETTINGS at 144 dpi", XSettings(std::nullopt, 144 * 1024), 1.5},
        {"XSETTINGS at 192 dpi", XSettings(std::nullopt, 192 * 1024), 2},
        {"a desktop at 2x: factor 2, 192 dpi", XSettings(2, 196608), 2},
        {"a fractional desktop: factor 1, 144 dpi", XSettings(1, 147456), 1.5},
        {"a factor larger than the DPI", XSettings(2, 96 * 1024), 2},
    });
}

TEST(DisplayScale, RoundsToQuartersWithinOneToFour)
{
    // Rounding goes to the nearest quarter: 1.3 is 5.2 quarters and becomes 5, or 1.25; 1.4 is 5.6
    // and becomes 6, or 1.5. The result is kept between 1 and 4, so 960 dpi, ten times 96, gives
    // 4.
    ExpectScales({
        {"1.3 down to 1.25", Override("1.3"), 1.25},
        {"1.4 up to 1.5", Override("1.4"), 1.5},
        {"1.1 down to 1", Override("1.1"), 1},
        {"1.75 as it is", Override("1.75"), 1.75},
        {"a DPI of 1.3 times", Resources("Xft.dpi: 124.8\n"), 1.25},
        {"GDK_SCALE 1.4", GdkScale("1.4"), 1.5},
        {"0.5 up to 1", Override("0.5"), 1},
        {"7 down to 4", Override("7"), 4},
        {"48 dpi up to 1", Resources("Xft.dpi: 48\n"), 1},
        {"a factor of 7 down to 4", XSettings(7, std::nullopt), 4},
        {"960 dpi down to 4", XSettings(std::nullopt, 960 * 1024), 4},
    });
}

TEST(DisplayScale, PassesOverValuesThatAreNotPositiveNumbers)
{
    std::vector<Case> cases;
    // Each bad text is tried in three sources. "2x" shows that the whole value must be a number:
    // its leading 2 is not used.
    for (const char* bad : {"abc", "", "-2", "0", "inf", "nan", "2x", " x"}) {
        ScaleSources sources;
        sources.override = bad;
        // The fallback differs from 1, so the result tells a value that was passed over from one
        // that made the search end at the default.
        sources.gdkScale = "2";
        const std::string quoted = std::string("\"") + bad + "\"";
        cases.push_back({"an override of " + quoted + " gives way to GDK_SCALE", sources, 2});
        // Assigning a new set of sources also removes the bad override from above, so this case
        // tests the resources alone.
        sources = Resources(std::string("Xft.dpi: ") + bad + "\n");
        sources.gdkScale = "1.5";
        cases.push_back({"a DPI of " + quoted + " gives way to GDK_SCALE", sources, 1.5});
        cases.push_back({"a GDK_SCALE of " + quoted + " gives 1", GdkScale(bad), 1});
    }
    ScaleSources badXSettings = XSettings(0, -96 * 1024);
    badXSettings.resourceManager = "Xft.dpi: 192\n";
    cases.push_back({"XSETTINGS of 0 and less gives way to resources", badXSettings, 2});
    ExpectScales(cases);
}

TEST(DisplayScale, FindsXftDpiAmongOtherResources)
{
    // The lines that must not match carry 192, so taking one of them by mistake would give 2
    // instead of 1. Where several lines are valid the first counts: "high" is skipped and 144 is
    // used, not the 192 after it.
    ExpectScales({
        {"among others",
         Resources("*customization:\t-color\nXft.antialias:\t1\nXft.dpi:\t192\nXft.hinting:\t1\n"),
         2},
        {"spaces and tabs around the name and value", Resources("Xft.dpi \t:  \t 144 \t\n"), 1.5},
        {"the last line without its end", Resources("Xft.hinting: 1\nXft.dpi: 120"), 1.25},
        {"the first valid one, a bad one passed over",
         Resources("Xft.dpi: high\nXft.dpi: 144\nXft.dpi: 192\n"), 1.5},
        {"named for every program", Resources("*dpi: 192\n"), 2},
        {"other resources that end in dpi are not it",
         Resources("Xcursor.dpi: 192\nXft.dpiX: 192\nXft.dpi.extra: 192\n"), 1},
        {"no Xft.dpi", Resources("Xft.antialias: 1\nXcursor.size: 48\n"), 1},
        {"a line without a colon", Resources("Xft.dpi 192\n"), 1},
    });
}

} // namespace
