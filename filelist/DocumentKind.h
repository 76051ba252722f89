// What a document handed to the program is: a list of files, or a file to encode.
//
// A document is a list when its type is the list type, its name ends in ".tvk" (a list
// copied from elsewhere has lost its type), or it begins with the list's header line.
// Otherwise its first bytes tell an audio file ("RIFF"..."WAVE", "FORM"..."AIFF" or
// "AIFC", "fLaC", "OggS") and a binary one (a NUL in its first 4 KiB) from any other.
// Only a regular file is read, so that neither a FIFO nor a device can hang the program;
// a document that cannot be read is "other", and opening it tells the user why.
#pragma once

#include "kits/support/EntryRef.h"

enum class DocumentKind {
    kList,
    kAudio,
    kBinary,
    kOther,
};

// Links are followed; a link or its target named "*.tvk" makes a list.
DocumentKind KindOfDocument(const entry_ref& ref);
// The list test of KindOfDocument alone, which reads no further than the header line.
bool IsListDocument(const entry_ref& ref);
