#pragma once
// The fragment file: the replacement machine code of every patch site, supplied beside the module
// because the bytes are the character's content and are not built in.
//
// Form (all integers u32 little-endian):
//   magic      8 bytes "QMBLFRAG"
//   version    1
//   fragments  count F, then F fragments: length L, relocation count R, L code bytes,
//              R relocations {offset in the fragment, absolute host target}
//   sites      count 342, then 342 entries {host address, replaced length, fragment index}
// Nothing may follow. Each relocation marks a 32-bit relative displacement of a call (E8), a jump
// (E9) or a conditional near jump (0F 80..8F) whose four bytes hold DE AD BE EF in the file; its
// target lies in the host's code. The sites are exactly those of the site table, each once, in any
// order, and the trampolines of all sites fit the code pool.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "quimbel/patch_sites.h"

namespace quimbel {

inline constexpr char kFragmentMagic[8] = {'Q', 'M', 'B', 'L', 'F', 'R', 'A', 'G'};
inline constexpr uint32_t kFragmentFileVersion = 1;
inline constexpr uint32_t kRelocationPlaceholder = 0xEFBEADDE;  // DE AD BE EF in memory
// The file the module reads beside itself at attach.
inline constexpr const char* kFragmentFileName = "Quimbel.fragments";

struct Relocation {
    uint32_t offset;  // of the displacement within the fragment
    uint32_t target;  // absolute host address
};

struct CodeFragment {
    std::vector<uint8_t> bytes;
    std::vector<Relocation> relocations;
};

struct FragmentSet {
    std::vector<CodeFragment> fragments;
    std::array<uint32_t, kSiteCount> site_fragment{};  // by site number of the site table

    // Bytes the trampolines of all sites take in the code pool.
    uint32_t trampoline_bytes() const;
};

// Nullopt with `error` set when the data is not a complete, consistent fragment file.
std::optional<FragmentSet> parse_fragment_file(std::span<const uint8_t> data, std::string& error);
// Reads and parses a file; a file that cannot be read is an error like any other.
std::optional<FragmentSet> load_fragment_file(const std::wstring& windows_path, std::string& error);

}  // namespace quimbel
