/*
 * Holds the path and language globals and the script setters that fill them. Relative texts are
 * resolved against mod_folder, so mod_folder must be set before the script runs.
 */
#include "vesk2/config/mod_paths.h"

#include "vesk2/config/path_text.h"

namespace vesk2 {

std::wstring mod_folder;
std::wstring characters_dir;
std::wstring nextvesk_path;
std::wstring config_path;
std::string language;
std::vector<std::string> extra_archives;

std::wstring resolve_mod_relative_path(const std::wstring& text) { return resolve_against(mod_folder, text); }

std::wstring resolve_mod_relative_path(std::string_view text) { return resolve_mod_relative_path(to_wide_fs(text)); }

void set_language(std::string_view text) {
    // Only "en" in any letter case clears language. "eng" or "EN " is stored exactly as given.
    bool english = text.size() == 2 && (text[0] == 'e' || text[0] == 'E') && (text[1] == 'n' || text[1] == 'N');
    language = english ? std::string() : std::string(text);
}

void set_characters_dir(std::string_view text) { characters_dir = resolve_mod_relative_path(text); }

bool set_nextvesk_path(std::string_view text) {
    nextvesk_path = resolve_mod_relative_path(text);
    if (names_regular_file(nextvesk_path)) return true;
    // The fallback path is stored even when it is also missing, and then the answer is false.
    nextvesk_path = join_path(mod_folder, L"NextVesk.dat");
    return names_regular_file(nextvesk_path);
}

bool append_dat(std::string_view text) {
    std::wstring path = resolve_mod_relative_path(text);
    if (!names_regular_file(path)) return false;
    extra_archives.push_back(to_narrow_fs(path));
    return true;
}

}  // namespace vesk2
