#pragma once
// Deck files of added characters: up to four lines of comma-separated card ids, one per deck.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vesk2/roster/character.h"

namespace vesk2 {

// Appends every token of `line` (split on `delimiter`) that starts with a decimal number of
// 0 to 65535; blanks after a delimiter are skipped, anything after a token's digits ignored.
void split_deck_line(std::string_view line, std::string_view delimiter, std::vector<uint16_t>& out);

// A token's card id: the decimal digits at its very start, 0 to 65535; nothing when it does not
// start with a digit or the number is larger.
std::optional<uint16_t> deck_card_id(std::string_view token);

// Reads lines 0 to 3 of the file (LF or CR LF) and hands each as that deck's default to
// set_default_deck; a deck error is followed by "  in <file> line <n>". In debug mode a token
// left out, a token read without its trailing characters, and a non-blank fifth line are warned
// about. A file that cannot be opened does nothing.
void read_deck_file(Character id, const std::wstring& path);

}  // namespace vesk2
