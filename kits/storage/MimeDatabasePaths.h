// Where the user's freedesktop MIME database keeps what BMimeType stores, and where the
// system's packages of types lie, which it only reads. Every path of the user's is empty
// when neither the XDG variable nor a home folder gives a place for it.
#pragma once

#include <string>
#include <vector>

#include "kits/storage/StorageDefs.h"

// $XDG_DATA_HOME/mime, the folder update-mime-database rebuilds.
std::string MimeDatabaseFolder();
// $XDG_DATA_HOME/mime/packages/<type with '/' as '-'>.xml
std::string MimePackagePath(const std::string& type);
// $XDG_DATA_DIRS/mime/packages/<type with '/' as '-'>.xml for each system folder, in
// order: where the system's package manager puts the packages it installs.
std::vector<std::string> SystemMimePackagePaths(const std::string& type);
// $XDG_DATA_HOME/icons/hicolor/{16x16,32x32}/mimetypes/<type with '/' as '-'>.png
std::string MimeIconPath(const std::string& type, icon_size which);
// $XDG_CONFIG_HOME/mimeapps.list
std::string MimeAppsListPath();
