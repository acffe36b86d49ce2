#pragma once
// Editors on Windows often save text with a UTF-8 byte-order mark. vesk2's patch and deck files and
// the loader's modstack.txt are read as if the mark were not there; left in place it would glue
// itself to the first word. The Windows profile functions are no such reader: they keep it.
#include <string_view>

namespace kr::platform {

inline constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

// The text after a UTF-8 byte-order mark at its very start; any other text as it is.
constexpr std::string_view without_utf8_mark(std::string_view text) {
    return text.substr(0, kUtf8Mark.size()) == kUtf8Mark ? text.substr(kUtf8Mark.size()) : text;
}

}  // namespace kr::platform
