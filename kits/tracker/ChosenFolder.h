// The folder in which a file panel of the program last sent a choice, one for all its
// panels: the panels keep it, BFilePanel::LastChosenFolder() reads it. Any thread.
#pragma once

#include <string>

void remember_chosen_folder(const std::string& path);
// Empty before the first choice.
std::string last_chosen_folder();
