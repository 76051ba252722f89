/*
 * Shows a label with a pop-up button beside it. The button is a menu bar with a single title, so
 * tracking the mouse, walking the menu and choosing an item are left to BMenuBar, and the field
 * forwards clicks, keys and screen reader requests to the bar's OpenMenu and CloseMenu. The
 * divider is the x where the button starts; PlaceBar puts the bar there and sizes it from the
 * menu's labels. The menu hangs from the bar's one item, and that item's label is the text in the
 * button.
 */
#include "kits/interface/MenuField.h"

#include <algorithm>
#include <cmath>

#include "kits/interface/Accessible.h"
#include "kits/interface/Menu.h"
#include "kits/interface/MenuBar.h"
#include "kits/interface/MenuItem.h"
#include "kits/interface/Window.h"

namespace
{

constexpr float kLabelGap = 5;
constexpr float kTextInset = 6;
constexpr float kArrowArea = 22;
constexpr float kVerticalPadding = 2;

} // namespace

// The box: a bar with the one title that opens the field's menu, drawn as a raised
// pop-up button with an arrow.
class BMenuField::FieldBar : public BMenuBar
{
public:
    // The frame is a placeholder and fitting is switched off, because the field places and sizes
    // the bar itself.
    explicit FieldBar(BMenu* menu)
        : BMenuBar(BRect(0, 0, 10, 10), "_mc_mb_", B_FOLLOW_LEFT | B_FOLLOW_TOP, B_ITEMS_IN_ROW,
                   false),
          fMenu(menu)
    {
        // From here the bar owns the item, and through it the menu, so the field has no menu to
        // delete.
        AddItem(new BMenuItem(menu));
    }

    void GetPreferredSize(float* width, float* height) override
    {
        if (width != nullptr) {
            // Measures all the menu's labels, not just the one shown, so the box has room for
            // whichever becomes the title. A widest label of 60 gives 6 + 60 + 22 - 1 = 87, that
            // is 88 pixels.
            float widest = StringWidth(ItemAt(0)->Label());
            for (int32 i = 0; i < fMenu->CountItems(); i++)
                widest = std::max(widest, StringWidth(fMenu->ItemAt(i)->Label()));
            *width = kTextInset + std::ceil(widest) + kArrowArea - 1;
        }
        if (height != nullptr) {
            font_height metrics;
            GetFontHeight(&metrics);
            *height = std::ceil(metrics.ascent + metrics.descent) + 2 * kVerticalPadding + 1;
        }
    }

    void Draw(BRect) override { DrawTitle(0, Bounds(), OpenIndex() == 0); }

protected:
    // The one title fills the whole bar, so a press anywhere on the box opens the menu, and the
    // menu lines up with the box's left edge.
    BRect ItemFrame(int32 index) const override { return index == 0 ? Bounds() : BRect(); }
    // Width() is one less than the pixel count; adding it back makes the menu at least as wide as
    // the box.
    float MenuMinWidth(int32) const override { return Bounds().Width() + 1; }
    void DrawTitle(int32 index, BRect frame, bool open) override;

private:
    BMenu* fMenu;
};

