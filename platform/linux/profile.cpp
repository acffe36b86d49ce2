// The profile (ini) functions. The file is read whole at every call, as text in the ANSI code
// page, or as UTF-16 LE when it starts with that byte-order mark, its text then given in the ANSI
// code page. A UTF-8 mark is no mark to these functions: it stays the first bytes of line 1, so a
// section header there is none. "[name]" opens a section, "key=value" lines belong to it, lines
// whose first non-blank is ';' are comments, blank lines and lines before the first section are
// ignored. Names match without regard to case, the first of two equal sections or keys wins,
// blanks around names and values are dropped and a value wholly inside one kind of quotes loses
// them.
#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_access.h"
#include "platform/win.h"

namespace {

struct Entry {
    std::string key;
    std::optional<std::string> value;  // none for a line without '='
};

struct Section {
    std::string name;
    std::vector<Entry> entries;
};

using Profile = std::vector<Section>;

// Windows counts the end-of-file character among the blanks of an ini line.
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f' || c == '\x1a'; }

std::string_view trim(std::string_view s) {
    while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && is_blank(s.back())) s.remove_suffix(1);
    return s;
}

// Lower case of a Windows-1252 character.
unsigned char fold(unsigned char c) {
    if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) return static_cast<unsigned char>(c + 0x20);
    if (c == 0x8A || c == 0x8C || c == 0x8E) return static_cast<unsigned char>(c + 0x10);
    if (c == 0x9F) return 0xFF;
    return c;
}

int compare_folded(std::string_view a, std::string_view b) {
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        unsigned char x = fold(static_cast<unsigned char>(a[i]));
        unsigned char y = fold(static_cast<unsigned char>(b[i]));
        if (x != y) return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

bool same_name(std::string_view a, std::string_view b) { return compare_folded(a, b) == 0; }

Profile parse(std::string_view text) {
    Profile profile;
    while (!text.empty()) {
        size_t end = text.find('\n');
        std::string_view line = trim(text.substr(0, end));
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (line.empty() || line.front() == ';') continue;
        if (line.front() == '[') {
            size_t close = line.rfind(']');
            if (close != std::string_view::npos) {
                profile.push_back(Section{std::string(line.substr(1, close - 1)), {}});
                continue;
            }
        }
        if (profile.empty()) continue;
        size_t eq = line.find('=');
        Entry entry;
        if (eq == std::string_view::npos) {
            entry.key = std::string(line);
        } else {
            entry.key = std::string(trim(line.substr(0, eq)));
            entry.value = std::string(trim(line.substr(eq + 1)));
        }
        profile.back().entries.push_back(std::move(entry));
    }
    return profile;
}

// Windows takes a file that starts with FF FE as UTF-16 LE, each 16-bit unit one character to
// the ANSI code page; any other file, UTF-16 without the mark too, is taken byte by byte. An odd
// last byte is no character.
std::string ansi_text_of(std::string bytes) {
    if (bytes.size() < 2 || bytes[0] != '\xFF' || bytes[1] != '\xFE') return bytes;
    std::wstring wide;
    for (size_t i = 2; i + 1 < bytes.size(); i += 2)
        wide.push_back(static_cast<wchar_t>(static_cast<unsigned char>(bytes[i]) | static_cast<unsigned char>(bytes[i + 1]) << 8));
    return kr::platform::wide_to_ansi(wide);
}

// The file's sections; none when it cannot be read. A name without a folder would be looked up in
// the Windows folder, which the stand-in does not have.
std::optional<Profile> load(LPCSTR file_name) {
    if (file_name == nullptr) return std::nullopt;
    std::string name(file_name);
    if (name.find_first_of("\\/") == std::string::npos) return std::nullopt;
    auto text = kr::platform::read_file(kr::platform::ansi_to_wide(name));
    if (!text) return std::nullopt;
    return parse(ansi_text_of(std::move(*text)));
}

const Section* find_section(const Profile& profile, std::string_view name) {
    for (const auto& s : profile)
        if (same_name(s.name, name)) return &s;
    return nullptr;
}

const Entry* find_entry(const Section& section, std::string_view key) {
    for (const auto& e : section.entries)
        if (same_name(e.key, key)) return &e;
    return nullptr;
}

std::string_view unquote(std::string_view v) {
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) return v.substr(1, v.size() - 2);
    return v;
}

DWORD copy_value(std::string_view text, LPSTR out, DWORD size) {
    if (out == nullptr || size == 0) return 0;
    size_t n = std::min<size_t>(text.size(), size - 1);
    std::copy_n(text.data(), n, out);
    out[n] = 0;
    return static_cast<DWORD>(n);
}

