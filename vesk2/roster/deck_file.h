#pragma once
// Deck files of added characters: up to four lines of comma-separated card ids, one per deck.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "vesk2/roster/character.h"

namespace vesk2 {

// Appends every token of `line` (split on `delimiter`) that starts with a decimal number of
// 0 to 65535; blanks after a delimiter are skipped, anything after a token's digits ignored.
void split_deck_line(std::string_view line, std::string_view delimiter, std::vector<uint16_t>& out);

// Reads lines 0 to 3 of the file (LF or CR LF) and hands each as that deck's default to
// set_default_deck. A file that cannot be opened does nothing.
void read_deck_file(Character id, const std::wstring& path);

}  // namespace vesk2
