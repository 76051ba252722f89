#include "kits/interface/ListItem.h"

#include <cmath>

#include "kits/interface/Font.h"
#include "kits/interface/View.h"

namespace
{

// One pixel above and below the text keeps descenders off the next row's highlight.
constexpr float kRowPadding = 2;

} // namespace

BListItem::BListItem(uint32 outlineLevel, bool expanded)
    : fOutlineLevel(outlineLevel), fExpanded(expanded)
{
}

BListItem::~BListItem() = default;

void BListItem::Update(BView* owner, const BFont* font)
{
    if (owner != nullptr)
        fWidth = owner->Bounds().Width();
    if (font == nullptr)
        return;
    font_height metrics;
    font->GetHeight(&metrics);
    fHeight = std::ceil(metrics.ascent + metrics.descent + metrics.leading) + kRowPadding;
}
