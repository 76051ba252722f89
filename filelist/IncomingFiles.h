// Files that reach the program from outside: the documents it was started with here;
// those handed to the running program, or chosen in the "Add files" panel, arrive at
// MainWindow::RefsReceived.
#pragma once

#include <vector>

#include "kits/support/EntryRef.h"

class FilesList;

// Each document in order, as what it is: a list is opened as "List" > "Open..." opens
// it (but the first one keeps the files given before it), an audio or binary file
// becomes a row, and any other file is opened as a list all the same, so that a list
// written by hand still opens and what cannot be read is reported.
void OpenLaunchDocuments(FilesList* list, const std::vector<entry_ref>& documents);
