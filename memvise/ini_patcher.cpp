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

// A NUL-separated list, read whole: the buffer starts at the list limit and grows until the list
// fits, as the profile call's result tells (it gives size - 2 when it had to cut). A cut name would
// be another key, and so another address.
std::vector<std::string> read_list(const char* section, const std::string& ini_path) {
    std::vector<char> buffer(kListChars);
    DWORD length = 0;
    for (;;) {
        length = GetPrivateProfileStringA(section, nullptr, "", buffer.data(), static_cast<DWORD>(buffer.size()),
                                          ini_path.c_str());
        if (length + 2 < buffer.size()) break;
        buffer.resize(buffer.size() * 2);
    }
    std::vector<std::string> names;
    for (size_t pos = 0; pos < length && buffer[pos] != 0;) {
        size_t n = std::strlen(buffer.data() + pos);
        names.emplace_back(buffer.data() + pos, n);
        pos += n + 1;
    }
    return names;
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
    std::vector<std::string> keys = read_list(section.c_str(), ini_path);
    if (keys.empty()) return false;

    std::vector<KeyPatch> patches;
    for (const auto& key : keys) {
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

    bool wrote = false;
    for (const auto& section : read_list(nullptr, ini_path)) {
        if (lstrcmpiA(section.c_str(), kGeneral) == 0) continue;
        if (apply_section(ini_path, section)) wrote = true;
    }
    if (wrote) FlushInstructionCache(GetCurrentProcess(), nullptr, 0);
    return wrote;
}

}  // namespace memvise
