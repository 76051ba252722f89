/*
 * Shows one panel out of several in a container view and paints the row of tabs and the bevel
 * around it. Clicks, arrow keys and accessibility requests check that a tab is enabled and then go
 * through Select, which hides the old panel, shows the new one and repaints the tabs. fSelection
 * and the fSelected flag of the tabs must change together, and the Hide given to an unselected
 * panel is matched by one Show when it is selected or removed. Geometry starts from TabHeight: tab
 * frames, the container's frame, the box and the repainted strip are computed from it, so painting
 * and hit testing agree.
 */
#include "kits/interface/TabView.h"

#include <algorithm>
#include <cmath>

#include "kits/interface/Accessible.h"
#include "kits/interface/Window.h"

namespace
{

constexpr float kFirstTab = 6;
// Blank space on either side of the label, so a tab gets it twice.
constexpr float kLabelPadding = 10;
constexpr float kUsualWidth = 75;
constexpr float kRaise = 2;  // how much higher the selected tab stands than the others
constexpr float kBorder = 2; // the frame's bevel around the container

} // namespace

BTabView::BTabView(BRect frame, const char* name, button_width width, uint32 resizingMode,
                   uint32 flags)
    : BView(frame, name, resizingMode, flags), fTabWidth(width)
{
    SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
    SetLowColor(ViewColor());
    // ContainerFrame needs the bounds and fTabHeight, which are both set by now; later resizes are
    // followed through B_FOLLOW_ALL_SIDES.
    fContainer = new BView(ContainerFrame(), "view container", B_FOLLOW_ALL_SIDES, 0);
    fContainer->SetViewColor(ui_color(B_PANEL_BACKGROUND_COLOR));
    AddChild(fContainer);
}

BTabView::~BTabView()
{
    for (BTab* tab : fTabs) {
        // The tabs go while the container still holds their panels, so a panel has a parent, ~BTab
        // leaves it alone, and it is deleted once, with the container.
        tab->fTabView = nullptr;
        delete tab;
    }
}

// --- Tabs -------------------------------------------------------------------------------

void BTabView::AddTab(BView* target, BTab* tab)
{
    if (tab == nullptr) {
        if (target == nullptr)
            return;
        tab = new BTab();
    }
    if (target == nullptr)
        target = tab->View();
    else if (tab->View() != target)
        tab->SetView(target);
    // Set only after SetView above: with fTabView in place, SetView would call TabViewChanged,
    // which would put the panel into the container before the steps below do.
    tab->fTabView = this;
    tab->fSelected = false;
    fTabs.push_back(tab);
    if (target != nullptr) {
        if (target->Parent() != nullptr)
            target->RemoveSelf();
        fContainer->AddChild(target);
    }
    // Nothing is selected when the tab view is empty, be it new or emptied by RemoveTab. The tab
    // is already in the list, so its index is the count less one, and its panel needs no Show
    // because it was not hidden here.
    if (fSelection < 0) {
        fSelection = CountTabs() - 1;
        tab->fSelected = true;
    } else if (target != nullptr) {
        // Balanced later by the Show in Select or RemoveTab.
        target->Hide();
    }
    InvalidateTabs();
}

BTab* BTabView::RemoveTab(int32 index)
{
    BTab* tab = TabAt(index);
    if (tab == nullptr)
        return nullptr;
    if (BView* view = tab->View()) {
        fContainer->RemoveChild(view);
        if (!tab->fSelected)
            view->Show(); // undoes the Hide of an unselected panel
    }
    // From here on the tab no longer reports its changes to this view, and its panel, now without
    // a parent, is deleted by ~BTab unless it is put in a tree again.
    tab->fTabView = nullptr;
    tab->fSelected = false;
    fTabs.erase(fTabs.begin() + index);
    if (index == fSelection) {
        fSelection = -1;
        if (!fTabs.empty()) {
            // The tab that moved into the gap takes over, or the new last one when the end was
            // removed: taking index 2 out of three tabs gives min(2, 1) = 1, taking index 0 out
            // gives 0.
            const int32 next = std::min(index, CountTabs() - 1);
            fSelection = next;
            fTabs[size_t(next)]->fSelected = true;
            if (BView* view = fTabs[size_t(next)]->View())
                view->Show();
        }
    } else if (index < fSelection) {
        // The selected tab slid one place to the left; the same panel stays shown.
        fSelection--;
    }
    Invalidate();
    return tab;
}

BTab* BTabView::TabAt(int32 index) const
{
    if (index < 0 || index >= CountTabs())
        return nullptr;
    return fTabs[size_t(index)];
}

int32 BTabView::IndexOf(const BTab* tab) const
{
    auto it = std::find(fTabs.begin(), fTabs.end(), tab);
    return it == fTabs.end() ? -1 : int32(it - fTabs.begin());
}

BView* BTabView::ViewForTab(int32 index) const
{
    BTab* tab = TabAt(index);
    return tab != nullptr ? tab->View() : nullptr;
}