void BMenuField::FieldBar::DrawTitle(int32 index, BRect frame, bool open)
{
    BMenuItem* item = ItemAt(index);
    const rgb_color panel = ui_color(B_PANEL_BACKGROUND_COLOR);
    const bool enabled = item->IsEnabled();
    SetHighColor(tint_color(panel, enabled ? B_DARKEN_4_TINT : B_DARKEN_2_TINT));
    StrokeRect(frame);
    BRect inner = frame.InsetByCopy(1, 1);
    const rgb_color face = open ? tint_color(panel, B_DARKEN_1_TINT)
                                : tint_color(panel, enabled ? B_LIGHTEN_1_TINT : B_NO_TINT);
    SetHighColor(face);
    FillRect(inner);
    const rgb_color light = tint_color(panel, B_LIGHTEN_MAX_TINT);
    const rgb_color shadow = tint_color(panel, B_DARKEN_2_TINT);
    BeginLineArray(4);
    // Light and shadow change places while the menu is open, which makes the button look pressed
    // in.
    AddLine(inner.LeftBottom(), inner.LeftTop(), open ? shadow : light);
    AddLine(inner.LeftTop(), inner.RightTop(), open ? shadow : light);
    AddLine(inner.RightTop(), inner.RightBottom(), open ? light : shadow);
    AddLine(inner.RightBottom(), inner.LeftBottom(), open ? light : shadow);
    EndLineArray();

    const rgb_color text =
        enabled ? ui_color(B_CONTROL_TEXT_COLOR) : tint_color(panel, B_DISABLED_LABEL_TINT);
    SetHighColor(text);
    SetLowColor(face);
    font_height metrics;
    GetFontHeight(&metrics);
    const float baseline = std::floor(
        frame.top + (frame.Height() + 1 - metrics.ascent - metrics.descent) / 2 + metrics.ascent);
    DrawString(item->Label(), BPoint(frame.left + kTextInset, baseline));

    const float middle = std::floor(frame.top + frame.Height() / 2);
    // The arrow is 7 pixels wide and points down. With the right edge at 87 it runs from x 72 to
    // 78, its tip at 75.
    const float x = frame.right - kArrowArea / 2 - 4;
    FillTriangle(BPoint(x, middle - 2), BPoint(x + 6, middle - 2), BPoint(x + 3, middle + 1));
}

// --- The field --------------------------------------------------------------------------

BMenuField::BMenuField(BRect frame, const char* name, const char* label, BMenu* menu,
                       uint32 resizingMode, uint32 flags)
    : BView(frame, name, resizingMode, flags), fLabel(label != nullptr ? label : ""),
      fMenu(menu != nullptr ? menu : new BMenu(""))
{
    // These colours hold until the field joins a window; AttachedToWindow then takes the parent's.
    SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
    SetLowColor(ViewColor());
    fDivider = fLabel.empty() ? 0 : std::ceil(StringWidth(fLabel.c_str())) + kLabelGap;
    fBar = new FieldBar(fMenu);
    PlaceBar();
    AddChild(fBar);
}

BMenuField::~BMenuField() = default;

void BMenuField::PlaceBar()
{
    float width = 0;
    float height = 0;
    // Measured anew on each call, so items added to the menu since the last call are counted. The
    // 1 below leaves a pixel free above the box.
    fBar->GetPreferredSize(&width, &height);
    fBar->MoveTo(fDivider, 1);
    fBar->ResizeTo(width, height);
}

void BMenuField::SetLabel(const char* label)
{
    std::string text = label != nullptr ? label : "";
    if (text == fLabel)
        return;
    // The divider stays where it is, so a new label does not move the box.
    fLabel = std::move(text);
    Invalidate();
}

void BMenuField::SetDivider(float divider)
{
    // Rounds to whole pixels and stops at zero: 40.6 becomes 41 and -3 becomes 0.
    divider = std::max(0.0f, std::floor(divider + 0.5f));
    if (divider == fDivider)
        return;
    fDivider = divider;
    PlaceBar();
    // The field grows when the moved box would no longer fit, but is not made smaller when the
    // divider moves left.
    const float needed = fBar->Frame().right + 1;
    if (needed > Bounds().Width())
        ResizeTo(needed, Bounds().Height());
    Invalidate();
}

BMenuBar* BMenuField::MenuBar() const
{
    return fBar;
}

BMenuItem* BMenuField::MenuItem() const
{
    return fBar->ItemAt(0);
}

void BMenuField::SetEnabled(bool enabled)
{
    if (enabled == fEnabled)
        return;
    fEnabled = enabled;
    // An open menu is closed before the bar is disabled, so no item can be chosen from it
    // afterwards.
    if (!enabled)
        fBar->CloseMenu();
    InputEnabledChanged();
    fBar->SetEnabled(enabled);
    Invalidate();
}

void BMenuField::GetPreferredSize(float* width, float* height)
{
    // Asking for the size also moves and resizes the bar, so that its frame is up to date. The
    // height adds 2 for the pixel free above and below the box.
    PlaceBar();
    const BRect box = fBar->Frame();
    if (width != nullptr)
        *width = box.right + 1;
    if (height != nullptr)
        *height = box.Height() + 2;
}

