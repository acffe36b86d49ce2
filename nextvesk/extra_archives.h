#pragma once
// The extra data archives the script names, and the hook the host's start-up code calls to add
// its own archives and these.
#include <string>
#include <vector>

#include "platform/win.h"

namespace nextvesk {

// Paths in the order they were added; duplicates stay. Written while the script runs, read once
// by load_archives_hook.
extern std::vector<std::string> dat_file_list;

void append_dat_path(const std::string& path);
// Removes every entry equal, byte for byte, to path; the others keep their order.
void remove_dat_path(const std::string& path);

// Called by the host's start-up code (cdecl, no arguments) in place of its own three archive
// calls: adds the base archives and the extra ones, runs the balance installer and starts the
// title timer, whose identifier it returns. A missing extra archive ends the process (code 1).
UINT_PTR __attribute__((cdecl, force_align_arg_pointer)) load_archives_hook() noexcept;

}  // namespace nextvesk
