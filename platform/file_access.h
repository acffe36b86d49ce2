#pragma once
// Opening files by Windows path. On Windows the path goes to the CRT as it is; the stand-in maps
// it to the host file system at this point and nowhere earlier.
#include <cstdio>
#include <optional>
#include <string>

namespace kr::platform {

// fopen over a wide Windows path; mode as for fopen ("rb", "wb" ...).
std::FILE* open_file(const std::wstring& windows_path, const char* mode);
// The whole file, or nothing when it cannot be opened or read.
std::optional<std::string> read_file(const std::wstring& windows_path);
bool is_regular_file(const std::wstring& windows_path);

// Windows-1252 <-> UTF-16/32 as the ANSI functions convert; characters outside the code page
// become '?', as Windows' best-fit-free conversion gives.
std::wstring ansi_to_wide(const std::string& text);
std::string wide_to_ansi(const std::wstring& text);
std::wstring utf8_to_wide(const std::string& text);
std::string wide_to_utf8(const std::wstring& text);

}  // namespace kr::platform
