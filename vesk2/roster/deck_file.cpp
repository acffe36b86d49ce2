#include "vesk2/roster/deck_file.h"

#include <cctype>

#include "platform/file_access.h"
#include "platform/utf8_mark.h"
#include "vesk2/config/debug_console.h"
#include "vesk2/roster/default_decks.h"

namespace vesk2 {

namespace {

constexpr int kDeckLines = 4;

// Calls `visit` with every token of the line, in order.
template <class Visit>
void for_each_deck_token(std::string_view line, std::string_view delimiter, Visit visit) {
    size_t pos = 0;
    if (!delimiter.empty()) {
        for (size_t found; (found = line.find(delimiter, pos)) != std::string_view::npos;) {
            std::string_view token = line.substr(pos, found - pos);
            pos = found + delimiter.size();
            // Blanks after the delimiter are skipped, but never past the line's last character.
            while (pos + 1 < line.size() && (line[pos] == ' ' || line[pos] == '\t')) ++pos;
            visit(token);
        }
    }
    visit(pos < line.size() ? line.substr(pos) : std::string_view());
}

// The digits at the token's very start, as long as they count (a token without digits gives 0).
size_t leading_digits(std::string_view token) {
    size_t n = 0;
    while (n < token.size() && std::isdigit(static_cast<unsigned char>(token[n]))) ++n;
    return n;
}

}  // namespace

std::optional<uint16_t> deck_card_id(std::string_view token) {
    size_t digits = leading_digits(token);
    if (digits == 0) return std::nullopt;
    uint32_t value = 0;
    for (size_t i = 0; i < digits; ++i) {
        value = value * 10 + static_cast<uint32_t>(token[i] - '0');
        if (value > 0xFFFF) return std::nullopt;
    }
    return static_cast<uint16_t>(value);
}

void split_deck_line(std::string_view line, std::string_view delimiter, std::vector<uint16_t>& out) {
    for_each_deck_token(line, delimiter, [&](std::string_view token) {
        if (auto card = deck_card_id(token)) out.push_back(*card);
    });
}

void read_deck_file(Character id, const std::wstring& path) {
    auto data = kr::platform::read_file(path);
    if (!data) return;
    const std::string file = kr::platform::wide_to_utf8(path);
    // A byte-order mark left in place would glue itself to the first card id, which then does not
    // start with a digit and is dropped.
    std::string_view rest = kr::platform::without_utf8_mark(*data);
    for (int deck = 0; !rest.empty(); ++deck) {
        size_t end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        // Text mode reads CR LF as LF.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        const int line_number = deck + 1;
        if (deck >= kDeckLines) {
            if (line.find_first_not_of(" \t") == std::string_view::npos) continue;
            debug_print("[warning] %s line %d: a deck file holds four decks; this line and those after it are not read\n",
                        file.c_str(), line_number);
            break;
        }
        // What the rules leave out is said, so that a typo does not quietly change a deck.
        std::vector<uint16_t> cards;
        for_each_deck_token(line, ",", [&](std::string_view token) {
            std::string text(token);
            if (auto card = deck_card_id(token)) {
                cards.push_back(*card);
                if (leading_digits(token) < token.size())
                    debug_print("[warning] %s line %d: \"%s\" is read as card %u; what follows its digits is ignored\n",
                                file.c_str(), line_number, text.c_str(), static_cast<unsigned>(*card));
            } else if (!token.empty() || line.find_first_not_of(" \t,") != std::string_view::npos) {
                debug_print("[warning] %s line %d: \"%s\" is not a card id (0-65535) and is left out\n", file.c_str(),
                            line_number, text.c_str());
            }
        });
        // The deck error itself is set_default_deck's own line; the place follows it.
        if (!set_default_deck(id, deck, cards)) console_print("  in %s line %d\n", file.c_str(), line_number);
    }
}

}  // namespace vesk2
