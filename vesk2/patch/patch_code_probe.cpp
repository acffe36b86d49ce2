// The simulator's view of the per-match patch code, so that the demo can name the patch file and
// function whose code faulted or never ended. Only the Linux build, which runs in the simulator,
// has it; the game's library exports only what its loader calls.
#ifndef _WIN32
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

#include "host/image.h"
#include "platform/file_access.h"
#include "vesk2/patch/host_instruction_printer.h"
#include "vesk2/patch/match_patches.h"

namespace {

constexpr uint32_t kLongestInstruction = 15;

// The host byte at `address` as it was before the patch's entry jump went in.
bool original_byte(const vesk2::patch_s& patch, uint32_t address, uint8_t& byte) {
    const asmjit::CodeHolder& saved = patch.code_holder;
    if (address - patch.address < patch.displaced_length) {
        if (!saved.isInitialized() || saved.sectionCount() == 0) return false;
        const asmjit::CodeBuffer& buffer = saved.textSection()->buffer();
        if (address - patch.address >= buffer.size()) return false;
        byte = buffer.data()[address - patch.address];
        return true;
    }
    if (!host::kCode.contains(address)) return false;
    byte = *host::at<const uint8_t>(address);
    return true;
}

// The length of the host instruction at `address` as it was before the patch went in.
std::optional<uint32_t> original_length(const vesk2::patch_s& patch, uint32_t address) {
    uint8_t bytes[kLongestInstruction];
    size_t available = 0;
    while (available < kLongestInstruction && original_byte(patch, address + available, bytes[available])) ++available;
    static const vesk2::HostInstructionPrinter printer;
    return printer.length(bytes, available);
}

// Whether `address` lies in host code the patch's entry jump broke: its displaced bytes; a host
// instruction at `address` that runs into them (the jump cut it); or, after them, the rest of a
// host instruction they cut short. The host's own instruction starts before the site are not
// known: that last case is read from each start whose instruction the jump would cut.
bool broke(const vesk2::patch_s& patch, uint32_t address) {
    const uint32_t site = patch.address, end = site + patch.displaced_length;
    if (address - site < patch.displaced_length) return true;
    if (site - address < kLongestInstruction) {
        const auto length = original_length(patch, address);
        return length && address + *length > site;
    }
    if (address - end >= kLongestInstruction) return false;
    for (uint32_t start = site - (kLongestInstruction - 1); start != site; ++start) {
        auto length = original_length(patch, start);
        if (!length || start + *length <= site) continue;
        // Follow the host's instructions from the cut one to the one that holds the displaced end.
        uint32_t at = start;
        while (length && at + *length <= end) {
            at += *length;
            length = original_length(patch, at);
        }
        if (length && at < end && address < at + *length) return true;
    }
    return false;
}

}  // namespace

// When `address` lies in the code of an installed patch: "vesk2's patch code of function <name>
// (<file>:<line of the function>, entered at host 0x<site>)"; in host code its entry jump broke
// (a displaced byte or a host instruction it cut): "host code that vesk2's patch of function <name>
// overwrote (<file>:<line of the patch line>, entered at host 0x<site>)"; null otherwise.
extern "C" __attribute__((visibility("default"))) const char* PatchCodeAtForSimulator(uint32_t address) {
    static std::string text;
    for (const auto& set : vesk2::installed_patch_sets)
        for (const auto& [key, patch] : *set) {
            if (!patch->installed) continue;
            const bool in_block = address - patch->block < patch->block_size;
            if (!in_block && !broke(*patch, address)) continue;
            char site[16];
            std::snprintf(site, sizeof site, "0x%08X", patch->address);
            const uint64_t line = in_block && patch->function ? patch->function->line_number : patch->line_number;
            const std::string where = " (" + kr::platform::wide_to_utf8(patch->file) + ":" + std::to_string(line) +
                                      ", entered at host " + site + ")";
            text = in_block ? "vesk2's patch code of function " + patch->function_name + where
                            : "host code that vesk2's patch of function " + patch->function_name + " overwrote" + where;
            return text.c_str();
        }
    return nullptr;
}
#endif
