// Pieces of a text by character, word or line, in characters, as a screen reader asks
// for them. Works on UTF-8; offsets outside the text are clamped.
#pragma once

#include <string>

enum class TextPiece { Character, Word, Line };

struct TextRange {
    int start = 0; // characters
    int end = 0;   // characters, not included
};

int utf8_length(const std::string& text);
// The bytes of characters start..end (clamped).
std::string utf8_slice(const std::string& text, int start, int end);
// The piece holding the character at offset: a word runs from its first letter to the
// start of the next word (so the spaces after it belong to it); a line includes its
// line break.
TextRange text_piece_at(const std::string& text, int offset, TextPiece piece);
