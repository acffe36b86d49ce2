// Windows paths, the Path* helpers and the current directory. Windows paths stay Windows paths
// everywhere; they become host paths only where a file is opened.
#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/file_access.h"
#include "platform/linux/test_control.h"
#include "platform/linux/utf8_sequence.h"
#include "platform/win.h"

namespace {

bool exists(const std::string& p) {
    struct stat st;
    return ::stat(p.c_str(), &st) == 0;
}

// Finds `name` (UTF-8) in `dir` ignoring case, as a Windows file system would; a name on disk
// in Windows-1252, as a Windows program would have written it, is the name it reads as.
std::string match_component(const std::string& dir, const std::string& name) {
    std::string probe = dir.empty() ? name : (dir == "/" ? "/" + name : dir + "/" + name);
    if (name == "." || name == ".." || exists(probe)) return name;
    DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
    if (d == nullptr) return name;
    std::string found = name;
    while (dirent* e = ::readdir(d)) {
        if (::strcasecmp(e->d_name, name.c_str()) == 0 ||
            ::strcasecmp(kr::winsim::readable_text(e->d_name).c_str(), name.c_str()) == 0) {
            found = e->d_name;
            break;
        }
    }
    ::closedir(d);
    return found;
}

template <class Char>
bool is_sep(Char c) { return c == '\\' || c == '/'; }

template <class Char>
bool has_drive(const Char* p) {
    return ((p[0] >= 'A' && p[0] <= 'Z') || (p[0] >= 'a' && p[0] <= 'z')) && p[1] == ':';
}

template <class Char>
size_t length(const Char* p) {
    size_t n = 0;
    while (p[n]) ++n;
    return n;
}

// Length of the root part that PathRemoveFileSpec keeps: "X:\", "\", "X:" or nothing.
template <class Char>
size_t root_length(const Char* p) {
    if (has_drive(p)) return is_sep(p[2]) ? 3 : 2;
    if (p[0] == '\\' && p[1] == '\\') return 2;
    if (is_sep(p[0])) return 1;
    return 0;
}

// Cuts at the last backslash, keeping the root: the backslash after "X:", a lone leading
// backslash and the two of a UNC name stay. A forward slash is an ordinary character here.
template <class Char>
BOOL remove_file_spec(Char* path) {
    if (path == nullptr) return FALSE;
    size_t cut = 0;
    for (size_t i = 0; path[i] != 0; ++i) {
        if (path[i] == '\\') {
            cut = i;
        } else if (path[i] == ':') {
            if (path[i + 1] == '\\') ++i;
            cut = i + 1;
        }
    }
    if (path[cut] == 0) return FALSE;
    bool leading_root = path[cut] == '\\' && (cut == 0 || (cut == 1 && path[0] == '\\'));
    if (leading_root) {
        if (path[cut + 1] == 0) return FALSE;
        path[cut + 1] = 0;
        return TRUE;
    }
    path[cut] = 0;
    return TRUE;
}

template <class Char>
std::basic_string<Char> canonicalize(const std::basic_string<Char>& path) {
    size_t root = root_length(path.c_str());
    std::basic_string<Char> head = path.substr(0, root);
    std::vector<std::basic_string<Char>> parts;
    std::basic_string<Char> cur;
    auto flush = [&] {
        if (cur.size() == 1 && cur[0] == '.') {
        } else if (cur.size() == 2 && cur[0] == '.' && cur[1] == '.') {
            if (!parts.empty()) parts.pop_back();
        } else if (!cur.empty()) {
            parts.push_back(cur);
        }
        cur.clear();
    };
    for (size_t i = root; i < path.size(); ++i) {
        if (is_sep(path[i])) flush(); else cur.push_back(path[i]);
    }
    bool trailing = !path.empty() && path.size() > root && is_sep(path.back());
    flush();
    std::basic_string<Char> out = head;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i) out.push_back('\\');
        out += parts[i];
    }
    if (trailing && !parts.empty()) out.push_back('\\');
    return out;
}

// Windows calls a path absolute when it starts with a backslash or its second character is a
// colon; a forward slash is no root to it.
template <class Char>
BOOL is_relative(const Char* path) {
    if (path == nullptr || path[0] == 0) return TRUE;
    return (path[0] == '\\' || path[1] == ':') ? FALSE : TRUE;
}

template <class Char>
bool is_unc(const Char* p) {
    return p[0] == '\\' && p[1] == '\\';
}

// As Windows: leading backslashes of `more` are dropped unless it is a UNC name; a `more` that
// is still absolute replaces the base instead of being joined to it.
template <class Char>
BOOL append(Char* path, const Char* more) {
    if (path == nullptr || more == nullptr) return FALSE;
    if (!is_unc(more))
        while (*more == '\\') ++more;
    std::basic_string<Char> joined(path);
    std::basic_string<Char> tail(more);
    if (!tail.empty()) {
        if (joined.empty() || !is_relative(more)) {
            joined = tail;
        } else {
            if (!is_sep(joined.back())) joined.push_back('\\');
            joined += tail;
        }
    }
    joined = canonicalize(joined);
    if (joined.size() >= MAX_PATH) return FALSE;
    std::copy(joined.begin(), joined.end(), path);
    path[joined.size()] = 0;
    return TRUE;
}

