#pragma once
// Where NextVesk lives, and how the script's paths resolve against it.
#include <string>

namespace nextvesk {

// The folder of the module file, without a trailing backslash; set by Initialize.
extern std::string nextvesk_folder;

// An absolute path as it is; any other gets nextvesk_folder and one backslash in front. Nothing
// else is normalised.
std::string resolve_mod_path(const std::string& path);

}  // namespace nextvesk
