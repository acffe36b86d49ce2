#include "sim/demo/author_paths.h"

#include <algorithm>
#include <cctype>
#include <string_view>
#include <system_error>

#include "platform/file_access.h"
#include "platform/linux/test_control.h"
#include "sim/programs/windows_case.h"

namespace fs = std::filesystem;

namespace demo {

namespace {

// Characters that cannot be part of a file name inside the folder: the end of the path.
bool ends_path(char c) { return c == '"' || c == '\'' || c == ':' || c == '<' || c == '>' || c == '|' || c == '\t' || c == '\r'; }

bool file_exists(const fs::path& p) {
    std::error_code ec;
    return fs::exists(p, ec);
}

fs::path relative_from(std::string text) {
    for (char& c : text)
        if (c == '\\') c = '/';
    return fs::path(text).lexically_normal();
}

}  // namespace

AuthorPaths::AuthorPaths(fs::path game_folder, fs::path mod_folder, const std::vector<std::string>& libraries)
    : game_(std::move(game_folder)), mods_(std::move(mod_folder)) {
    linux_game_ = game_.string();
    windows_game_ = kr::platform::wide_to_utf8(kr::winsim::windows_path(linux_game_));
    for (std::string name : libraries) {
        // The loader adds ".dll" to a file name without an extension, as LoadLibrary does.
        const size_t cut = name.find_last_of("\\/");
        if (name.find('.', cut == std::string::npos ? 0 : cut) == std::string::npos) name += ".dll";
        libraries_.push_back(kr::winsim::readable_text(name));
    }
}

// `start` is just after the game folder and its separator.
std::string AuthorPaths::author_path(const std::string& line, size_t start, std::vector<fs::path>* files) const {
    size_t end = start;
    while (end < line.size() && !ends_path(line[end])) ++end;
    // The longest stretch that names a file of the author's folder; names may hold spaces, so
    // shorter stretches are tried at each space and at trailing punctuation.
    std::string text = line.substr(start, end - start);
    // No file name holds a control byte: what looks like one here is not a file (a name read from
    // a UTF-16 list, its NULs and all).
    if (std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; })) return {};
    std::string found;
    fs::path real;  // the author's file as Windows finds it, whatever the letter case
    bool in_mods = false;
    for (size_t len = text.size(); len > 0; --len) {
        if (len < text.size() && !(text[len] == ' ' || text[len] == ',' || text[len] == ')' || text[len] == ';')) continue;
        fs::path rel = relative_from(text.substr(0, len));
        if (rel.empty() || rel.is_absolute() || *rel.begin() == "..") continue;
        real = sim::windows_case(mods_ / rel);
        if (file_exists(real)) {
            found = text.substr(0, len);
            in_mods = true;
            break;
        }
        if (file_exists(game_ / rel)) return {};  // the game folder's own (a built library)
    }
    bool listed = false;
    if (!in_mods) {
        for (const std::string& library : libraries_)
            if (library.size() > found.size() && text.compare(0, library.size(), library) == 0 &&
                (library.size() == text.size() || std::string_view(" ,);").find(text[library.size()]) != std::string_view::npos)) {
                found = library;
                listed = true;
            }
        if (!listed) found = text.substr(0, text.find(' '));
        while (!listed && !found.empty() && (found.back() == '.' || found.back() == ',' || found.back() == ')'))
            found.pop_back();
        if (found.empty()) return {};
    }
    std::string out = kr::winsim::readable_text((in_mods ? real : mods_ / relative_from(found)).string());
    if (listed) out = "\"" + out + "\"";
    size_t after = start + found.size();
    if (in_mods && after + 1 < line.size() && line[after] == ':' && std::isdigit(static_cast<unsigned char>(line[after + 1]))) {
        size_t digits = after + 1;
        while (digits < line.size() && std::isdigit(static_cast<unsigned char>(line[digits]))) ++digits;
        out += line.substr(after, digits - after);
    }
    if (!in_mods) out += ", which is not there";
    if (in_mods && files) files->push_back(real);
    return out;
}

std::string AuthorPaths::annotate(const std::string& printed, std::vector<fs::path>* files) const {
    // A mod prints names in the ANSI code page: read so, a name is found in the author's folder
    // however its file system spells it, and the terminal shows letters, not stray bytes.
    const std::string line = kr::winsim::readable_text(printed);
    std::string notes;
    for (const std::string* prefix : {&windows_game_, &linux_game_}) {
        for (size_t at = line.find(*prefix); at != std::string::npos; at = line.find(*prefix, at + 1)) {
            size_t start = at + prefix->size();
            if (start >= line.size() || (line[start] != '\\' && line[start] != '/')) continue;
            std::string path = author_path(line, start + 1, files);
            if (path.empty() || notes.find(path) != std::string::npos) continue;
            notes += notes.empty() ? "   [in your folder: " : "; ";
            notes += path;
        }
    }
    return notes.empty() ? line : line + notes + "]";
}

}  // namespace demo
