/*
 * Classifies a wide Windows path as none, directory, regular or other from its file attributes.
 * Errors meaning the path is not there count as none. Any other error throws FileStatusError,
 * carrying the system's message text, the UTF-8 path and the error code.
 */
#include "platform/file_status.h"

#include "platform/file_access.h"
#include "platform/win.h"

namespace kr::platform {

namespace {

std::string system_message(DWORD code) {
    char* text = nullptr;
    // FORMAT_MESSAGE_ALLOCATE_BUFFER makes the call allocate the text and store its pointer
    // through `&text`. That text must be freed with LocalFree.
    DWORD n = FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                             nullptr, code, 0, reinterpret_cast<LPSTR>(&text), 0, nullptr);
    std::string out = n && text ? std::string(text, n) : "system error " + std::to_string(code);
    if (text) LocalFree(text);
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
}

}  // namespace

FileKind file_kind(const std::wstring& windows_path) {
    if (windows_path.empty()) return FileKind::none;
    DWORD attributes = GetFileAttributesW(windows_path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        DWORD code = GetLastError();
        if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND || code == ERROR_BAD_NETPATH ||
            code == ERROR_INVALID_NAME)
            return FileKind::none;
        throw FileStatusError(system_message(code) + ": " + wide_to_utf8(windows_path), code);
    }
    // Tested before the directory bit, so a junction or link to a directory, which has both bits,
    // counts as other.
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return FileKind::other;
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return FileKind::directory;
    if (attributes & FILE_ATTRIBUTE_DEVICE) return FileKind::other;
    return FileKind::regular;
}

}  // namespace kr::platform
