// A label with a pop-up menu beside it. The box right of the divider shows the menu's
// title, which is the marked item's label when the menu takes its label from the
// marked item; a click on the field (or Space, Enter or the down arrow while it has the
// focus) opens the menu under the box.
//
// A screen reader sees one combo box named by the label, its text the box's title, its
// "open" the keyboard's, and the menu as its one child (see BMenu), not the box's bar.
#pragma once

#include <string>

#include "kits/interface/View.h"

class BMenu;
class BMenuBar;
class BMenuItem;

class BMenuField : public BView
{
public:
    // Takes ownership of menu. The divider starts just right of the label.
    BMenuField(BRect frame, const char* name, const char* label, BMenu* menu,
               uint32 resizingMode = B_FOLLOW_LEFT | B_FOLLOW_TOP,
               uint32 flags = B_WILL_DRAW | B_NAVIGABLE);
    ~BMenuField() override;

    void SetLabel(const char* label);
    const char* Label() const { return fLabel.c_str(); }

    // The x where the box starts, in the field's coordinates. The field grows when the
    // box would no longer fit in it.
    void SetDivider(float divider);
    float Divider() const { return fDivider; }

    BMenu* Menu() const { return fMenu; }
    // The bar holding the box, and the box's item, whose submenu is Menu().
    BMenuBar* MenuBar() const;
    BMenuItem* MenuItem() const;

    // A disabled field draws greyed and does not open.
    void SetEnabled(bool enabled);
    bool IsEnabled() const { return fEnabled; }
    bool IsInputEnabled() const override { return fEnabled; }

    // Wide enough for the label and a box that holds the widest item.
    void GetPreferredSize(float* width, float* height) override;

    // Takes the parent's view colour.
    void AttachedToWindow() override;
    void Draw(BRect updateRect) override;
    void MouseDown(BPoint where) override;
    void KeyDown(const char* bytes, int32 numBytes) override;
    void MakeFocus(bool focus = true) override;
    void GetAccessibleNode(AccessibleNode* node) const override;
    bool AccessibleChildViews() const override { return false; }
    bool HandleAccessibleRequest(const AccessibleRequest& request) override;

private:
    class FieldBar;

    void PlaceBar();

    std::string fLabel;
    float fDivider;
    BMenu* fMenu;
    FieldBar* fBar;
    bool fEnabled = true;
};
