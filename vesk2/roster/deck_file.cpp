#include "vesk2/roster/deck_file.h"

#include "platform/file_access.h"
#include "vesk2/patch/number_parsers.h"
#include "vesk2/roster/default_decks.h"

namespace vesk2 {

namespace {

void append_number(std::string_view token, std::vector<uint16_t>& out) {
    if (auto value = parse_u16(token)) out.push_back(*value);
}

constexpr int kDeckLines = 4;
// Editors on Windows often save text with a UTF-8 byte-order mark. Left in place it would glue
// itself to the first card id, which then does not start with a digit and is dropped.
constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

}  // namespace

void split_deck_line(std::string_view line, std::string_view delimiter, std::vector<uint16_t>& out) {
    size_t pos = 0;
    if (!delimiter.empty()) {
        for (size_t found; (found = line.find(delimiter, pos)) != std::string_view::npos;) {
            std::string_view token = line.substr(pos, found - pos);
            pos = found + delimiter.size();
            // Blanks after the delimiter are skipped, but never past the line's last character.
            while (pos + 1 < line.size() && (line[pos] == ' ' || line[pos] == '\t')) ++pos;
            append_number(token, out);
        }
    }
    append_number(pos < line.size() ? line.substr(pos) : std::string_view(), out);
}

void read_deck_file(Character id, const std::wstring& path) {
    auto data = kr::platform::read_file(path);
    if (!data) return;
    std::string_view rest = *data;
    if (rest.substr(0, kUtf8Mark.size()) == kUtf8Mark) rest.remove_prefix(kUtf8Mark.size());
    for (int deck = 0; deck < kDeckLines && !rest.empty(); ++deck) {
        size_t end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        // Text mode reads CR LF as LF.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        std::vector<uint16_t> cards;
        split_deck_line(line, ",", cards);
        set_default_deck(id, deck, cards);
    }
}

}  // namespace vesk2
