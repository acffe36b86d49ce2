// The simulator's view of the trampolines, so that the demo can name the site whose fragment
// faulted or never ended. Only the Linux build, which runs in the simulator, has it; the
// framework loads the game's library for its character exports only.
#ifndef _WIN32
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "quimbel/fragment_file.h"
#include "quimbel/patch_engine.h"

namespace {

constexpr uint8_t kJmp = 0xE9;
constexpr uint32_t kJmpLength = 5;

uint32_t u32(const void* p) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p)); }

// The trampolines follow one another in the code pool in site order, so each ends where the next
// begins; the last ends with its jump back to the host, after its site's replaced bytes.
uint32_t last_trampoline_end(const quimbel::PatchRecord& r) {
    const uint32_t back = r.address + r.length;
    for (const uint8_t* p = r.trampoline; p < quimbel::code_pool().end() - (kJmpLength - 1); ++p) {
        uint32_t displacement;
        std::memcpy(&displacement, p + 1, 4);
        if (*p == kJmp && u32(p) + kJmpLength + displacement == back) return u32(p) + kJmpLength;
    }
    return u32(r.trampoline);
}

}  // namespace

// "Quimbel's code for site <n> (host 0x<address>) from Quimbel.fragments" when `address` lies in
// a site's trampoline; null otherwise.
extern "C" __attribute__((visibility("default"))) const char* PatchCodeAtForSimulator(uint32_t address) {
    static std::string text;
    const quimbel::PatchRecordArray& records = quimbel::patch_records();
    for (uint32_t i = 0; i < records.size(); ++i) {
        const quimbel::PatchRecord r = records[i];
        const uint32_t end = i + 1 < records.size() ? u32(records[i + 1].trampoline) : last_trampoline_end(r);
        if (address < u32(r.trampoline) || address >= end) continue;
        char site[16];
        std::snprintf(site, sizeof site, "0x%08X", r.address);
        text = "Quimbel's code for site " + std::to_string(i) + " (host " + site + ") from " + quimbel::kFragmentFileName;
        return text.c_str();
    }
    return nullptr;
}
#endif