void BTabView::Select(int32 index)
{
    // Stopping on the current index keeps Hide and Show in pairs. A disabled tab is not refused
    // here; the callers that act for the user test that first.
    if (index < 0 || index >= CountTabs() || index == fSelection)
        return;
    if (BTab* old = TabAt(fSelection)) {
        old->fSelected = false;
        // Hiding also takes the focus and the mouse from views inside the panel.
        if (BView* view = old->View())
            view->Hide();
    }
    fSelection = index;
    BTab* tab = fTabs[size_t(index)];
    tab->fSelected = true;
    if (BView* view = tab->View())
        view->Show();
    InvalidateTabs();
}

void BTabView::TabViewChanged(BTab* tab, BView* oldView)
{
    // The old panel is deleted, so its Hide needs no matching Show. The tab already holds the new
    // view, which may be null and then leaves the tab without a panel.
    if (oldView != nullptr) {
        fContainer->RemoveChild(oldView);
        delete oldView;
    }
    if (BView* view = tab->View()) {
        if (view->Parent() != nullptr)
            view->RemoveSelf();
        fContainer->AddChild(view);
        if (!tab->fSelected)
            view->Hide();
    }
    InvalidateTabs();
}

// --- Look -------------------------------------------------------------------------------

void BTabView::SetTabWidth(button_width width)
{
    if (width == fTabWidth)
        return;
    fTabWidth = width;
    InvalidateTabs();
}

void BTabView::SetTabHeight(float height)
{
    // Rounds to whole pixels, so 20.5 becomes 21, and raises negative heights to 0, which keeps -1
    // free to mean the font's height.
    height = std::max(0.0f, std::floor(height + 0.5f));
    // A height equal to the font's leaves fTabHeight at -1, so the row goes on following the font.
    if (height == TabHeight())
        return;
    fTabHeight = height;
    const BRect frame = ContainerFrame();
    fContainer->MoveTo(frame.LeftTop());
    fContainer->ResizeTo(frame.Width(), frame.Height());
    Invalidate();
}

float BTabView::TabHeight() const
{
    if (fTabHeight >= 0)
        return fTabHeight;
    font_height metrics;
    GetFontHeight(&metrics);
    return std::ceil(metrics.ascent + metrics.descent) + 8;
}

float BTabView::TabWidthFor(int32 index) const
{
    // A label 40.3 wide gives 41 + 20 = 61; B_WIDTH_AS_USUAL then raises that to 75, while a label
    // 60 wide gets 80.
    auto fitted = [this](int32 i) {
        return std::ceil(StringWidth(fTabs[size_t(i)]->Label())) + 2 * kLabelPadding;
    };
    switch (fTabWidth) {
    case B_WIDTH_FROM_LABEL:
        return fitted(index);
    case B_WIDTH_FROM_WIDEST: {
        float widest = 0;
        for (int32 i = 0; i < CountTabs(); i++)
            widest = std::max(widest, fitted(i));
        return widest;
    }
    case B_WIDTH_AS_USUAL:
    default:
        return std::max(kUsualWidth, fitted(index));
    }
}

BRect BTabView::TabFrame(int32 index) const
{
    if (index < 0 || index >= CountTabs())
        return BRect();
    float left = Bounds().left + kFirstTab;
    for (int32 i = 0; i < index; i++)
        left += TabWidthFor(i);
    const float top = Bounds().top;
    // Right edges are inclusive: with two tabs 75 wide, the first covers 6 to 80 and the second
    // starts at 81. The bottom lies on the top line of the box, which lets the selected tab cover
    // that line.
    return BRect(left, top, left + TabWidthFor(index) - 1, top + TabHeight());
}

BRect BTabView::ContainerFrame() const
{
    BRect frame = Bounds();
    frame.top += TabHeight();
    // In bounds of 0 to 200 by 0 to 100 with tabs 20 high, the container covers 2 to 198 by 22 to
    // 98.
    frame.InsetBy(kBorder, kBorder);
    return frame;
}

void BTabView::InvalidateTabs()
{
    const BRect bounds = Bounds();
    // Reaches past the tabs into the bevel, because the gap in the box's top line moves with the
    // selection.
    Invalidate(BRect(bounds.left, bounds.top, bounds.right, bounds.top + TabHeight() + kBorder));
}

// --- Drawing ----------------------------------------------------------------------------

void BTabView::Draw(BRect)
{
    // With no selection this is an invalid rectangle, which makes DrawBox close its top line.
    const BRect selected = TabFrame(fSelection);
    DrawBox(selected);
    for (int32 i = 0; i < CountTabs(); i++) {
        if (i == fSelection)
            continue;
        BRect frame = TabFrame(i);
        frame.top += kRaise;
        frame.bottom -= 1; // stands on the frame's top line
        fTabs[size_t(i)]->DrawTab(this, frame, i == 0 ? B_TAB_FIRST : B_TAB_ANY, true);
    }
    if (BTab* tab = TabAt(fSelection)) {
        // Drawn after the box and the other tabs, so that its fill covers the box's top line along
        // its whole width.
        tab->DrawTab(this, selected, B_TAB_FRONT, true);
        if (IsFocus())
            tab->DrawFocusMark(this, selected);
    }
}

