/*
 * Copies a window's drawing buffer into a bitmap under the window's lock, drawing first so that
 * pending changes are included.
 */
#include "kits/testing/WindowTestAccess.h"

#include "kits/interface/Bitmap.h"
#include "kits/interface/Window.h"

status_t WindowTestAccess::CopyBuffer(BWindow* window, BBitmap* target)
{
    if (window == nullptr || target == nullptr)
        return B_BAD_VALUE;
    window->Lock();
    window->DrawNow();
    *target = *window->fBuffer;
    window->Unlock();
    return B_OK;
}
