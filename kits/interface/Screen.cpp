#include "interface/Screen.h"

#include "server/DisplayServer.h"

BRect BScreen::Frame() const
{
    return DisplayServer::Default().ScreenFrame();
}
