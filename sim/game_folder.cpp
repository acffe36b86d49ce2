/*
 * Builds a throwaway game folder for a simulated session. mkdtemp makes a unique folder under
 * /tmp, the mod folder is copied into it recursively, and then each library in kLibraries is
 * copied from built_libraries beside it. On any failure, error gets a message, the partly filled
 * folder is removed and an empty path is returned, so callers test the result for emptiness.
 */
#include "sim/game_folder.h"

#include <stdlib.h>

#include <cerrno>
#include <cstring>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace sim {

namespace {
const char* const kLibraries[] = {"vesk2.dll", "NextVesk.dat", "Memvise.dll", "Quimbel.dll"};
}  // namespace

fs::path make_game_folder(const fs::path& mod_folder, const fs::path& built_libraries, const std::string& prefix,
                          std::string& error) {
    std::string name = "/tmp/" + prefix + "-XXXXXX";
    // mkdtemp rewrites the trailing XXXXXX in place, so it needs a writable, null-terminated
    // buffer rather than the string's own storage.
    std::vector<char> scratch(name.begin(), name.end());
    scratch.push_back('\0');
    if (::mkdtemp(scratch.data()) == nullptr) {
        error = std::string("cannot make a scratch game folder in /tmp: ") + std::strerror(errno);
        return {};
    }
    fs::path game = scratch.data();
    std::error_code ec;
    fs::copy(mod_folder, game, fs::copy_options::recursive | fs::copy_options::overwrite_existing, ec);
    if (ec) {
        error = "cannot copy " + mod_folder.string() + " into the game folder: " + ec.message();
    } else {
        for (const char* lib : kLibraries) {
            fs::copy_file(built_libraries / lib, game / lib, fs::copy_options::overwrite_existing, ec);
            if (ec) {
                error = std::string("cannot copy the built ") + lib + " (" + built_libraries.string() + "): " + ec.message();
                break;
            }
        }
    }
    if (!ec) return game;
    // remove_all reuses ec, but error already holds the message of the first failure.
    fs::remove_all(game, ec);
    return {};
}

}  // namespace sim
