/*
 * Disables itself through the base class's setter, since its own setters do nothing.
 */
#include "kits/interface/SeparatorItem.h"

BSeparatorItem::BSeparatorItem() : BMenuItem("", nullptr)
{
    BMenuItem::SetEnabled(false);
}

BSeparatorItem::~BSeparatorItem() = default;

void BSeparatorItem::SetEnabled(bool) {}

void BSeparatorItem::SetMarked(bool) {}

void BSeparatorItem::SetLabel(const char*) {}
