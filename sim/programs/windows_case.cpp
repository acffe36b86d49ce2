/*
 * Finds a path's Windows-case match by passing its text through the Windows layer's readable-text
 * conversion, widening it, and looking it up as a host path.
 */
#include "sim/programs/windows_case.h"

#include "platform/file_access.h"
#include "platform/linux/test_control.h"

namespace sim {

std::filesystem::path windows_case(const std::filesystem::path& path) {
    return kr::winsim::host_path(kr::platform::utf8_to_wide(kr::winsim::readable_text(path.string())));
}

}  // namespace sim
