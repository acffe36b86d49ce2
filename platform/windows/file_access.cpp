/*
 * Opens files by their wide Windows path and converts text between wide strings and narrow
 * strings, in either the ANSI code page or UTF-8. Each conversion makes two calls: one to measure
 * the output size, one to fill the buffer.
 */
#include "platform/file_access.h"
#include "platform/win.h"

namespace kr::platform {

std::FILE* open_file(const std::wstring& windows_path, const char* mode) {
    // Widened byte by byte, which keeps ASCII modes such as "rb" intact.
    std::wstring wmode(mode, mode + std::char_traits<char>::length(mode));
    return _wfopen(windows_path.c_str(), wmode.c_str());
}

static std::wstring decode(UINT cp, const std::string& text) {
    // Empty input returns early, because a length of 0 makes the conversion call fail.
    if (text.empty()) return {};
    // With a null output and size 0, the call returns the needed length. A failure returns 0,
    // which gives an empty result.
    int n = MultiByteToWideChar(cp, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(cp, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
    return out;
}

static std::string encode(UINT cp, const std::wstring& text) {
    if (text.empty()) return {};
    int n = WideCharToMultiByte(cp, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(cp, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
    return out;
}

std::wstring ansi_to_wide(const std::string& text) { return decode(CP_ACP, text); }
std::string wide_to_ansi(const std::wstring& text) { return encode(CP_ACP, text); }
std::wstring utf8_to_wide(const std::string& text) { return decode(CP_UTF8, text); }
std::string wide_to_utf8(const std::wstring& text) { return encode(CP_UTF8, text); }

}  // namespace kr::platform
