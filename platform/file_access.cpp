/*
 * Reads a whole file through open_file in 64 KiB chunks and tells whether a path names a regular
 * file. A status error other than absence makes is_regular_file answer false.
 */
#include "platform/file_access.h"

#include "platform/file_status.h"

namespace kr::platform {

std::optional<std::string> read_file(const std::wstring& windows_path) {
    std::FILE* f = open_file(windows_path, "rb");
    if (f == nullptr) return std::nullopt;
    std::string data;
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) data.append(buf, n);
    // A read error also ends the loop, so it is checked here to keep a partial read from coming
    // back as the whole file.
    bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (failed) return std::nullopt;
    return data;
}

bool is_regular_file(const std::wstring& windows_path) {
    try {
        return file_kind(windows_path) == FileKind::regular;
    } catch (const FileStatusError&) {
        return false;
    }
}

}  // namespace kr::platform
