// The places a file panel offers beside its folder list, in this order: the home folder,
// the user's Desktop and Music folders as $XDG_CONFIG_HOME/user-dirs.dirs names them
// (Desktop is ~/Desktop when the file does not say), then the GTK bookmarks of
// $XDG_CONFIG_HOME/gtk-3.0/bookmarks, one "file:///path label" a line, percent-encoded,
// the label optional. Only folders that exist are offered, each by its canonical path; a
// user folder that is the home folder itself stands for none, and bookmarks of other
// schemes than file:// are left out.
#pragma once

#include <string>
#include <vector>

struct Place {
    std::string label; // a bookmark without one is called by its folder's name
    std::string path;
};

// Read anew at every call.
std::vector<Place> read_places();
