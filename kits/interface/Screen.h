// The screen the program's windows are on.
#pragma once

#include "kits/support/Rect.h"

class BScreen
{
public:
    BScreen() = default;

    // The area windows may take, in screen coordinates: the desktop's panels and docks
    // left out where the desktop says where they are.
    BRect Frame() const;
};
