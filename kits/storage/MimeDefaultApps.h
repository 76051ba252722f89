// The preferred applications of types as desktop tools read them: the [Default
// Applications] group of mimeapps.list, one "<type>=<desktop file>;" line per type.
#pragma once

#include <string>

#include "kits/support/SupportDefs.h"

// The desktop file named after what follows the signature's last '.' or '/'
// ("application/x-vnd.Foo" gives "Foo.desktop"), or "" when that is no desktop file name
// ([A-Za-z0-9_-]).
std::string DesktopFileForSignature(const std::string& signature);

// Sets the type's line of [Default Applications] in the list at `path` to `desktop`, or
// removes it when `desktop` is empty; every other line stays as it was. The list is
// saved as FileSaver saves (through links, keeping its mode, owner and attributes), and
// only when it changes; a missing list is made when needed. A list that cannot be read
// (B_BAD_DATA for one larger than 1 MiB, else the read error) is left as it is, and
// `*unreadable`, when given, tells that the error came from reading it.
status_t SetDefaultApplication(const std::string& path, const std::string& type,
                               const std::string& desktop, bool* unreadable = nullptr);