template <class Char>
DWORD copy_out(const std::basic_string<Char>& text, Char* buffer, DWORD size) {
    if (buffer == nullptr || size <= text.size()) return static_cast<DWORD>(text.size() + 1);
    std::copy(text.begin(), text.end(), buffer);
    buffer[text.size()] = 0;
    return static_cast<DWORD>(text.size());
}

std::wstring current_directory() {
    std::vector<char> buf(4096);
    while (::getcwd(buf.data(), buf.size()) == nullptr) buf.resize(buf.size() * 2);
    return kr::winsim::windows_path(buf.data());
}

}  // namespace

namespace kr::winsim {

std::string host_path(const std::wstring& windows) {
    std::string text = kr::platform::wide_to_utf8(windows);
    std::replace(text.begin(), text.end(), '\\', '/');
    bool absolute = false;
    if (text.size() >= 2 && has_drive(text.c_str())) {
        text.erase(0, 2);
        absolute = !text.empty() && text[0] == '/';
        if (text.empty()) { text = "/"; absolute = true; }
    } else if (!text.empty() && text[0] == '/') {
        absolute = true;
    }
    if (exists(text)) return text;
    // Resolve component by component, ignoring case where the exact name is missing.
    std::string out = absolute ? "/" : "";
    size_t i = absolute ? 1 : 0;
    while (i <= text.size()) {
        size_t j = text.find('/', i);
        if (j == std::string::npos) j = text.size();
        std::string comp = text.substr(i, j - i);
        if (!comp.empty()) {
            std::string real = match_component(out, comp);
            if (!out.empty() && out.back() != '/') out.push_back('/');
            out += real;
        }
        i = j + 1;
    }
    if (!text.empty() && text.back() == '/' && !out.empty() && out.back() != '/') out.push_back('/');
    return out.empty() ? text : out;
}

std::string readable_text(const std::string& bytes) {
    std::string out;
    for (size_t i = 0; i < bytes.size();) {
        if (size_t n = utf8_sequence_length(bytes, i)) {
            out.append(bytes, i, n);
            i += n;
        } else {
            out += kr::platform::wide_to_utf8(kr::platform::ansi_to_wide(bytes.substr(i++, 1)));
        }
    }
    return out;
}

std::wstring windows_path(const std::string& host) {
    std::wstring w = kr::platform::utf8_to_wide(host);
    std::replace(w.begin(), w.end(), L'/', L'\\');
    if (!w.empty() && w[0] == L'\\') w = L"Z:" + w;
    return w;
}

}  // namespace kr::winsim

extern "C" BOOL WINAPI PathRemoveFileSpecA(LPSTR path) { return remove_file_spec(path); }
extern "C" BOOL WINAPI PathRemoveFileSpecW(LPWSTR path) { return remove_file_spec(path); }
extern "C" BOOL WINAPI PathAppendA(LPSTR path, LPCSTR more) { return append(path, more); }
extern "C" BOOL WINAPI PathAppendW(LPWSTR path, LPCWSTR more) { return append(path, more); }
extern "C" BOOL WINAPI PathIsRelativeA(LPCSTR path) { return is_relative(path); }
extern "C" BOOL WINAPI PathIsRelativeW(LPCWSTR path) { return is_relative(path); }

extern "C" BOOL WINAPI PathFileExistsW(LPCWSTR path) {
    if (path == nullptr || *path == 0) return FALSE;
    return exists(kr::winsim::host_path(path)) ? TRUE : FALSE;
}
extern "C" BOOL WINAPI PathFileExistsA(LPCSTR path) {
    if (path == nullptr) return FALSE;
    std::wstring w = kr::platform::ansi_to_wide(path);
    return PathFileExistsW(w.c_str());
}

extern "C" DWORD WINAPI GetCurrentDirectoryW(DWORD size, LPWSTR buffer) { return copy_out(current_directory(), buffer, size); }
extern "C" DWORD WINAPI GetCurrentDirectoryA(DWORD size, LPSTR buffer) {
    return copy_out(kr::platform::wide_to_ansi(current_directory()), buffer, size);
}

extern "C" BOOL WINAPI SetCurrentDirectoryW(LPCWSTR path) {
    if (path == nullptr || *path == 0) { SetLastError(ERROR_INVALID_PARAMETER); return FALSE; }
    if (::chdir(kr::winsim::host_path(path).c_str()) != 0) { SetLastError(ERROR_PATH_NOT_FOUND); return FALSE; }
    return TRUE;
}
extern "C" BOOL WINAPI SetCurrentDirectoryA(LPCSTR path) {
    if (path == nullptr) { SetLastError(ERROR_INVALID_PARAMETER); return FALSE; }
    std::wstring w = kr::platform::ansi_to_wide(path);
    return SetCurrentDirectoryW(w.c_str());
}
