// What the "Add files" panel lists under "Audio files": folders, to walk through; the
// files oggenc reads (WAV, AIFF, FLAC and raw PCM), known by their MIME type where they
// have one and by their extension otherwise; and the program's own list files, which the
// panel opens as lists.
#pragma once

#include "kits/tracker/RefFilter.h"

class AudioFileFilter : public BRefFilter
{
public:
    bool Filter(const entry_ref* ref, BNode* node, struct stat* st, const char* mimeType) override;
};
