/*
 * Keeps a label and a panel together for a tab view and draws the tab on the view passed in as
 * owner. A change of label, enabled state or panel is stored here first and then passed to
 * fTabView, which repaints the tabs or swaps the panel; without a tab view it stays local. Whether
 * the tab deletes a panel depends on the panel having no parent and no window, so a panel must
 * leave the view tree before its tab can free it.
 */
#include "kits/interface/Tab.h"

#include <cmath>

#include "kits/interface/TabView.h"
#include "kits/interface/View.h"

BTab::BTab(BView* contents) : fView(contents)
{
    if (fView != nullptr)
        fLabel = fView->Name();
}

BTab::~BTab()
{
    if (fView != nullptr && fView->Parent() == nullptr && fView->Window() == nullptr)
        delete fView;
}

const char* BTab::Label() const
{
    return fView != nullptr ? fView->Name() : fLabel.c_str();
}

void BTab::SetLabel(const char* label)
{
    // The view gets the stored copy, so a null label reaches SetName as an empty string.
    fLabel = label != nullptr ? label : "";
    if (fView != nullptr)
        fView->SetName(fLabel.c_str());
    if (fTabView != nullptr)
        fTabView->InvalidateTabs();
}

void BTab::SetEnabled(bool enabled)
{
    if (enabled == fEnabled)
        return;
    fEnabled = enabled;
    if (fTabView != nullptr)
        fTabView->InvalidateTabs();
}

void BTab::SetView(BView* view)
{
    // Setting the same view again has to stop here, or the code below would delete the view the
    // tab keeps.
    if (view == fView)
        return;
    BView* old = fView;
    // Set before TabViewChanged is called, which reads the new view from the tab and is handed
    // only the old one.
    fView = view;
    if (fTabView != nullptr) {
        fTabView->TabViewChanged(this, old);
        return;
    }
    if (old != nullptr && old->Parent() == nullptr && old->Window() == nullptr)
        delete old;
}

void BTab::DrawTab(BView* owner, BRect frame, tab_position, bool full)
{
    const rgb_color panel = ui_color(B_PANEL_BACKGROUND_COLOR);
    const rgb_color light = tint_color(panel, B_LIGHTEN_MAX_TINT);
    const rgb_color dark = tint_color(panel, B_DARKEN_3_TINT);
    const rgb_color shadow = tint_color(panel, B_DARKEN_1_TINT);
    if (full) {
        owner->SetHighColor(panel);
        owner->FillRect(frame);
    }
    const float l = frame.left;
    const float t = frame.top;
    const float r = frame.right;
    const float b = frame.bottom;
    // A raised tab with its upper corners cut, lit from the top left.
    owner->BeginLineArray(6);
    owner->AddLine(BPoint(l, b), BPoint(l, t + 2), light);
    owner->AddLine(BPoint(l, t + 2), BPoint(l + 2, t), light);
    owner->AddLine(BPoint(l + 2, t), BPoint(r - 2, t), light);
    owner->AddLine(BPoint(r - 2, t), BPoint(r, t + 2), dark);
    owner->AddLine(BPoint(r, t + 2), BPoint(r, b), dark);
    owner->AddLine(BPoint(r - 1, t + 2), BPoint(r - 1, b), shadow);
    owner->EndLineArray();
    DrawLabel(owner, frame);
}

namespace
{

// Where a tab's label goes: centred in the frame, returned as its baseline's start.
BPoint LabelOrigin(BView* owner, BRect frame, const char* label)
{
    font_height metrics;
    owner->GetFontHeight(&metrics);
    const float width = owner->StringWidth(label);
    // Width() is one less than the pixels covered, hence the + 1: a frame from 0 to 60 and a label
    // 40 wide give (61 - 40) / 2 = 10.5, floored to 10.
    const float x = std::floor(frame.left + (frame.Width() + 1 - width) / 2);
    const float y = std::floor(
        frame.top + (frame.Height() + 1 - metrics.ascent - metrics.descent) / 2 + metrics.ascent);
    return BPoint(x, y);
}

} // namespace

void BTab::DrawLabel(BView* owner, BRect frame)
{
    const rgb_color panel = ui_color(B_PANEL_BACKGROUND_COLOR);
    owner->SetHighColor(fEnabled ? ui_color(B_PANEL_TEXT_COLOR)
                                 : tint_color(panel, B_DISABLED_LABEL_TINT));
    owner->SetLowColor(panel);
    owner->DrawString(Label(), LabelOrigin(owner, frame, Label()));
}

void BTab::DrawFocusMark(BView* owner, BRect frame)
{
    const BPoint origin = LabelOrigin(owner, frame, Label());
    const float width = std::ceil(owner->StringWidth(Label()));
    owner->SetHighColor(ui_color(B_KEYBOARD_NAVIGATION_COLOR));
    // The end point is drawn too: a label 40 wide starting at x = 10 is underlined from 10 to 49.
    owner->StrokeLine(BPoint(origin.x, origin.y + 2), BPoint(origin.x + width - 1, origin.y + 2));
}
