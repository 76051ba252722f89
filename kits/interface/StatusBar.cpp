/*
 * Keeps a clamped value and four strings and paints them as a text line over a sunken, partly
 * filled bar. The setters settle the new state first, compare it with the old one and call
 * Invalidate only on a difference; Draw then works everything out afresh from the fields, so no
 * measurement is stored. LeadingLine and TrailingLine serve both Draw and GetPreferredSize, so the
 * width asked for matches the text drawn.
 */
#include "kits/interface/StatusBar.h"

#include <algorithm>
#include <cmath>

#include "kits/interface/Accessible.h"

namespace
{

constexpr float kTextGap = 3;    // between the text line and the bar
constexpr float kSidesGap = 8;   // least room between the left and the right texts
constexpr float kFrameWidth = 2; // the sunken frame around the fill

std::string FromText(const char* text)
{
    return text != nullptr ? text : "";
}

// NaN fails every comparison, so it lands on 0 with the negatives.
float Clamped(float value, float max)
{
    if (!(value > 0))
        return 0;
    return std::min(value, max);
}

// The space goes in only between two non-empty parts, so a missing label or text leaves no stray
// blank at an end.
std::string Joined(const std::string& first, const std::string& second)
{
    if (first.empty() || second.empty())
        return first + second;
    return first + " " + second;
}

} // namespace

BStatusBar::BStatusBar(BRect frame, const char* name, const char* label, const char* trailingLabel)
    : BView(frame, name, B_FOLLOW_LEFT | B_FOLLOW_TOP, B_WILL_DRAW), fLabel(FromText(label)),
      fTrailingLabel(FromText(trailingLabel))
{
    SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
}

BStatusBar::~BStatusBar() = default;

void BStatusBar::SetTo(float value, const char* text, const char* trailingText)
{
    const float clamped = Clamped(value, fMaxValue);
    // Copied before a field changes, so the caller may pass Text() or TrailingText() back in.
    std::string newText = FromText(text);
    std::string newTrailing = FromText(trailingText);
    // The clamped value is compared: at 100 of 100, SetTo(150) with the same texts redraws
    // nothing.
    if (clamped == fValue && newText == fText && newTrailing == fTrailingText)
        return;
    fValue = clamped;
    fText = std::move(newText);
    fTrailingText = std::move(newTrailing);
    Invalidate();
}

void BStatusBar::Update(float delta, const char* text, const char* trailingText)
{
    // The sum starts from the clamped value: at 95 of 100, adding 10 gives 100, and taking 10 off
    // again gives 90. Texts left out are cleared, not kept.
    SetTo(fValue + delta, text, trailingText);
}

// The maximum and the bar's height and colour survive a reset.
void BStatusBar::Reset(const char* label, const char* trailingLabel)
{
    std::string newLabel = FromText(label);
    std::string newTrailing = FromText(trailingLabel);
    if (fValue == 0 && fText.empty() && fTrailingText.empty() && newLabel == fLabel &&
        newTrailing == fTrailingLabel)
        return;
    fValue = 0;
    fText.clear();
    fTrailingText.clear();
    fLabel = std::move(newLabel);
    fTrailingLabel = std::move(newTrailing);
    Invalidate();
}

void BStatusBar::SetMaxValue(float max)
{
    // Written as !(max > 0) so that NaN is refused too. DrawBar divides by fMaxValue, so it must
    // stay finite and above 0.
    if (!(max > 0) || !std::isfinite(max) || max == fMaxValue)
        return;
    fMaxValue = max;
    fValue = std::min(fValue, fMaxValue);
    Invalidate();
}

void BStatusBar::SetBarHeight(float height)
{
    if (!(height > 0) || !std::isfinite(height) || height == fBarHeight)
        return;
    fBarHeight = height;
    Invalidate();
}

void BStatusBar::SetBarColor(rgb_color color)
{
    if (color == fBarColor)
        return;
    fBarColor = color;
    Invalidate();
}

void BStatusBar::GetPreferredSize(float* width, float* height)
{
    BFont font;
    GetFont(&font);
    if (width != nullptr) {
        const std::string leading = LeadingLine();
        const std::string trailing = TrailingLine();
        float needed = 0;
        // With the ink that reaches past the outer ends, as BStringView measures.
        float left = 0, right = 0;
        // Only the outer overhangs count: the left one of the leading text and the right one of
        // the trailing text. Texts 60 and 30 wide without overhang need 60 + 30 + 8 = 98.
        if (!leading.empty()) {
            font.GetInkOverhang(leading.c_str(), int32(leading.size()), &left, &right);
            needed += left + font.StringWidth(leading.c_str());
        }
        if (!trailing.empty()) {
            font.GetInkOverhang(trailing.c_str(), int32(trailing.size()), &left, &right);
            needed += font.StringWidth(trailing.c_str()) + right;
        }
        if (!leading.empty() && !trailing.empty())
            needed += kSidesGap;
        *width = std::max(Frame().Width(), std::ceil(needed));
    }
    if (height != nullptr) {
        font_height metrics;
        font.GetHeight(&metrics);
        const float line = std::ceil(metrics.ascent + metrics.descent + metrics.leading);
        *height = line + kTextGap + std::ceil(fBarHeight);
    }
}

