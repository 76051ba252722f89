// File names as people read them: "track 2" before "track 10", "Zebra" after "apple",
// "Éclair" beside "eclair". The file panels sort by this order and match typed letters
// with the same folding.
#pragma once

#include <string>
#include <string_view>

// The name as the order sees it, one character per code point: letters lose their case
// and accents (Latin, Greek and Cyrillic letters; combining accents are dropped), a few
// ligatures become their letters ("æ" is "ae", "ß" is "ss"). Bytes that are not UTF-8
// stand for themselves, above every character.
std::u32string FoldName(std::string_view name);

// Negative, zero or positive as folded name `a` goes before, with or after `b`. Runs of
// ASCII digits compare by their value ("2" before "10"); with equal values, the run with
// fewer leading zeros goes first.
int CompareFolded(std::u32string_view a, std::u32string_view b);

// The panels' order of two names: by their folded forms, and names that fold alike by
// their bytes, so that the order is total.
bool NameGoesBefore(std::string_view a, std::string_view b);

// Whether the name starts with what was typed, both folded ("éc" starts "Eclair").
bool NameStartsWith(std::string_view name, std::string_view typed);
