// The about box.
#include "app/TFApp.h"

// The about box comes with the help menu's work.
void TFApp::AboutRequested() {}
