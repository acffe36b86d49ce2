// The simulator's view of the per-match patch code, so that the demo can name the patch file and
// function whose code faulted or never ended. Only the Linux build, which runs in the simulator,
// has it; the game's library exports only what its loader calls.
#ifndef _WIN32
#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/file_access.h"
#include "vesk2/patch/match_patches.h"

// "vesk2's patch code of function <name> (<file>:<line>, entered at host 0x<site>)" when `address`
// lies in the code of an installed patch; null otherwise.
extern "C" __attribute__((visibility("default"))) const char* PatchCodeAtForSimulator(uint32_t address) {
    static std::string text;
    for (const auto& set : vesk2::installed_patch_sets)
        for (const auto& [key, patch] : *set) {
            if (!patch->installed || address - patch->block >= patch->block_size) continue;
            char site[16];
            std::snprintf(site, sizeof site, "0x%08X", patch->address);
            const uint64_t line = patch->function ? patch->function->line_number : patch->line_number;
            text = "vesk2's patch code of function " + patch->function_name + " (" + kr::platform::wide_to_utf8(patch->file) +
                   ":" + std::to_string(line) + ", entered at host " + site + ")";
            return text.c_str();
        }
    return nullptr;
}
#endif
