// A row of a BListView. The list owns nothing: whoever adds a row frees it after
// removing it.
//
// The selected state is the list's to keep: BListView::Select and its kin set it, and a
// row's Select/Deselect called directly on a row of a list bypass the list's own record
// of the selection. Outline level and expansion are plain fields that a subclass may
// draw; the list does not fold rows.
#pragma once

#include <string>

#include "kits/support/Rect.h"
#include "kits/support/SupportDefs.h"

class BFont;
class BListView;
class BView;

class BListItem
{
public:
    explicit BListItem(uint32 outlineLevel = 0, bool expanded = true);
    virtual ~BListItem();

    BListItem(const BListItem&) = delete;
    BListItem& operator=(const BListItem&) = delete;

    // The row takes Height() pixels of the list, top to bottom.
    float Height() const { return fHeight; }
    float Width() const { return fWidth; }
    void SetHeight(float height) { fHeight = height; }
    void SetWidth(float width) { fWidth = width; }

    bool IsSelected() const { return fSelected; }
    void Select() { fSelected = true; }
    void Deselect() { fSelected = false; }

    // A disabled row is drawn greyed and cannot be selected with the mouse.
    void SetEnabled(bool enabled) { fEnabled = enabled; }
    bool IsEnabled() const { return fEnabled; }

    uint32 OutlineLevel() const { return fOutlineLevel; }
    void SetOutlineLevel(uint32 level) { fOutlineLevel = level; }
    bool IsExpanded() const { return fExpanded; }
    void SetExpanded(bool expanded) { fExpanded = expanded; }

    // Draws the row into owner (the list) at frame, in owner's coordinates. complete
    // asks for the background too; otherwise the owner has filled it with its view
    // colour, and only a highlight needs painting.
    virtual void DrawItem(BView* owner, BRect frame, bool complete = false) = 0;
    // Called when the row joins a list and when the list's font changes: the width
    // becomes the owner's, the height that of one line of the font.
    virtual void Update(BView* owner, const BFont* font);
    // What a screen reader says for the row: the text it shows. Empty unless a subclass
    // says; a row whose text changes is followed by the list's InvalidateItem.
    virtual std::string AccessibleText() const { return std::string(); }

private:
    friend class BListView;

    const BListView* fList = nullptr; // the list the row is in: a row is in one at most
    float fHeight = 0;
    float fWidth = 0;
    uint32 fOutlineLevel;
    bool fExpanded;
    bool fSelected = false;
    bool fEnabled = true;
};