void BMenuField::AttachedToWindow()
{
    rgb_color color =
        Parent() != nullptr ? Parent()->ViewColor() : ui_color(B_PANEL_BACKGROUND_COLOR);
    // A transparent parent has no colour to fill with or to tint for a disabled label, so the
    // panel colour stands in.
    if (color == B_TRANSPARENT_COLOR)
        color = ui_color(B_PANEL_BACKGROUND_COLOR);
    SetViewColor(color);
    SetLowColor(color);
    PlaceBar();
}

void BMenuField::Draw(BRect)
{
    if (fLabel.empty())
        return;
    const rgb_color panel = ViewColor();
    SetHighColor(fEnabled ? ui_color(B_PANEL_TEXT_COLOR)
                          : tint_color(panel, B_DISABLED_LABEL_TINT));
    SetLowColor(panel);
    font_height metrics;
    GetFontHeight(&metrics);
    const BRect box = fBar->Frame();
    // Worked out from the box and not the field's own height, as the title's baseline is, so that
    // label and button text line up.
    const float baseline = std::floor(
        box.top + (box.Height() + 1 - metrics.ascent - metrics.descent) / 2 + metrics.ascent);
    DrawString(fLabel.c_str(), BPoint(0, baseline));
    if (IsFocus()) {
        SetHighColor(ui_color(B_KEYBOARD_NAVIGATION_COLOR));
        const float width = std::ceil(StringWidth(fLabel.c_str()));
        StrokeLine(BPoint(0, baseline + 2), BPoint(width - 1, baseline + 2));
    }
}

void BMenuField::MouseDown(BPoint)
{
    // Presses on the box reach the bar itself; this is the label beside it.
    if (fBar->OpenIndex() >= 0)
        fBar->CloseMenu();
    else
        fBar->OpenMenu(0);
}

void BMenuField::KeyDown(const char* bytes, int32 numBytes)
{
    if (numBytes == 1 && (bytes[0] == B_SPACE || bytes[0] == B_ENTER || bytes[0] == B_DOWN_ARROW)) {
        // Opened for the keyboard, so a row is highlighted from the start.
        fBar->OpenMenu(0, true);
        return;
    }
    BView::KeyDown(bytes, numBytes);
}

void BMenuField::MakeFocus(bool focus)
{
    if (focus == IsFocus())
        return;
    BView::MakeFocus(focus);
    // Focus is shown by the line under the label, which Draw adds, so each change needs a redraw.
    Invalidate();
}

void BMenuField::GetAccessibleNode(AccessibleNode* node) const
{
    node->role = AccessibleRole::ComboBox;
    node->name = fLabel;
    node->states |= B_ACCESSIBLE_EXPANDABLE;
    if (fEnabled)
        node->states |= B_ACCESSIBLE_ENABLED | B_ACCESSIBLE_FOCUSABLE;
    node->hasText = true;
    // The item's label serves as the field's value; with the menu's label taken from its marked
    // item, this is the current choice.
    node->text = MenuItem()->Label();
    node->actions = {"open"};
    AccessibleNode menu;
    fMenu->GetAccessibleNode(&menu);
    // The child node carries the menu's own token, as the menu is a different view from the field.
    menu.view = fMenu->Token();
    node->children.push_back(std::move(menu));
}

bool BMenuField::HandleAccessibleRequest(const AccessibleRequest& request)
{
    // Part -1 is the field itself; requests for a part, or to a disabled field, are refused.
    if (request.part != -1 || !fEnabled)
        return false;
    switch (request.kind) {
    case AccessibleRequest::Kind::Focus:
        MakeFocus(true);
        return IsFocus();
    case AccessibleRequest::Kind::Action:
        // Index 0 is "open", the one action listed above. A menu already open counts as success
        // and is left alone, since opening it again would close it and reset its highlight.
        return request.index == 0 && (fBar->OpenIndex() == 0 || fBar->OpenMenu(0, true));
    default:
        return false;
    }
}
