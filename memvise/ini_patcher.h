#pragma once
// Writes the byte patches of "Memvise.ini" into the running process when the file's General/Hash
// names the host build the loader reported.
#include <string>

#include "memvise/patch_text.h"
#include "platform/win.h"

namespace memvise {

// What CheckVersion handed over; nothing is patched before it ran.
struct StoredDigest {
    bool stored = false;
    Digest bytes{};
};

// Read limits of the ini texts, in characters with the terminating NUL. The lists of sections and
// of keys start at their limit and are read whole however long they are.
inline constexpr DWORD kHashChars = 64;
inline constexpr DWORD kListChars = 1024;
inline constexpr DWORD kValueChars = 1024;

// "Memvise.ini" in the folder of the library `self`; empty when the library's path cannot be had
// whole.
std::string ini_path_beside(HMODULE self);

// Applies every enabled section of the file when its Hash equals the stored digest, and flushes
// the instruction cache once if anything was written. Returns whether anything was written.
bool apply_ini(const std::string& ini_path, const StoredDigest& digest);

// One section: all its keys or none of them. Returns whether it wrote anything.
bool apply_section(const std::string& ini_path, const std::string& section);

}  // namespace memvise
