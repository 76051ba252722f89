// A set of panels of which one is shown at a time, picked by a row of tabs over a
// bevelled frame. The panels live in the container view under the tabs; the panels of
// the tabs not selected stay there, hidden, and are not drawn. The first tab added is
// the one shown at start. A click on a tab selects it; while the tab view has the
// focus, the left and right arrows select the tab beside the selected one.
//
// Tab widths: B_WIDTH_FROM_LABEL fits each label, B_WIDTH_AS_USUAL does so with a
// least width, B_WIDTH_FROM_WIDEST makes every tab as wide as the widest label needs.
//
// A screen reader sees a page tab list with the tabs as its parts; the panel shown
// follows the tabs as a child of the tab view (the hidden ones are not shown, so not
// told of). Selecting a tab or its "switch" selects it as a click does, unless it is
// disabled.
#pragma once

#include <vector>

#include "kits/interface/Tab.h"
#include "kits/interface/View.h"

class BTabView : public BView
{
public:
    BTabView(BRect frame, const char* name, button_width width = B_WIDTH_AS_USUAL,
             uint32 resizingMode = B_FOLLOW_ALL_SIDES,
             uint32 flags = B_FULL_UPDATE_ON_RESIZE | B_WILL_DRAW | B_NAVIGABLE_JUMP |
                            B_FRAME_EVENTS | B_NAVIGABLE);
    // Deletes the tabs; their views go with the container.
    ~BTabView() override;

    // --- Tabs ---------------------------------------------------------------------------
    // Adds target as the panel of a new tab (or of tab, which the tab view takes),
    // labelled with the view's name. The view keeps its frame, now in the container's
    // coordinates. A null target with a tab takes the tab's own view; nothing happens
    // when there is neither.
    virtual void AddTab(BView* target, BTab* tab = nullptr);
    // Takes the tab out with its view; the caller owns the tab. Another tab is selected
    // when it was the selected one.
    virtual BTab* RemoveTab(int32 index);
    BTab* TabAt(int32 index) const;
    int32 CountTabs() const { return int32(fTabs.size()); }
    int32 IndexOf(const BTab* tab) const;
    BView* ViewForTab(int32 index) const;

    // Shows that tab's panel and hides the one shown before; out-of-range indexes are
    // ignored.
    virtual void Select(int32 index);
    int32 Selection() const { return fSelection; }

    // --- Look ---------------------------------------------------------------------------
    virtual void SetTabWidth(button_width width);
    button_width TabWidth() const { return fTabWidth; }
    // The height of the row of tabs; the container starts below it.
    virtual void SetTabHeight(float height);
    float TabHeight() const;
    // The frame of a tab, in the tab view's coordinates.
    virtual BRect TabFrame(int32 index) const;
    BView* ContainerView() const { return fContainer; }

    // --- Hooks --------------------------------------------------------------------------
    void Draw(BRect updateRect) override;
    void MouseDown(BPoint where) override;
    void KeyDown(const char* bytes, int32 numBytes) override;
    void MakeFocus(bool focus = true) override;
    void GetAccessibleNode(AccessibleNode* node) const override;
    bool HandleAccessibleRequest(const AccessibleRequest& request) override;

protected:
    // Draws the frame around the container, open under the selected tab's frame.
    virtual void DrawBox(BRect selectedTabFrame);

private:
    friend class BTab;

    float TabWidthFor(int32 index) const;
    BRect ContainerFrame() const;
    void TabViewChanged(BTab* tab, BView* oldView);
    void InvalidateTabs();
    // Selects a tab the user may select; false for a bad index or a disabled tab.
    bool SelectFromRequest(int32 index);

    std::vector<BTab*> fTabs;
    BView* fContainer;
    int32 fSelection = -1;
    button_width fTabWidth;
    float fTabHeight = -1; // -1: from the font
};
