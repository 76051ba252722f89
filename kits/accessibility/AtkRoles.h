// How the kits' roles and states read in ATK, and which ATK interfaces a role offers.
#pragma once

#include <atk/atk.h>

#include "kits/interface/Accessible.h"

AtkRole atk_role_for(AccessibleRole role);

// The ATK states the kits' state bits stand for, added to set.
void add_atk_states(uint32 states, AtkStateSet* set);

// Each state bit with the ATK state it is told as, for telling changes.
struct AtkStateBit {
    uint32 bit;
    AtkStateType state;
};
const AtkStateBit* atk_state_bits(size_t* count);

// The interfaces an object of a role implements beside AtkComponent. Fixed by the role,
// so that an object never changes its type while a screen reader holds it.
enum atk_interface_bits : uint32 {
    kAtkAction = 1u << 0,
    kAtkText = 1u << 1,
    kAtkEditableText = 1u << 2,
    kAtkValue = 1u << 3,
    kAtkSelection = 1u << 4,
    kAtkWindow = 1u << 5,
};
uint32 atk_interfaces_for(AccessibleRole role);
