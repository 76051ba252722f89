// What the MIME database takes as names and texts. Types, extensions and signatures are
// kept to characters that are neither shell nor XML metacharacters, so that they can go
// into file names, globs and desktop files as they are.
#pragma once

#include <cstddef>
#include <string>

// A letter or a digit, in ASCII.
bool IsMimeAlnum(char c);
// A character of a type's parts: letters, digits and "+-._".
bool IsMimeTypeChar(char c);

// An extension without its dot: letters, digits and "+-_." without "..", not ending in
// '.', shorter than B_FILE_NAME_LENGTH.
bool IsValidMimeExtension(const std::string& extension);

// Well-formed UTF-8 of characters XML allows (no control characters but tab and line
// breaks), shorter than `limit` bytes.
bool IsValidMimeText(const char* text, size_t limit);
