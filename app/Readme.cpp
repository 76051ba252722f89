#include "app/Readme.h"

// The readme comes with the help menu's work.
void OpenReadme() {}
