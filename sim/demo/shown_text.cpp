/*
 * Turns bytes from an author's files and the mods' output into text a terminal shows as written,
 * and writes the notes that tell an author where a file's encoding differs from how the game reads
 * it. without_control_bytes is the last step of each shown text, so shown_bytes,
 * name_as_the_game_reads and the notes all pass through it. The UTF-16 test reads at most a file's
 * first 512 bytes and needs both a mark or NUL pattern and no control unit.
 */
#include "sim/demo/shown_text.h"

#include <algorithm>
#include <cstdio>
#include <fstream>

#include "platform/file_access.h"
#include "platform/linux/test_control.h"
#include "platform/linux/utf8_sequence.h"

namespace demo {

namespace {

std::string hex_escape(unsigned char c) {
    char text[8];
    // The 8-byte buffer holds the four characters and the NUL: 0x9D gives \x9D.
    std::snprintf(text, sizeof text, "\\x%02X", c);
    return text;
}

}  // namespace

std::string without_control_bytes(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size(); ++i) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        // 0xC2 is held back because in UTF-8 it leads every C1 control (U+0080 to U+009F), so it
        // is judged together with the byte after it.
        if (c == '\t' || (c >= 0x20 && c != 0x7F && c != 0xC2)) {
            out.push_back(static_cast<char>(c));
        } else if (c == 0xC2) {
            const auto next = i + 1 < utf8.size() ? static_cast<unsigned char>(utf8[i + 1]) : 0;
            // C2 85 becomes \x85 and both bytes are consumed; C2 A9 (©) passes unchanged.
            if (next >= 0x80 && next <= 0x9F) {
                out += hex_escape(next);
                ++i;
            } else {
                out.push_back(static_cast<char>(c));
            }
        } else if (c == 0) {
            out += "\\0";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\n') {
            out += "\\n";
        } else {
            out += hex_escape(c);
        }
    }
    return out;
}

// The bytes become UTF-8 first, so a control byte reaches without_control_bytes in the UTF-8 form
// it checks for.
std::string shown_bytes(std::string_view bytes) { return without_control_bytes(kr::winsim::readable_text(std::string(bytes))); }

bool looks_like_utf16(std::string_view bytes) {
    const std::string_view head = bytes.substr(0, 512);
    bool little_endian = true;
    size_t from = 0;
    if (head.substr(0, 2) == "\xFF\xFE" || head.substr(0, 2) == "\xFE\xFF") {
        little_endian = head[0] == '\xFF';
        from = 2;
    } else {
        // Without a mark: text of ASCII letters has a NUL in every other byte (either half of each pair).
        const size_t pairs = head.size() / 2;
        // Fewer than two bytes cannot be judged, so an empty or unreadable file is not UTF-16.
        if (pairs == 0) return false;
        size_t nul_first = 0, nul_second = 0;
        for (size_t i = 0; i < pairs; ++i) {
            nul_first += head[2 * i] == 0;
            nul_second += head[2 * i + 1] == 0;
        }
        // More than half the pairs must have a NUL in the same half: A\0B\0 has 2 of 2 in the
        // second half and is read as little-endian.
        if (nul_first * 2 <= pairs && nul_second * 2 <= pairs) return false;
        little_endian = nul_second >= nul_first;
    }
    // Text an author writes holds no control character but a tab and a line end. Data does: an
    // archive's or a library's small 32-bit words read as UTF-16 give U+0000, U+0001 ...
    for (size_t i = from; i + 1 < head.size(); i += 2) {
        const auto a = static_cast<unsigned char>(head[i]), b = static_cast<unsigned char>(head[i + 1]);
        const unsigned unit = little_endian ? a | b << 8 : a << 8 | b;
        // An odd last byte is never read, and a mark with nothing after it returns true.
        if (unit < 0x20 && unit != '\t' && unit != '\r' && unit != '\n') return false;
    }
    return true;
}

bool file_looks_like_utf16(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    char head[512];
    in.read(head, sizeof head);
    return looks_like_utf16(std::string_view(head, static_cast<size_t>(in.gcount())));
}

std::string utf16_advice(const std::string& shown_name) {
    return shown_name + " is UTF-16: save it as UTF-8 or Windows-1252";
}

std::string name_as_the_game_reads(std::string_view bytes) {
    return without_control_bytes(kr::platform::wide_to_utf8(kr::platform::ansi_to_wide(std::string(bytes))));
}

std::string windows_1252_escapes(const std::string& utf8) {
    const std::wstring wide = kr::platform::utf8_to_wide(utf8);
    const std::string bytes = kr::platform::wide_to_ansi(wide);
    // A letter with no Windows-1252 byte does not survive the round trip back to wide text, which
    // is what makes the result empty.
    if (kr::platform::ansi_to_wide(bytes) != wide) return {};
    std::string out;
    for (char c : bytes) {
        const auto u = static_cast<unsigned char>(c);
        // Bytes of 0x7F and above are escaped too, so the Lua string gives the same bytes whatever
        // encoding the script file is saved in.
        if (u >= 0x7F || u < 0x20) out += hex_escape(u);
        else if (c == '"' || c == '\\') out += std::string("\\") + c;
        else out.push_back(c);
    }
    return out;
}

bool given_in_utf8(std::string_view bytes) {
    return kr::winsim::well_formed_utf8(bytes) &&
           std::any_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

namespace {

// "(<given> in UTF-8, "<text>"; <read> in Windows-1252, as "<text read so>": save the file in
// Windows-1252, or write <it> as "<escapes>")"
std::string utf8_note(const std::string& given, const std::string& read, const std::string& it, const std::string& utf8) {
    const std::string escaped = windows_1252_escapes(utf8);
    return "  (" + given + " in UTF-8, \"" + shown_bytes(utf8) + "\"; " + read + " in Windows-1252, as \"" +
           name_as_the_game_reads(utf8) + "\"" +
           (escaped.empty() ? std::string(": Windows-1252 has no byte for some of its letters")
                            : ": save the file in Windows-1252, or write " + it + " as \"" + escaped + "\"") +
           ")";
}

}  // namespace

std::string utf8_name_note(const std::string& utf8_name) {
    return utf8_note("config/vesk2.lua gives this name", "the game reads names", "the name", utf8_name);
}

std::string utf8_title_note(const std::string& utf8_text) {
    return utf8_note("config/init.lua gives the title's text", "the game reads its title", "the text", utf8_text);
}

}  // namespace demo
