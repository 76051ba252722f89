// The program's alerts: a name, a text and the single button "OK", waited for.
#pragma once

#include "kits/interface/InterfaceDefs.h"

void ShowAlert(const char* name, const char* text, alert_type type);
