// One tab of a tab view: a label and the view shown while the tab is selected. The
// label is the view's name.
//
// The tab owns its view until the tab is added to a tab view, which puts the view in its
// container (the view tree owns it then); a tab removed from its tab view owns the view
// again.
#pragma once

#include <string>

#include "kits/support/Rect.h"
#include "kits/support/SupportDefs.h"

class BTabView;
class BView;

enum tab_position : uint32 {
    B_TAB_FIRST = 999,
    B_TAB_FRONT,
    B_TAB_ANY,
};

class BTab
{
public:
    explicit BTab(BView* contents = nullptr);
    // Deletes the view when it is in no view tree.
    virtual ~BTab();

    BTab(const BTab&) = delete;
    BTab& operator=(const BTab&) = delete;

    // The view's name; the tab's own label while it has no view. Setting it renames
    // the view.
    const char* Label() const;
    virtual void SetLabel(const char* label);

    bool IsSelected() const { return fSelected; }
    // A disabled tab cannot be selected by the user.
    virtual void SetEnabled(bool enabled);
    bool IsEnabled() const { return fEnabled; }

    BView* View() const { return fView; }
    // Takes ownership of view; the old view is deleted (taken out of the tab view first).
    virtual void SetView(BView* view);

    // Drawing, called by the tab view with its own view as owner (owner coordinates).
    // position is B_TAB_FRONT for the selected tab, B_TAB_FIRST for the first one
    // otherwise, else B_TAB_ANY.
    virtual void DrawTab(BView* owner, BRect frame, tab_position position, bool full = true);
    virtual void DrawLabel(BView* owner, BRect frame);
    // The keyboard focus mark under the label, drawn while the tab view has the focus.
    virtual void DrawFocusMark(BView* owner, BRect frame);

private:
    friend class BTabView;

    std::string fLabel;
    BView* fView = nullptr;
    BTabView* fTabView = nullptr;
    bool fSelected = false;
    bool fEnabled = true;
};
