// What ATK asks of a toolkit: the root object, the toolkit's name, and global event
// listeners (the bridge hears every object's signals through them). Installed once per
// process, before the bridge starts; the root can be set anew for each bridge.
#pragma once

#include <atk/atk.h>

void install_atk_util_hooks();
void set_atk_root(AtkObject* root);
