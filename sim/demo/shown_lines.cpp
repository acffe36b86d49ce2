#include "sim/demo/shown_lines.h"

#include <cctype>
#include <fstream>
#include <iterator>
#include <optional>
#include <string_view>

#include "platform/linux/test_control.h"
#include "platform/linux/utf8_sequence.h"
#include "sim/demo/shown_text.h"
#include "sim/programs/windows_case.h"

namespace fs = std::filesystem;

namespace demo {

namespace {

struct Span {
    size_t at;
    size_t length;
};

bool starts_with(std::string_view text, std::string_view head) { return text.substr(0, head.size()) == head; }

// Where vesk2 printed a character's name as the script gave its bytes: its roster messages
// ("[error] ... Name: <name>, id: 30") and the line of a patch file's progress block
// ("<name>: 66% completed (2/3)"). vesk2 holds a name in the bytes the game reads in Windows-1252.
std::optional<Span> vesk2_name(std::string_view line) {
    if (starts_with(line, "[error] ") || starts_with(line, "[warning] ")) {
        size_t at = line.find("Name: ");
        if (at == std::string_view::npos) return std::nullopt;
        at += 6;
        size_t end = line.rfind(", id: ");
        if (end == std::string_view::npos || end < at) end = line.rfind(", base_id: ");
        if (end == std::string_view::npos || end < at) return std::nullopt;
        return Span{at, end - at};
    }
    const size_t colon = line.find(": ");
    const size_t done = line.find("% completed (");
    if (colon == std::string_view::npos || done == std::string_view::npos || colon > done || line.back() != ')')
        return std::nullopt;
    for (size_t i = colon + 2; i < done; ++i)
        if (!std::isdigit(static_cast<unsigned char>(line[i])) && line[i] != '.') return std::nullopt;
    return Span{0, colon};
}

}  // namespace

std::vector<std::string> ShownLines::show(const std::string& printed) {
    // The characters step notes each UTF-8 name under its own line; one noted under vesk2's lines
    // already is not said again.
    if (names_noted_.count(printed)) return {};
    std::string readable = kr::winsim::readable_text(printed);
    std::optional<std::string> utf8_name;
    if (auto name = vesk2_name(printed)) {
        const std::string bytes = printed.substr(name->at, name->length);
        const std::string game = name_as_the_game_reads(bytes);
        if (given_in_utf8(bytes)) utf8_name = bytes;
        readable = kr::winsim::readable_text(printed.substr(0, name->at)) + game +
                   kr::winsim::readable_text(printed.substr(name->at + name->length));
    }
    std::vector<fs::path> files;
    std::vector<std::string> out{without_control_bytes(paths_.annotate(readable, &files))};
    if (utf8_name && !utf8_name_noted_) {
        utf8_name_noted_ = true;
        out.push_back(without_control_bytes(utf8_name_note(*utf8_name)));
        names_noted_.insert(out.back());
    }
    for (const fs::path& file : files) {
        if (!files_checked_.insert(file).second || !file_looks_like_utf16(file)) continue;
        out.push_back("  (" + utf16_advice(shown_bytes(file.lexically_relative(paths_.mod_folder()).generic_string())) + ")");
    }
    if (starts_with(printed, "[warning] asm path not found.") || starts_with(printed, "[warning] deck path not found."))
        note_script_not_utf8(out);
    return out;
}

// vesk2 reads a character's name in Windows-1252 but its patch-file and deck-file names as UTF-8:
// a script saved in Windows-1252 for the one spells any other letter of the other wrong.
void ShownLines::note_script_not_utf8(std::vector<std::string>& out) {
    if (script_encoding_noted_) return;
    script_encoding_noted_ = true;
    std::ifstream in(sim::windows_case(paths_.mod_folder() / "config" / "vesk2.lua"), std::ios::binary);
    const std::string script((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (kr::winsim::well_formed_utf8(script)) return;
    out.push_back("  (config/vesk2.lua is not saved in UTF-8, and vesk2 reads patch-file and deck-file names as UTF-8: "
                  "one with a letter beyond ASCII is not found; write such a letter as a Lua escape, \"\\u{EB}\" for "
                  "\xC3\xAB)");
}

}  // namespace demo
