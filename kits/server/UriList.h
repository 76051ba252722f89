// The files of a text/uri-list, as drag sources offer them: one URI a line, lines ended
// by CR LF (a bare LF or a NUL ends one too), lines starting with '#' being comments.
// Only file: URIs name local files: without a host ("file:///p", "file:/p"), with
// "localhost" or with this machine's name (any case). Percent escapes become their bytes,
// so UTF-8 names stay UTF-8; a URI with an escaped NUL, another scheme or another host is
// left out.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// The local paths of the list, in its order.
std::vector<std::string> LocalPathsOfUriList(std::string_view list, std::string_view hostName);
