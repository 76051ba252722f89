// The freedesktop base folders, as every part of the kits that reads or writes the
// desktop's files finds them: an XDG variable counts only when it holds an absolute path,
// else the default below the home folder applies.
#pragma once

#include <string>
#include <vector>

// $HOME when it is absolute, else the user's home from the password database; empty when
// neither gives one.
std::string home_folder();
// $XDG_DATA_HOME, else ~/.local/share; empty without a home folder.
std::string xdg_data_home();
// $XDG_CONFIG_HOME, else ~/.config; empty without a home folder.
std::string xdg_config_home();
// The absolute folders of $XDG_DATA_DIRS (else /usr/local/share:/usr/share), in order.
std::vector<std::string> xdg_data_dirs();
// The absolute folders of $XDG_CONFIG_DIRS (else /etc/xdg), in order.
std::vector<std::string> xdg_config_dirs();
// The user folder that $XDG_CONFIG_HOME/user-dirs.dirs gives as XDG_<name>_DIR ("DESKTOP",
// "MUSIC", ...), "$HOME" expanded. The last line that names it in the file's one form counts:
// "$HOME/Path" or "/Path", quoted, with shell escapes. Empty when none does.
std::string xdg_user_dir(const char* name);
