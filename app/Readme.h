// "Help" > "Readme": opens the readme that lies beside the executable.
#pragma once

// Runs in the main window's thread. The file "readme" beside the executable (a link
// followed) is handed, as plain text, to the desktop's preferred program for text; it
// is never run, whatever its mode. When there is none, the alert "ReadmeDialog" says so
// and is waited for; when nothing on the computer can show it (no program for text that
// runs without a terminal, and no terminal), the alert "ReadmeFailed" names the file.
void OpenReadme();
