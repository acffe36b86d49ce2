/*
 * Reads a folder's modstack.txt, found with Windows letter-case matching, and splits its text into
 * library names. A leading UTF-8 byte-order mark is dropped and each line is trimmed of spaces,
 * tabs and carriage returns. Blank lines, and lines whose first non-blank character is '#', are
 * skipped.
 */
#include "sim/programs/mod_stack_file.h"

#include <fstream>
#include <sstream>

#include "platform/utf8_mark.h"
#include "sim/programs/windows_case.h"

namespace sim {

namespace {
constexpr std::string_view kBlanks = " \t\r";
}  // namespace

std::vector<std::string> parse_mod_stack(std::string_view text) {
    text = kr::platform::without_utf8_mark(text);
    std::vector<std::string> mods;
    while (!text.empty()) {
        size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // The last line needs no newline. A final newline leaves the text empty, which ends the
        // loop without adding an empty name.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        size_t first = line.find_first_not_of(kBlanks);
        if (first == std::string_view::npos || line[first] == '#') continue;
        // "  a.dll \r" becomes "a.dll". find_last_not_of cannot fail here, because a non-blank
        // character was already found.
        line = line.substr(first, line.find_last_not_of(kBlanks) - first + 1);
        mods.emplace_back(line);
    }
    return mods;
}

std::optional<std::vector<std::string>> read_mod_stack(const std::filesystem::path& folder) {
    // Binary mode keeps each "\r", which the parser trims with the other blanks.
    std::ifstream file(windows_case(folder / "modstack.txt"), std::ios::binary);
    if (!file) return std::nullopt;
    std::ostringstream text;
    text << file.rdbuf();
    return parse_mod_stack(text.str());
}

}  // namespace sim
