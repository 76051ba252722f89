// A row that shows one line of text, indented by its outline level. A selected row is
// drawn in the list's selection colours.
#pragma once

#include <string>

#include "kits/interface/ListItem.h"

class BStringItem : public BListItem
{
public:
    explicit BStringItem(const char* text, uint32 outlineLevel = 0, bool expanded = true);
    ~BStringItem() override;

    // A null text is taken as empty. The list does not notice: call its InvalidateItem.
    virtual void SetText(const char* text);
    const char* Text() const { return fText.c_str(); }

    void DrawItem(BView* owner, BRect frame, bool complete = false) override;
    std::string AccessibleText() const override { return fText; }

private:
    std::string fText;
};
