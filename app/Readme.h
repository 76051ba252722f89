// "Help" > "Readme": opens the readme that lies beside the executable.
#pragma once

// Runs in the main window's thread; an alert tells when there is no readme.
void OpenReadme();
