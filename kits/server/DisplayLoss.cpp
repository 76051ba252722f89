#include "kits/server/DisplayLoss.h"

#include <X11/Xlib.h>
#include <unistd.h>

namespace
{

std::function<bool()>& WhenLost()
{
    // Never destroyed: Xlib may call the handler while the process is already exiting.
    static auto* hook = new std::function<bool()>();
    return *hook;
}

int OnDisplayLost(Display*)
{
    const bool ended = WhenLost() ? WhenLost()() : false;
    // Returning would let Xlib call exit(), whose destructors wait for the very thread
    // that is stuck here.
    _exit(ended ? 0 : 1);
}

} // namespace

void install_display_loss_handler(std::function<bool()> whenLost)
{
    WhenLost() = std::move(whenLost);
    XSetIOErrorHandler(OnDisplayLost);
}
