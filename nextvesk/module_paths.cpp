/*
 * Resolves script-given paths against the module's folder, keeping absolute ones unchanged.
 */
#include "nextvesk/module_paths.h"

#include "platform/win.h"

namespace nextvesk {

std::string nextvesk_folder;

std::string resolve_mod_path(const std::string& path) {
    if (!PathIsRelativeA(path.c_str())) return path;
    return nextvesk_folder + "\\" + path;
}

}  // namespace nextvesk
