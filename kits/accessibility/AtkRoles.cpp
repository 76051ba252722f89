/*
 * Translates the kits' roles and state bits into ATK's and decides which interfaces a role gets.
 * The roles and interfaces are plain switches, while the states come from one table that both
 * add_atk_states and callers of atk_state_bits read, so a full state set and a told change cannot
 * disagree. Nothing here keeps state that changes.
 */
#include "kits/accessibility/AtkRoles.h"

#include <iterator>

// The switch has no default, so a compiler that checks enum switches can point out a new role
// without a case. Until it gets one, such a role is told as unknown.
AtkRole atk_role_for(AccessibleRole role)
{
    switch (role) {
    case AccessibleRole::Panel:
        return ATK_ROLE_PANEL;
    case AccessibleRole::Frame:
        return ATK_ROLE_FRAME;
    case AccessibleRole::Dialog:
        return ATK_ROLE_DIALOG;
    case AccessibleRole::Alert:
        return ATK_ROLE_ALERT;
    case AccessibleRole::MenuBar:
        return ATK_ROLE_MENU_BAR;
    case AccessibleRole::Menu:
        return ATK_ROLE_MENU;
    case AccessibleRole::MenuItem:
        return ATK_ROLE_MENU_ITEM;
    case AccessibleRole::CheckMenuItem:
        return ATK_ROLE_CHECK_MENU_ITEM;
    case AccessibleRole::RadioMenuItem:
        return ATK_ROLE_RADIO_MENU_ITEM;
    case AccessibleRole::Separator:
        return ATK_ROLE_SEPARATOR;
    case AccessibleRole::PushButton:
        return ATK_ROLE_PUSH_BUTTON;
    case AccessibleRole::CheckBox:
        return ATK_ROLE_CHECK_BOX;
    case AccessibleRole::Entry:
        return ATK_ROLE_ENTRY;
    case AccessibleRole::Text:
        return ATK_ROLE_TEXT;
    case AccessibleRole::Label:
        return ATK_ROLE_LABEL;
    case AccessibleRole::List:
        return ATK_ROLE_LIST;
    case AccessibleRole::ListItem:
        return ATK_ROLE_LIST_ITEM;
    case AccessibleRole::ScrollPane:
        return ATK_ROLE_SCROLL_PANE;
    case AccessibleRole::ScrollBar:
        return ATK_ROLE_SCROLL_BAR;
    case AccessibleRole::PageTabList:
        return ATK_ROLE_PAGE_TAB_LIST;
    case AccessibleRole::PageTab:
        return ATK_ROLE_PAGE_TAB;
    case AccessibleRole::ComboBox:
        return ATK_ROLE_COMBO_BOX;
    case AccessibleRole::ProgressBar:
        return ATK_ROLE_PROGRESS_BAR;
    }
    return ATK_ROLE_UNKNOWN;
}

namespace
{

// Each row is tested by itself, so one bit may stand in several rows. The enabled bit does: ATK
// keeps enabled and sensitive apart, and both follow it here. Whoever tells a change must go
// through all rows and not stop at the first match.
const AtkStateBit kStateBits[] = {
    {B_ACCESSIBLE_ENABLED, ATK_STATE_ENABLED},
    {B_ACCESSIBLE_ENABLED, ATK_STATE_SENSITIVE},
    {B_ACCESSIBLE_FOCUSABLE, ATK_STATE_FOCUSABLE},
    {B_ACCESSIBLE_FOCUSED, ATK_STATE_FOCUSED},
    {B_ACCESSIBLE_CHECKABLE, ATK_STATE_CHECKABLE},
    {B_ACCESSIBLE_CHECKED, ATK_STATE_CHECKED},
    {B_ACCESSIBLE_SELECTABLE, ATK_STATE_SELECTABLE},
    {B_ACCESSIBLE_SELECTED, ATK_STATE_SELECTED},
    {B_ACCESSIBLE_SHOWING, ATK_STATE_SHOWING},
    {B_ACCESSIBLE_VISIBLE, ATK_STATE_VISIBLE},
    {B_ACCESSIBLE_MODAL, ATK_STATE_MODAL},
    {B_ACCESSIBLE_EDITABLE, ATK_STATE_EDITABLE},
    {B_ACCESSIBLE_ACTIVE, ATK_STATE_ACTIVE},
    {B_ACCESSIBLE_SINGLE_LINE, ATK_STATE_SINGLE_LINE},
    {B_ACCESSIBLE_MULTI_LINE, ATK_STATE_MULTI_LINE},
    {B_ACCESSIBLE_MULTISELECTABLE, ATK_STATE_MULTISELECTABLE},
    {B_ACCESSIBLE_MANAGES_DESCENDANTS, ATK_STATE_MANAGES_DESCENDANTS},
    {B_ACCESSIBLE_HORIZONTAL, ATK_STATE_HORIZONTAL},
    {B_ACCESSIBLE_VERTICAL, ATK_STATE_VERTICAL},
    {B_ACCESSIBLE_EXPANDABLE, ATK_STATE_EXPANDABLE},
};

} // namespace

const AtkStateBit* atk_state_bits(size_t* count)
{
    *count = std::size(kStateBits);
    // The table is static, so the pointer stays good and must not be freed. The count is of rows,
    // which is more than the number of different bits.
    return kStateBits;
}

// Only adds: states already in the set stay, even when their bit is clear. Enabled and focused
// bits together add three states: enabled, sensitive and focused.
void add_atk_states(uint32 states, AtkStateSet* set)
{
    for (const AtkStateBit& bit : kStateBits) {
        if ((states & bit.bit) != 0)
            atk_state_set_add_state(set, bit.state);
    }
}

// The result is the mask that new_accessible_object takes, and it also names the GType there.
// Changing a role's bits changes what its objects can be asked.
uint32 atk_interfaces_for(AccessibleRole role)
{
    switch (role) {
    case AccessibleRole::Frame:
    case AccessibleRole::Dialog:
    case AccessibleRole::Alert:
        return kAtkWindow;
    case AccessibleRole::PushButton:
    case AccessibleRole::CheckBox:
    case AccessibleRole::MenuItem:
    case AccessibleRole::CheckMenuItem:
    case AccessibleRole::RadioMenuItem:
    case AccessibleRole::Menu:
    case AccessibleRole::PageTab:
    case AccessibleRole::ListItem:
        return kAtkAction;
    case AccessibleRole::ComboBox:
        // Bits 1 and 2 make 3: the text can be read but not edited through ATK. The text fields
        // below add 4 and get 7.
        return kAtkAction | kAtkText;
    case AccessibleRole::Entry:
    case AccessibleRole::Text:
        return kAtkAction | kAtkText | kAtkEditableText;
    case AccessibleRole::Label:
        return kAtkText;
    case AccessibleRole::ProgressBar:
    case AccessibleRole::ScrollBar:
        return kAtkValue;
    case AccessibleRole::List:
    case AccessibleRole::PageTabList:
        // These answer for the selection among their children; the items themselves offer only
        // actions.
        return kAtkSelection;
    case AccessibleRole::Panel:
    case AccessibleRole::MenuBar:
    case AccessibleRole::Separator:
    case AccessibleRole::ScrollPane:
        // No extra bits still leaves AtkComponent, so these have a place on the screen and can be
        // found by point.
        return 0;
    }
    return 0;
}
