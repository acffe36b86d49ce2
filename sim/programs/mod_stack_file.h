#pragma once
// The loader stand-in's own list of mods, "modstack.txt": one library per line, in load order,
// '#' starting a comment line, blank lines ignored. Editors on Windows often save it with a
// UTF-8 byte-order mark; the mark is not part of the first name.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sim {

// The library names of the list's text, in order.
std::vector<std::string> parse_mod_stack(std::string_view text);
// The list in a folder, or nothing when the folder has no readable "modstack.txt" (in any letter case).
std::optional<std::vector<std::string>> read_mod_stack(const std::filesystem::path& folder);

}  // namespace sim
