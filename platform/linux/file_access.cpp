/*
 * Opens a file named by a Windows path through its host path with fopen.
 */
#include "platform/file_access.h"
#include "platform/linux/test_control.h"

namespace kr::platform {

std::FILE* open_file(const std::wstring& windows_path, const char* mode) {
    return std::fopen(kr::winsim::host_path(windows_path).c_str(), mode);
}

}  // namespace kr::platform
