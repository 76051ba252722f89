/*
 * Turns settings read as text or integers into one window scale factor. ReadScaleSources gathers
 * them from the environment and the X display, and ChooseDisplayScale works only on what it is
 * handed, so its ranking can be run without a display. Text goes through Number, which gives
 * nothing for an unusable value, and the choice then falls to the next source. DetectDisplayScale
 * joins the two steps.
 */
#include "kits/server/DisplayScale.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "kits/server/XScaleProperties.h"

namespace
{

// A positive finite number, the whole text read; nothing otherwise.
std::optional<float> Number(const std::string& text)
{
    const char* start = text.c_str();
    char* end = nullptr;
    const float value = std::strtof(start, &end);
    if (end == start)
        return std::nullopt;
    while (*end == ' ' || *end == '\t')
        end++;
    // strtof also accepts "inf" and "nan" and stops quietly at trailing text, so "2x" has to be
    // turned away here.
    if (*end != '\0' || !std::isfinite(value) || value <= 0)
        return std::nullopt;
    return value;
}

// Xft.dpi's value in resource text such as "Xft.dpi:\t192\nXft.antialias:\t1\n".
std::optional<float> XftDpi(const std::string& resources)
{
    size_t lineStart = 0;
    while (lineStart < resources.size()) {
        size_t lineEnd = resources.find('\n', lineStart);
        if (lineEnd == std::string::npos)
            lineEnd = resources.size();
        const std::string line = resources.substr(lineStart, lineEnd - lineStart);
        lineStart = lineEnd + 1;
        const size_t colon = line.find(':');
        if (colon == std::string::npos)
            continue;
        std::string name = line.substr(0, colon);
        while (!name.empty() && (name.back() == ' ' || name.back() == '\t'))
            name.pop_back();
        // "*dpi" and "*.dpi" name it for every program, as Xft reads it.
        if (name != "Xft.dpi" && name != "Xft*dpi" && name != "*dpi" && name != "*.dpi")
            continue;
        std::string value = line.substr(colon + 1);
        // With nothing but blanks, find_first_not_of gives npos and the erase empties the string,
        // which Number refuses; the search then goes on to later lines.
        value.erase(0, value.find_first_not_of(" \t"));
        if (std::optional<float> dpi = Number(value))
            return dpi;
    }
    return std::nullopt;
}

float Rounded(float scale)
{
    // 120 dpi gives 1.25 and stays; 1.3 becomes 5.2 quarters, rounds to 5 and gives 1.25; 0.5 is
    // raised to 1.
    return std::clamp(std::round(scale * 4) / 4, 1.0f, 4.0f);
}

} // namespace

float ChooseDisplayScale(const ScaleSources& sources)
{
    if (sources.override) {
        if (std::optional<float> scale = Number(*sources.override))
            return Rounded(*scale);
    }
    std::optional<float> xsettings;
    if (sources.xsettingsWindowScaling && *sources.xsettingsWindowScaling > 0)
        xsettings = float(*sources.xsettingsWindowScaling);
    // Factor 1 with a DPI of 147456 is 144 dpi, or 1.5, which beats the 1.
    if (sources.xsettingsDpi && *sources.xsettingsDpi > 0)
        xsettings = std::max(xsettings.value_or(0), float(*sources.xsettingsDpi) / 1024 / 96);
    // Even a plain 1 from here ends the search, so the resource text and GDK_SCALE are not
    // consulted.
    if (xsettings)
        return Rounded(*xsettings);
    if (sources.resourceManager) {
        if (std::optional<float> dpi = XftDpi(*sources.resourceManager))
            return Rounded(*dpi / 96);
    }
    if (sources.gdkScale) {
        if (std::optional<float> scale = Number(*sources.gdkScale))
            return Rounded(*scale);
    }
    return 1;
}

ScaleSources ReadScaleSources()
{
    ScaleSources sources;
    if (const char* value = getenv("TARVIK_SCALE"))
        sources.override = value;
    if (const char* value = getenv("GDK_SCALE"))
        sources.gdkScale = value;
    XScaleProperties properties = ReadXScaleProperties();
    if (properties.xsettings) {
        sources.xsettingsWindowScaling = properties.xsettings->windowScalingFactor;
        sources.xsettingsDpi = properties.xsettings->dpi;
    }
    sources.resourceManager = std::move(properties.resourceManager);
    return sources;
}

float DetectDisplayScale()
{
    // The override decides alone: the display need not be asked.
    if (const char* value = getenv("TARVIK_SCALE")) {
        // The same test as in ChooseDisplayScale, so an unusable override falls through to the
        // full read.
        if (Number(value)) {
            ScaleSources sources;
            sources.override = value;
            return ChooseDisplayScale(sources);
        }
    }
    return ChooseDisplayScale(ReadScaleSources());
}
