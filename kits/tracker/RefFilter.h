// Decides which entries a file panel lists. The panel does not own its filter.
#pragma once

#include <sys/stat.h>

#include "kits/support/EntryRef.h"

class BNode;

class BRefFilter
{
public:
    virtual ~BRefFilter() = default;

    // Called for every entry of the folder shown (but "." names while hidden files are
    // hidden): the entry, its node (opened through a link), the entry's own status (a
    // link's, not its target's) and its MIME type ("" when it has none). True lists it.
    virtual bool Filter(const entry_ref* ref, BNode* node, struct stat* st,
                        const char* mimeType) = 0;
};
