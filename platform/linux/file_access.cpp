#include <sys/stat.h>

#include "platform/file_access.h"
#include "platform/linux/test_control.h"

namespace kr::platform {

std::FILE* open_file(const std::wstring& windows_path, const char* mode) {
    return std::fopen(kr::winsim::host_path(windows_path).c_str(), mode);
}

std::optional<std::string> read_file(const std::wstring& windows_path) {
    std::FILE* f = open_file(windows_path, "rb");
    if (f == nullptr) return std::nullopt;
    std::string data;
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) data.append(buf, n);
    bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (failed) return std::nullopt;
    return data;
}

bool is_regular_file(const std::wstring& windows_path) {
    struct stat st;
    return ::stat(kr::winsim::host_path(windows_path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace kr::platform
