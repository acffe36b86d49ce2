#include "memvise/ini_patcher.h"

#include <cstring>
#include <vector>

#include "memvise/unlocked_pages.h"

namespace memvise {

namespace {

constexpr const char* kIniName = "Memvise.ini";
constexpr const char* kGeneral = "General";
constexpr const char* kHashKey = "Hash";
constexpr const char* kEnabledKey = "Enabled";

struct KeyPatch {
    uint32_t address;
    std::vector<uint8_t> bytes;
};

// A NUL-separated list read within the list limit. The list is read with two spare characters so
// that a list the limit would cut can be told from one that fits exactly.
struct NameList {
    std::vector<std::string> names;  // the names that fit the limit whole
    bool cut = false;                // some names lay beyond the limit
};

NameList read_list(const char* section, const std::string& ini_path) {
    std::vector<char> buffer(kListChars + 2);
    DWORD length = GetPrivateProfileStringA(section, nullptr, "", buffer.data(), static_cast<DWORD>(buffer.size()),
                                            ini_path.c_str());
    NameList list;
    list.cut = length + 1 > kListChars;
    size_t used = 0;
    for (size_t pos = 0; pos < length && buffer[pos] != 0;) {
        size_t n = std::strlen(buffer.data() + pos);
        if (used + n + 1 > kListChars - 1) break;
        list.names.emplace_back(buffer.data() + pos, n);
        used += n + 1;
        pos += n + 1;
    }
    return list;
}

// The value of a key, or nothing when the value limit would cut it: a cut value would parse as a
// shorter, different patch.
std::optional<std::string> read_value(const std::string& section, const std::string& key, const std::string& ini_path) {
    std::vector<char> buffer(kValueChars + 1);
    DWORD length = GetPrivateProfileStringA(section.c_str(), key.c_str(), "", buffer.data(),
                                            static_cast<DWORD>(buffer.size()), ini_path.c_str());
    if (length >= kValueChars) return std::nullopt;
    return std::string(buffer.data(), length);
}

}  // namespace

std::string ini_path_beside(HMODULE self) {
    char path[1024] = {};
    DWORD length = GetModuleFileNameA(self, path, sizeof path);
    // A cut path names another folder.
    if (length == 0 || length >= sizeof path) return {};
    PathRemoveFileSpecA(path);
    if (!PathAppendA(path, kIniName)) return {};
    return path;
}

bool apply_section(const std::string& ini_path, const std::string& section) {
    if (GetPrivateProfileIntA(section.c_str(), kEnabledKey, 0, ini_path.c_str()) == 0) return false;
    NameList keys = read_list(section.c_str(), ini_path);
    // Some keys out of reach: applying the rest would leave the section half done.
    if (keys.names.empty() || keys.cut) return false;

    std::vector<KeyPatch> patches;
    for (const auto& key : keys.names) {
        auto address = parse_address_key(key);
        if (!address) continue;
        auto value = read_value(section, key, ini_path);
        if (!value) continue;
        auto bytes = parse_patch_bytes(*value);
        if (bytes.empty()) continue;
        patches.push_back(KeyPatch{*address, std::move(bytes)});
    }
    if (patches.empty()) return false;

    // Every page of the section must open before any byte is written.
    UnlockedPages pages;
    for (const auto& patch : patches)
        if (!pages.unlock(patch.address, patch.bytes.size())) return false;
    for (const auto& patch : patches)
        std::memcpy(reinterpret_cast<void*>(static_cast<uintptr_t>(patch.address)), patch.bytes.data(), patch.bytes.size());
    pages.restore();
    return true;
}

bool apply_ini(const std::string& ini_path, const StoredDigest& digest) {
    if (!digest.stored || ini_path.empty()) return false;
    char hash[kHashChars] = {};
    GetPrivateProfileStringA(kGeneral, kHashKey, "", hash, kHashChars, ini_path.c_str());
    auto wanted = parse_digest(hash);
    if (!wanted || *wanted != digest.bytes) return false;

    NameList sections = read_list(nullptr, ini_path);
    bool wrote = false;
    for (const auto& section : sections.names) {
        if (lstrcmpiA(section.c_str(), kGeneral) == 0) continue;
        if (apply_section(ini_path, section)) wrote = true;
    }
    if (wrote) FlushInstructionCache(GetCurrentProcess(), nullptr, 0);
    return wrote;
}

}  // namespace memvise
