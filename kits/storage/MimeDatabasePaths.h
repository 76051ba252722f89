// Where the user's freedesktop MIME database keeps what BMimeType stores. Every path is
// empty when neither the XDG variable nor a home folder gives a place for it.
#pragma once

#include <string>

#include "kits/storage/StorageDefs.h"

// $XDG_DATA_HOME/mime, the folder update-mime-database rebuilds.
std::string MimeDatabaseFolder();
// $XDG_DATA_HOME/mime/packages/<type with '/' as '-'>.xml
std::string MimePackagePath(const std::string& type);
// $XDG_DATA_HOME/icons/hicolor/{16x16,32x32}/mimetypes/<type with '/' as '-'>.png
std::string MimeIconPath(const std::string& type, icon_size which);
// $XDG_CONFIG_HOME/mimeapps.list
std::string MimeAppsListPath();
