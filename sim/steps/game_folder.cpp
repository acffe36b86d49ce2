/*
 * Builds a disposable game folder under /tmp. make_game_folder makes it with mkdtemp and copies
 * the mod folder in. Then, for each modstack.txt line that built_library_for maps to a known
 * library and folder_of maps to a place inside, it copies that built library there, first removing
 * the mod folder's own copy in any letter case. The first error stops the loop, sets `error` and
 * removes the whole folder. A replaced file is recorded only once, by its path relative to the
 * game folder.
 */
#include "sim/steps/game_folder.h"

#include <stdlib.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <system_error>

#include "sim/programs/windows_case.h"

namespace fs = std::filesystem;

namespace sim {

namespace {
// The only names a line can resolve to; matching ignores letter case, and the answer keeps this
// spelling.
const char* const kLibraries[] = {"vesk2.dll", "NextVesk.dat", "Memvise.dll", "Quimbel.dll"};

// Lengths must match; bytes are cast to unsigned char before std::tolower, which needs that for
// bytes above 127.
bool same_name(const std::string& a, const char* b) {
    if (a.size() != std::strlen(b)) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
    return true;
}

// The line's folder part as a relative host path ("mods\x.dll" -> "mods"); empty for a bare name.
// A folder outside the game folder (a drive, a root, "..") gets no library: the scratch copy
// never writes outside itself, and the loader then says the file is not there.
std::optional<fs::path> folder_of(const std::string& line) {
    // The last slash of either kind splits the folder from the file name.
    size_t cut = line.find_last_of("\\/");
    if (cut == std::string::npos) return fs::path();
    // Any colon, a leading slash or ".." anywhere rejects the line, even ".." inside a name such
    // as "a..b/x.dll".
    if (line.find(':') != std::string::npos || line[0] == '\\' || line[0] == '/' || line.find("..") != std::string::npos)
        return std::nullopt;
    std::string folder = line.substr(0, cut);
    for (char& c : folder)
        if (c == '\\') c = '/';
    while (folder.rfind("./", 0) == 0) folder.erase(0, 2);
    // "./x.dll" leaves ".", which means the game folder itself.
    if (folder == ".") folder.clear();
    return folder;
}

bool same_content(const fs::path& a, const fs::path& b) {
    std::error_code ea, eb;
    const auto size = fs::file_size(a, ea);
    // Sizes are compared first, so files of different length are never read; an error getting
    // either size counts as different.
    if (ea || size != fs::file_size(b, eb) || eb) return false;
    std::ifstream x(a, std::ios::binary), y(b, std::ios::binary);
    return std::equal(std::istreambuf_iterator<char>(x), std::istreambuf_iterator<char>(), std::istreambuf_iterator<char>(y));
}
}  // namespace

std::string built_library_for(const std::string& line) {
    size_t cut = line.find_last_of("\\/");
    // "mods\\Memvise" gives "Memvise", then "Memvise.dll", which matches; "NextVesk" becomes
    // "NextVesk.dll" and matches nothing, since the list holds "NextVesk.dat".
    std::string name = cut == std::string::npos ? line : line.substr(cut + 1);
    if (name.find('.') == std::string::npos) name += ".dll";
    for (const char* lib : kLibraries)
        if (same_name(name, lib)) return lib;
    return {};
}

fs::path make_game_folder(const fs::path& mod_folder, const fs::path& built_libraries, const std::vector<std::string>& listed,
                          const std::string& prefix, std::string& error, std::vector<std::string>* replaced) {
    // mkdtemp rewrites the trailing XXXXXX in place, so the name is copied into a writable,
    // NUL-terminated buffer.
    std::string name = "/tmp/" + prefix + "-XXXXXX";
    std::vector<char> scratch(name.begin(), name.end());
    scratch.push_back('\0');
    if (::mkdtemp(scratch.data()) == nullptr) {
        error = std::string("cannot make a scratch game folder in /tmp: ") + std::strerror(errno);
        return {};
    }
    fs::path game = scratch.data();
    std::error_code ec;
    fs::copy(mod_folder, game, fs::copy_options::recursive | fs::copy_options::overwrite_existing, ec);
    if (ec) error = "cannot copy " + mod_folder.string() + " into the game folder: " + ec.message();
    // With !ec in the condition, the loop stops at the first failure.
    for (size_t i = 0; !ec && i < listed.size(); ++i) {
        std::string lib = built_library_for(listed[i]);
        std::optional<fs::path> place = folder_of(listed[i]);
        // A line naming no built library, or a folder outside the game folder, is skipped without
        // an error.
        if (lib.empty() || !place) continue;
        fs::path folder = game / *place;
        fs::create_directories(folder, ec);
        // The mod folder's own copy, in any letter case, as Windows would find it.
        const fs::path own = windows_case(folder / lib);
        std::error_code none;
        // Only a regular file whose bytes differ from the built library is reported; an identical
        // copy is overwritten without a note.
        if (!ec && replaced && fs::is_regular_file(own, none) && !same_content(own, built_libraries / lib)) {
            const std::string shown = fs::relative(own, game).generic_string();
            if (std::find(replaced->begin(), replaced->end(), shown) == replaced->end()) replaced->push_back(shown);
        }
        // Removed when its name differs from the library's only in letter case, so the folder does
        // not keep two files that Windows would treat as one.
        if (!ec && own != folder / lib) fs::remove(own, ec);
        if (!ec) fs::copy_file(built_libraries / lib, folder / lib, fs::copy_options::overwrite_existing, ec);
        if (ec) error = "cannot copy the built " + lib + " (" + built_libraries.string() + "): " + ec.message();
    }
    if (!ec) return game;
    // Removes the partly filled folder; `error` already holds the reason.
    fs::remove_all(game, ec);
    return {};
}

}  // namespace sim