// Names each followed by a NUL, then one more NUL. When the buffer is too small the last name
// that does not fit is cut to what is left, both NULs still follow, and the result is size - 2.
DWORD copy_list(const std::vector<std::string_view>& names, LPSTR out, DWORD size) {
    if (out == nullptr || size == 0) return 0;
    if (size == 1) {
        out[0] = 0;
        return 0;
    }
    size_t pos = 0;
    size_t room = size - 1;  // the last NUL always has its place
    for (std::string_view name : names) {
        size_t need = name.size() + 1;
        if (need > room) {
            if (room > 0) {
                std::copy_n(name.data(), room - 1, out + pos);
                pos += room - 1;
                out[pos++] = 0;
            }
            out[pos] = 0;
            return size - 2;
        }
        std::copy_n(name.data(), name.size(), out + pos);
        pos += name.size();
        out[pos++] = 0;
        room -= need;
    }
    out[pos] = 0;
    if (pos == 0) out[1] = 0;
    return static_cast<DWORD>(pos);
}

std::string_view without_trailing_blanks(LPCSTR text) {
    std::string_view v = text ? text : "";
    while (!v.empty() && is_blank(v.back())) v.remove_suffix(1);
    return v;
}

// RtlUnicodeStringToInteger with base 0: sign, then 0x / 0o / 0b or decimal, digits up to the
// first character that is none; no digits give 0.
UINT parse_int(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && static_cast<unsigned char>(text[i]) <= ' ') ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    unsigned base = 10;
    if (i + 1 < text.size() && text[i] == '0') {
        if (text[i + 1] == 'x') base = 16;
        else if (text[i + 1] == 'o') base = 8;
        else if (text[i + 1] == 'b') base = 2;
        if (base != 10) i += 2;
    }
    UINT total = 0;
    for (; i < text.size(); ++i) {
        char c = text[i];
        unsigned digit = c >= '0' && c <= '9'   ? static_cast<unsigned>(c - '0')
                         : c >= 'a' && c <= 'z' ? static_cast<unsigned>(c - 'a' + 10)
                         : c >= 'A' && c <= 'Z' ? static_cast<unsigned>(c - 'A' + 10)
                                                : 99u;
        if (digit >= base) break;
        total = total * base + digit;
    }
    return negative ? 0u - total : total;
}

}  // namespace

extern "C" DWORD WINAPI GetPrivateProfileStringA(LPCSTR app, LPCSTR key, LPCSTR default_value, LPSTR out, DWORD size,
                                                 LPCSTR file_name) {
    auto profile = load(file_name);
    SetLastError(profile ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND);
    Profile empty;
    const Profile& p = profile ? *profile : empty;
    if (app == nullptr) {
        std::vector<std::string_view> names;
        for (const auto& s : p)
            if (!s.name.empty()) names.push_back(s.name);
        return copy_list(names, out, size);
    }
    const Section* section = find_section(p, app);
    if (key == nullptr) {
        // A line without '=' is no key to Windows: it is not listed.
        std::vector<std::string_view> keys;
        if (section)
            for (const auto& e : section->entries)
                if (!e.key.empty() && e.value) keys.push_back(e.key);
        return copy_list(keys, out, size);
    }
    const Entry* entry = section ? find_entry(*section, key) : nullptr;
    if (entry == nullptr || !entry->value) {
        if (profile) SetLastError(ERROR_FILE_NOT_FOUND);
        return copy_value(without_trailing_blanks(default_value), out, size);
    }
    return copy_value(unquote(*entry->value), out, size);
}

extern "C" UINT WINAPI GetPrivateProfileIntA(LPCSTR app, LPCSTR key, INT default_value, LPCSTR file_name) {
    char text[30];
    if (GetPrivateProfileStringA(app, key, "", text, sizeof text, file_name) == 0) return static_cast<UINT>(default_value);
    return parse_int(text);
}

extern "C" DWORD WINAPI GetPrivateProfileSectionNamesA(LPSTR out, DWORD size, LPCSTR file_name) {
    return GetPrivateProfileStringA(nullptr, nullptr, nullptr, out, size, file_name);
}

extern "C" int WINAPI lstrcmpiA(LPCSTR a, LPCSTR b) {
    if (a == nullptr || b == nullptr) return a == b ? 0 : (a == nullptr ? -1 : 1);
    return compare_folded(a, b);
}
