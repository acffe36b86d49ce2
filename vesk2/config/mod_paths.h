#pragma once
// The folders and files start-up and the configuration script work with, and the script
// functions that set them.
#include <string>
#include <string_view>
#include <vector>

namespace vesk2 {

extern std::wstring mod_folder;        // folder of the vesk2 module file
extern std::wstring characters_dir;    // where added characters keep their folders
extern std::wstring nextvesk_path;     // the NextVesk module start-up binds
// The configuration script. Kept wide so that a mod folder outside the code page still loads.
extern std::wstring config_path;
extern std::string language;           // empty for English
extern std::vector<std::string> extra_archives;

// `text` (file-name code page) as a path: unchanged when absolute, otherwise joined to the mod
// folder. Throws std::runtime_error when the text is not valid in the code page.
std::wstring resolve_mod_relative_path(std::string_view text);
std::wstring resolve_mod_relative_path(const std::wstring& text);

void set_language(std::string_view text);
void set_characters_dir(std::string_view text);
// True when the path (or, failing that, NextVesk.dat in the mod folder) names a regular file.
bool set_nextvesk_path(std::string_view text);
// True when the path names a regular file; it is then added to extra_archives.
bool append_dat(std::string_view text);

}  // namespace vesk2
