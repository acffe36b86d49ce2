#pragma once
// A scratch game folder for a simulated session: a mod folder copied into a fresh folder under
// /tmp, with the built libraries beside its files, as a player's game folder holds them.
#include <filesystem>
#include <string>

namespace sim {

// The folder made ("/tmp/<prefix>-XXXXXX"), or an empty path with `error` saying why; a folder
// that could not be filled is removed again.
std::filesystem::path make_game_folder(const std::filesystem::path& mod_folder, const std::filesystem::path& built_libraries,
                                       const std::string& prefix, std::string& error);

}  // namespace sim
