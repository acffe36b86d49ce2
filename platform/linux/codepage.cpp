// The ANSI code page of the stand-in is Windows-1252; wide text is UTF-32 in wchar_t.
#include <cstring>
#include <string>

#include "platform/file_access.h"
#include "platform/linux/utf8_sequence.h"
#include "platform/win.h"

namespace {

// 0x80..0x9F of Windows-1252; 0 marks the five undefined bytes, which map to themselves as
// Windows does.
constexpr char32_t kHigh1252[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Bytes below 0x80, bytes 0xA0..0xFF and the five undefined bytes keep their own value. Each other
// byte in 0x80..0x9F takes the table entry at c - 0x80.
wchar_t from_1252(unsigned char c) {
    if (c >= 0x80 && c <= 0x9F && kHigh1252[c - 0x80] != 0) return static_cast<wchar_t>(kHigh1252[c - 0x80]);
    return static_cast<wchar_t>(c);
}

// Inverts from_1252 by searching the 32 high entries and treating a zero entry as its own byte, so
// U+0081 gives 0x81. Returns false for a character with no byte, such as U+0100.
bool to_1252(wchar_t w, char& out) {
    auto u = static_cast<char32_t>(w);
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) { out = static_cast<char>(u); return true; }
    for (int i = 0; i < 32; ++i) {
        char32_t mapped = kHigh1252[i] != 0 ? kHigh1252[i] : static_cast<char32_t>(0x80 + i);
        if (mapped == u) { out = static_cast<char>(0x80 + i); return true; }
    }
    return false;
}

}  // namespace

namespace kr::platform {

std::wstring ansi_to_wide(const std::string& text) {
    std::wstring out;
    out.reserve(text.size());
    for (unsigned char c : text) out.push_back(from_1252(c));
    return out;
}

// A character to_1252 cannot map becomes '?', so there is always one byte per wide character.
std::string wide_to_ansi(const std::wstring& text) {
    std::string out;
    out.reserve(text.size());
    for (wchar_t w : text) {
        char c;
        out.push_back(to_1252(w, c) ? c : '?');
    }
    return out;
}

// Decodes each sequence that utf8_sequence_length accepts. The lead byte keeps its low 7 - length
// bits and each continuation byte adds 6 more. For example, C3 A9 gives (0x03 << 6) | 0x29 =
// U+00E9.
std::wstring utf8_to_wide(const std::string& text) {
    std::wstring out;
    for (size_t i = 0; i < text.size();) {
        const size_t length = kr::winsim::utf8_sequence_length(text, i);
        if (length == 0) {  // as Windows: U+FFFD, and the next byte is read afresh
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        auto c = static_cast<unsigned char>(text[i]);
        char32_t cp = length == 1 ? c : (c & (0x7F >> length));
        for (size_t k = 1; k < length; ++k) cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        out.push_back(static_cast<wchar_t>(cp));
        i += length;
    }
    return out;
}

// Chooses the byte count from the code point's range. For example, U+20AC is at least 0x800 and
// below 0x10000, so it becomes E2 82 AC.
std::string wide_to_utf8(const std::wstring& text) {
    std::string out;
    for (wchar_t w : text) {
        auto cp = static_cast<char32_t>(w);
        if (cp < 0x80) {
            out.push_back(static_cast<char>(cp));
        } else if (cp < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (cp < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

}  // namespace kr::platform

namespace {

// Only CP_UTF8 goes through the UTF-8 decoder; every other code page is read as Windows-1252.
std::wstring decode(UINT code_page, const std::string& text) {
    return code_page == CP_UTF8 ? kr::platform::utf8_to_wide(text) : kr::platform::ansi_to_wide(text);
}

// used_default is found by converting the result back. The round trip differs from the input
// exactly when some character was replaced by '?'.
std::string encode(UINT code_page, const std::wstring& text, bool* used_default) {
    if (code_page == CP_UTF8) return kr::platform::wide_to_utf8(text);
    std::string out = kr::platform::wide_to_ansi(text);
    if (used_default) {
        std::wstring back = kr::platform::ansi_to_wide(out);
        *used_default = back != text;
    }
    return out;
}

}  // namespace

// With a negative length, the terminating NUL is converted and counted as well. An out_size of 0
// only asks for the needed count. A smaller buffer fails with ERROR_INSUFFICIENT_BUFFER and
// nothing is written.
extern "C" int WINAPI MultiByteToWideChar(UINT code_page, DWORD flags, LPCSTR text, int length, LPWSTR out, int out_size) {
    if (text == nullptr || out_size < 0) { SetLastError(ERROR_INVALID_PARAMETER); return 0; }
    std::string in = length < 0 ? std::string(text, std::strlen(text) + 1) : std::string(text, static_cast<size_t>(length));
    // Invalid UTF-8 is rejected only when the caller asks for it; otherwise each bad byte becomes
    // U+FFFD.
    if (code_page == CP_UTF8 && (flags & MB_ERR_INVALID_CHARS) != 0 && !kr::winsim::well_formed_utf8(in)) {
        SetLastError(ERROR_NO_UNICODE_TRANSLATION);
        return 0;
    }
    std::wstring wide = decode(code_page, in);
    if (out_size == 0) return static_cast<int>(wide.size());
    if (static_cast<size_t>(out_size) < wide.size()) { SetLastError(ERROR_INSUFFICIENT_BUFFER); return 0; }
    std::copy(wide.begin(), wide.end(), out);
    return static_cast<int>(wide.size());
}

// For the ANSI page, default_char is not read: an unmappable character always becomes '?', and
// used_default reports whether that happened.
extern "C" int WINAPI WideCharToMultiByte(UINT code_page, DWORD flags, LPCWSTR text, int length, LPSTR out, int out_size,
                                          LPCSTR default_char, LPBOOL used_default) {
    if (text == nullptr || out_size < 0) { SetLastError(ERROR_INVALID_PARAMETER); return 0; }
    // UTF-8 has no default character, and of the flags Windows takes only WC_ERR_INVALID_CHARS with it.
    if (code_page == CP_UTF8 && (default_char != nullptr || used_default != nullptr)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (code_page == CP_UTF8 && (flags & ~static_cast<DWORD>(WC_ERR_INVALID_CHARS)) != 0) {
        SetLastError(ERROR_INVALID_FLAGS);
        return 0;
    }
    // As with MultiByteToWideChar, a negative length includes the terminating NUL in both the
    // conversion and the returned count.
    std::wstring in = length < 0 ? std::wstring(text, std::wcslen(text) + 1) : std::wstring(text, static_cast<size_t>(length));
    bool defaulted = false;
    std::string narrow = encode(code_page, in, &defaulted);
    if (used_default) *used_default = defaulted ? TRUE : FALSE;
    if (out_size == 0) return static_cast<int>(narrow.size());
    if (static_cast<size_t>(out_size) < narrow.size()) { SetLastError(ERROR_INSUFFICIENT_BUFFER); return 0; }
    std::copy(narrow.begin(), narrow.end(), out);
    return static_cast<int>(narrow.size());
}
