// D-Bus addresses as the kits use them: a program never starts a bus of its own.
#pragma once

#include <string>

// `address` (a D-Bus address list, "a;b") without its autolaunch: entries, for which
// libdbus would start a bus through X11.
std::string bus_address_without_autolaunch(const std::string& address);
