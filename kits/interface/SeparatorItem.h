// A line between groups of items. It has no label, is never enabled and cannot be
// chosen, marked or given a submenu.
#pragma once

#include "kits/interface/MenuItem.h"

class BSeparatorItem : public BMenuItem
{
public:
    BSeparatorItem();
    ~BSeparatorItem() override;

    // Ignored: a separator stays disabled and unmarked.
    void SetEnabled(bool enabled) override;
    void SetMarked(bool marked) override;
    void SetLabel(const char* label) override;
};