void BTabView::DrawBox(BRect selectedTabFrame)
{
    const rgb_color panel = ui_color(B_PANEL_BACKGROUND_COLOR);
    const rgb_color light = tint_color(panel, B_LIGHTEN_MAX_TINT);
    const rgb_color dark = tint_color(panel, B_DARKEN_3_TINT);
    const rgb_color shadow = tint_color(panel, B_DARKEN_1_TINT);
    BRect box = Bounds();
    box.top += TabHeight();
    BeginLineArray(7);
    AddLine(box.LeftBottom(), box.LeftTop(), light);
    if (selectedTabFrame.IsValid()) {
        // Open under the selected tab, which thus joins the panel.
        AddLine(box.LeftTop(), BPoint(selectedTabFrame.left, box.top), light);
        AddLine(BPoint(selectedTabFrame.right, box.top), box.RightTop(), light);
    } else {
        AddLine(box.LeftTop(), box.RightTop(), light);
    }
    AddLine(box.RightTop(), box.RightBottom(), dark);
    AddLine(box.RightBottom(), box.LeftBottom(), dark);
    AddLine(BPoint(box.right - 1, box.top + 1), BPoint(box.right - 1, box.bottom - 1), shadow);
    AddLine(BPoint(box.left + 1, box.bottom - 1), BPoint(box.right - 1, box.bottom - 1), shadow);
    EndLineArray();
}

// --- Input ------------------------------------------------------------------------------

void BTabView::MouseDown(BPoint where)
{
    for (int32 i = 0; i < CountTabs(); i++) {
        if (TabFrame(i).Contains(where)) {
            if (fTabs[size_t(i)]->IsEnabled())
                Select(i);
            return;
        }
    }
}

void BTabView::KeyDown(const char* bytes, int32 numBytes)
{
    if (numBytes == 1 && (bytes[0] == B_LEFT_ARROW || bytes[0] == B_RIGHT_ARROW)) {
        const int32 step = bytes[0] == B_LEFT_ARROW ? -1 : 1;
        // Steps over disabled tabs: with tab 1 of three disabled, the right arrow goes from 0 to
        // 2. There is no wrap at the ends, and the key is used up even when nothing changes.
        for (int32 i = fSelection + step; i >= 0 && i < CountTabs(); i += step) {
            if (fTabs[size_t(i)]->IsEnabled()) {
                Select(i);
                break;
            }
        }
        return;
    }
    BView::KeyDown(bytes, numBytes);
}

void BTabView::MakeFocus(bool focus)
{
    if (focus == IsFocus())
        return;
    BView::MakeFocus(focus);
    // The focus mark is part of the selected tab's drawing, so gaining or losing the focus needs a
    // repaint.
    InvalidateTabs();
}

// --- Accessibility ----------------------------------------------------------------------

void BTabView::GetAccessibleNode(AccessibleNode* node) const
{
    node->role = AccessibleRole::PageTabList;
    node->states |= B_ACCESSIBLE_ENABLED | B_ACCESSIBLE_FOCUSABLE;
    for (int32 i = 0; i < CountTabs(); i++) {
        const BTab* tab = fTabs[size_t(i)];
        AccessibleNode page;
        page.view = Token();
        // Comes back as request.part when a client acts on this tab; -1 there stands for the tab
        // view itself.
        page.part = i;
        page.role = AccessibleRole::PageTab;
        page.name = tab->Label();
        if (tab->IsEnabled())
            page.states |= B_ACCESSIBLE_ENABLED | B_ACCESSIBLE_SELECTABLE;
        if (i == fSelection)
            page.states |= B_ACCESSIBLE_SELECTED;
        const BRect frame = TabFrame(i);
        page.frame = {frame.left, frame.top, frame.right, frame.bottom};
        page.actions = {"switch"};
        node->children.push_back(std::move(page));
    }
}

bool BTabView::HandleAccessibleRequest(const AccessibleRequest& request)
{
    using Kind = AccessibleRequest::Kind;
    // For a tab, index is the number of the action, and 0 is "switch"; for the tab view's own
    // Select, index is the tab to pick.
    if (request.part != -1)
        return request.kind == Kind::Action && request.index == 0 &&
               SelectFromRequest(request.part);
    switch (request.kind) {
    case Kind::Select:
        return SelectFromRequest(request.index);
    case Kind::Focus:
        MakeFocus(true);
        // Tells whether the focus was really taken, not merely asked for.
        return IsFocus();
    default:
        return false;
    }
}

bool BTabView::SelectFromRequest(int32 index)
{
    const BTab* tab = TabAt(index);
    if (tab == nullptr || !tab->IsEnabled())
        return false;
    // Also reports success when the tab was selected already, where Select does nothing.
    Select(index);
    return true;
}
