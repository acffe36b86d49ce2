/*
 * Converts path text between the file-name code page and wide strings, and joins Windows paths by
 * their roots. The code page is UTF-8 when that is the active page, otherwise the ANSI or OEM page
 * the file APIs currently use. to_wide_fs and to_narrow_fs throw std::runtime_error for a
 * character the page cannot represent. display_narrow and utf8_to_wide_lossy return an empty
 * string instead. resolve_against keeps absolute paths and hands others to join_path.
 */
#include "vesk2/config/path_text.h"

#include <stdexcept>

#include "platform/file_status.h"
#include "platform/win.h"

#ifndef MB_ERR_INVALID_CHARS
#define MB_ERR_INVALID_CHARS 0x00000008
#endif
#ifndef WC_NO_BEST_FIT_CHARS
#define WC_NO_BEST_FIT_CHARS 0x00000400
#endif

namespace vesk2 {

namespace {

UINT file_code_page() {
    if (GetACP() == CP_UTF8) return CP_UTF8;
    return AreFileApisANSI() ? CP_ACP : CP_OEMCP;
}

bool is_sep(wchar_t c) { return c == L'\\' || c == L'/'; }
bool is_letter(wchar_t c) { return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z'); }
bool has_drive(const std::wstring& p) { return p.size() >= 2 && is_letter(p[0]) && p[1] == L':'; }
wchar_t upper(wchar_t c) { return (c >= L'a' && c <= L'z') ? static_cast<wchar_t>(c - 32) : c; }

// "X:" or "\\server" (the server root of a network path), or nothing.
std::wstring root_name(const std::wstring& p) {
    if (has_drive(p)) return p.substr(0, 2);
    // "\\server\share\x" gives "\\server". A path starting with three separators has no root name.
    if (p.size() >= 3 && is_sep(p[0]) && is_sep(p[1]) && !is_sep(p[2])) {
        size_t end = 2;
        while (end < p.size() && !is_sep(p[end])) ++end;
        return p.substr(0, end);
    }
    return {};
}

bool same_root(const std::wstring& a, const std::wstring& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        // Roots compare without case, with '/' and '\' counted as equal, so "c:" matches "C:".
        wchar_t x = is_sep(a[i]) ? L'\\' : upper(a[i]);
        wchar_t y = is_sep(b[i]) ? L'\\' : upper(b[i]);
        if (x != y) return false;
    }
    return true;
}

[[noreturn]] void no_mapping() {
    throw std::runtime_error("No mapping for the Unicode character exists in the target multi-byte code page.");
}

}  // namespace

std::wstring to_wide_fs(std::string_view text) {
    if (text.empty()) return {};
    UINT cp = file_code_page();
    int n = MultiByteToWideChar(cp, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()), nullptr, 0);
    // With MB_ERR_INVALID_CHARS an invalid byte sequence makes the size call fail, and that
    // failure becomes the thrown error.
    if (n <= 0) no_mapping();
    std::wstring out(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(cp, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()), out.data(), n);
    return out;
}

std::string to_narrow_fs(const std::wstring& text) {
    if (text.empty()) return {};
    UINT cp = file_code_page();
    BOOL defaulted = FALSE;
    bool utf8 = cp == CP_UTF8;
    // UTF-8 conversion requires flags 0 and a null default-used pointer. Other pages refuse
    // best-fit substitutes and report a defaulted character.
    int n = WideCharToMultiByte(cp, utf8 ? 0 : WC_NO_BEST_FIT_CHARS, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                nullptr, utf8 ? nullptr : &defaulted);
    // A defaulted character means the narrow text would name a different file, so it is refused
    // rather than returned.
    if (n <= 0 || defaulted) no_mapping();
    std::string out(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(cp, utf8 ? 0 : WC_NO_BEST_FIT_CHARS, text.data(), static_cast<int>(text.size()), out.data(), n,
                        nullptr, nullptr);
    return out;
}

std::string display_narrow(const std::wstring& text) {
    if (text.empty()) return {};
    UINT cp = file_code_page();
    int n = WideCharToMultiByte(cp, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    if (n <= 0) return {};
    std::string out(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(cp, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
    return out;
}

std::wstring utf8_to_wide_lossy(std::string_view text) {
    if (text.empty()) return {};
    int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    if (n <= 0) return {};
    std::wstring out(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
    return out;
}

bool is_absolute_path(const std::wstring& p) {
    // "C:foo" is relative to the current folder of drive C, so it is not absolute. "C:\foo" is.
    if (has_drive(p)) return p.size() >= 3 && is_sep(p[2]);
    if (p.size() >= 3 && is_sep(p[0]) && is_sep(p[1]) && !is_sep(p[2])) return true;  // \\server, \\?\, \\.\ .
    return p.size() >= 4 && is_sep(p[0]) && p[1] == L'?' && p[2] == L'?' && is_sep(p[3]);  // \??\ .
}

std::wstring join_path(const std::wstring& left, const std::wstring& right) {
    std::wstring right_root = root_name(right);
    std::wstring left_root = root_name(left);
    // join_path(L"C:\\mods", L"D:x") returns "D:x" unchanged. join_path(L"C:\\mods", L"c:\\data")
    // shares the root, and its rest "\\data" starts with a separator, so it gives "C:\\data".
    if (!right_root.empty() && !same_root(right_root, left_root)) return right;
    std::wstring rest = right.substr(right_root.size());
    if (!rest.empty() && is_sep(rest[0])) return left_root + rest;
    std::wstring out = left;
    // No separator is added after a bare drive: join_path(L"C:", L"x") gives "C:x", while
    // join_path(L"C:\\mods", L"x") gives "C:\\mods\\x".
    if (!out.empty() && !is_sep(out.back()) && !(out.size() == 2 && has_drive(out))) out += L'\\';
    return out + rest;
}

std::wstring resolve_against(const std::wstring& base, const std::wstring& text) {
    return is_absolute_path(text) ? text : join_path(base, text);
}

bool names_regular_file(const std::wstring& path) {
    return kr::platform::file_kind(path) == kr::platform::FileKind::regular;
}

}  // namespace vesk2
