#pragma once
// A scratch game folder for a simulated session: a mod folder copied into a fresh folder under
// /tmp, with the built libraries its modstack.txt lists beside its files, as a player's game
// folder holds what the player installed and nothing more.
#include <filesystem>
#include <string>
#include <vector>

namespace sim {

// The built library a modstack.txt line names, matched as the loader finds a file on Windows:
// by its file name whatever the letter case, ".dll" added to a name without an extension. Answers
// the built library's own name, or an empty string when the line names none of them.
std::string built_library_for(const std::string& mod_stack_line);

// The folder made ("/tmp/<prefix>-XXXXXX"), or an empty path with `error` saying why; a folder
// that could not be filled is removed again. `listed` is modstack.txt's list: each line naming a
// built library gets that library copied to the place the line names. A file of the mod folder
// that a built library replaces (an older build the author copied in) is added to `replaced`, by
// its path in the game folder.
std::filesystem::path make_game_folder(const std::filesystem::path& mod_folder, const std::filesystem::path& built_libraries,
                                       const std::vector<std::string>& listed, const std::string& prefix, std::string& error,
                                       std::vector<std::string>* replaced = nullptr);

}  // namespace sim
