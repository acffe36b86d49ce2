// File kinds over lstat, with errno mapped to the Windows error the same failure gives there.
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "platform/file_access.h"
#include "platform/file_status.h"
#include "platform/linux/test_control.h"
#include "platform/win.h"

namespace kr::platform {

namespace {

// ERROR_BAD_NETPATH and ERROR_INVALID_NAME join the two "not found" codes.
constexpr unsigned long kBadNetPath = 53;
constexpr unsigned long kInvalidName = 123;

unsigned long windows_error(int error) {
    switch (error) {
        case ENOENT: return ERROR_FILE_NOT_FOUND;
        case ENOTDIR: return ERROR_PATH_NOT_FOUND;
        case EINVAL:
        case EILSEQ: return kInvalidName;
        case EACCES:
        case EPERM: return ERROR_ACCESS_DENIED;
        case ENAMETOOLONG: return 206;  // ERROR_FILENAME_EXCED_RANGE
        default: return 1117;           // ERROR_IO_DEVICE
    }
}

}  // namespace

FileKind file_kind(const std::wstring& windows_path) {
    // Windows refuses these characters in names before it looks at the disk.
    for (wchar_t c : windows_path) {
        if (c == L'<' || c == L'>' || c == L'"' || c == L'|' || c == L'*' || (c > 0 && c < 32)) return FileKind::none;
    }
    if (windows_path.empty()) return FileKind::none;
    struct stat st;
    if (::lstat(kr::winsim::host_path(windows_path).c_str(), &st) != 0) {
        int error = errno;
        unsigned long code = windows_error(error);
        if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND || code == kBadNetPath || code == kInvalidName)
            return FileKind::none;
        throw FileStatusError(std::string(std::strerror(error)) + ": " + wide_to_utf8(windows_path), code);
    }
    if (S_ISREG(st.st_mode)) return FileKind::regular;
    if (S_ISDIR(st.st_mode)) return FileKind::directory;
    return FileKind::other;
}

}  // namespace kr::platform