void BStatusBar::AttachedToWindow()
{
    // A transparent parent has no colour to lend, so the view keeps its own; Draw uses it as the
    // low colour behind the text.
    if (Parent() != nullptr && Parent()->ViewColor() != B_TRANSPARENT_COLOR)
        SetViewColor(Parent()->ViewColor());
}

void BStatusBar::Draw(BRect)
{
    const BRect bar = BarFrame();
    DrawBar(bar);

    const std::string leading = LeadingLine();
    const std::string trailing = TrailingLine();
    if (leading.empty() && trailing.empty())
        return;
    BFont font;
    GetFont(&font);
    font_height metrics;
    font.GetHeight(&metrics);
    // The line's box ends the gap above the bar; the baseline is centred in it as in a
    // BStringView of the preferred height.
    const float line = std::ceil(metrics.ascent + metrics.descent + metrics.leading);
    // At the preferred height, with a 15 pixel line and a 16 pixel bar, the bounds end at 34, the
    // bar starts at 19 and lineTop is 19 - 3 - 15 - 1 = 0.
    const float lineTop = bar.top - kTextGap - line - 1;
    const float y =
        std::floor(lineTop + (line + 1 - metrics.ascent - metrics.descent) / 2 + metrics.ascent);
    const BRect bounds = Bounds();
    SetHighColor(ui_color(B_PANEL_TEXT_COLOR));
    SetLowColor(ViewColor());
    float left = 0, right = 0;
    if (!leading.empty()) {
        font.GetInkOverhang(leading.c_str(), int32(leading.size()), &left, &right);
        DrawString(leading.c_str(), BPoint(std::floor(bounds.left + left), y));
    }
    if (!trailing.empty()) {
        font.GetInkOverhang(trailing.c_str(), int32(trailing.size()), &left, &right);
        // Bounds are inclusive, hence the + 1: with the right edge at 199 and a text 40 wide
        // without overhang, x is 160.
        const float x = bounds.right + 1 - right - font.StringWidth(trailing.c_str());
        DrawString(trailing.c_str(), BPoint(std::floor(x), y));
    }
}

std::string BStatusBar::LeadingLine() const
{
    return Joined(fLabel, fText);
}

std::string BStatusBar::TrailingLine() const
{
    // Mirrors LeadingLine, so that the label stands at the outer end on both sides.
    return Joined(fTrailingText, fTrailingLabel);
}

BRect BStatusBar::BarFrame() const
{
    const BRect bounds = Bounds();
    return BRect(bounds.left, bounds.bottom + 1 - std::ceil(fBarHeight), bounds.right,
                 bounds.bottom);
}

void BStatusBar::DrawBar(BRect frame)
{
    const rgb_color panel = ui_color(B_PANEL_BACKGROUND_COLOR);
    // Sunken as a scroll view's border: shadow above and left, light below and right, a
    // darker ring inside.
    const rgb_color shadow = tint_color(panel, B_DARKEN_1_TINT);
    const rgb_color light = tint_color(panel, B_LIGHTEN_MAX_TINT);
    const rgb_color dark = tint_color(panel, B_DARKEN_4_TINT);
    const BRect inner = frame.InsetByCopy(1, 1);
    BeginLineArray(8);
    AddLine(frame.LeftBottom(), frame.LeftTop(), shadow);
    AddLine(frame.LeftTop(), frame.RightTop(), shadow);
    AddLine(frame.RightTop(), frame.RightBottom(), light);
    AddLine(frame.RightBottom(), frame.LeftBottom(), light);
    AddLine(inner.LeftBottom(), inner.LeftTop(), dark);
    AddLine(inner.LeftTop(), inner.RightTop(), dark);
    AddLine(inner.RightTop(), inner.RightBottom(), panel);
    AddLine(inner.RightBottom(), inner.LeftBottom(), panel);
    EndLineArray();

    const BRect inside = frame.InsetByCopy(kFrameWidth, kFrameWidth);
    // A bar 4 pixels high or less is all frame, with no room for a fill.
    if (!inside.IsValid())
        return;
    // Rounded to a whole pixel: the painter draws whole pixels only.
    const float pixels = inside.Width() + 1;
    // Of 196 pixels, a value of 25 out of 100 fills 49: columns 0 to 48 in the bar colour, 49 to
    // 195 light. A share under half a pixel shows no fill, and a full bar skips the light part.
    const float filled = std::round(pixels * fValue / fMaxValue);
    if (filled > 0) {
        SetHighColor(fBarColor);
        FillRect(BRect(inside.left, inside.top, inside.left + filled - 1, inside.bottom));
    }
    if (filled < pixels) {
        SetHighColor(tint_color(panel, B_LIGHTEN_2_TINT));
        FillRect(BRect(inside.left + filled, inside.top, inside.right, inside.bottom));
    }
}

void BStatusBar::GetAccessibleNode(AccessibleNode* node) const
{
    node->role = AccessibleRole::ProgressBar;
    node->name = Joined(fLabel, fTrailingLabel);
    node->states |= B_ACCESSIBLE_ENABLED;
    node->hasValue = true;
    node->value = {fValue, 0, fMaxValue};
    node->text = Joined(fText, fTrailingText);
    node->hasText = !node->text.empty();
}
