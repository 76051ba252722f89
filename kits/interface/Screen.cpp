/*
 * Asks the shared DisplayServer for the usable area on every call.
 */
#include "kits/interface/Screen.h"

#include "kits/server/DisplayServer.h"

BRect BScreen::Frame() const
{
    return DisplayServer::Default().ScreenFrame();
}
