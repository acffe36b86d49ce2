#pragma once
// The demo runs the mods in a scratch copy of the author's folder, so the paths the mods print
// (script errors, missing files) name a folder that is gone when the author reads them. This
// maps them back: every file of the game folder a printed line names is shown with its path in
// the author's own folder.
#include <filesystem>
#include <string>
#include <vector>

namespace demo {

class AuthorPaths {
public:
    // `libraries`: the names modstack.txt lists, as the loader read them.
    AuthorPaths(std::filesystem::path game_folder, std::filesystem::path mod_folder, const std::vector<std::string>& libraries = {});

    const std::filesystem::path& game_folder() const { return game_; }
    const std::filesystem::path& mod_folder() const { return mods_; }
    // The game folder as the mods see it ("Z:\tmp\kr417-game-...").
    const std::string& windows_game_folder() const { return windows_game_; }

    // The line as readable text (kr::winsim::readable_text), followed by the author's path of each
    // file inside the game folder that it names (with the line number that follows a script's
    // name). A file only the game folder has (a built library) gets nothing; a file neither has is
    // marked as missing: cut at its first blank, unless it is a name modstack.txt lists, which the
    // loader looked for whole and which is shown whole, quoted. Text holding a control byte (the NULs
    // of a UTF-16 list) names no file. `files`, when given, gets each file of the author's folder it
    // names.
    std::string annotate(const std::string& printed, std::vector<std::filesystem::path>* files = nullptr) const;

private:
    std::string author_path(const std::string& line, size_t start, std::vector<std::filesystem::path>* files) const;
    std::filesystem::path game_;
    std::filesystem::path mods_;
    std::string windows_game_;
    std::string linux_game_;
    std::vector<std::string> libraries_;  // as the loader looks for them in the game folder, readable
};

}  // namespace demo
