// The simulator's view of the per-match patch code, so that the demo can name the patch file and
// function whose code faulted or never ended. Only the Linux build, which runs in the simulator,
// has it; the game's library exports only what its loader calls.
#ifndef _WIN32
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "host/image.h"
#include "platform/file_access.h"
#include "vesk2/patch/host_instruction_printer.h"
#include "vesk2/patch/match_patches.h"
#include "vesk2/patch/patch_entry_record.h"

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

// Up to one longest instruction of the host bytes from `address` as they were before the patch went
// in; answers how many there are.
size_t original_bytes(const vesk2::patch_s& patch, uint32_t address, uint8_t (&bytes)[kLongestInstruction]) {
    size_t available = 0;
    while (available < kLongestInstruction && original_byte(patch, address + available, bytes[available])) ++available;
    return available;
}

const vesk2::HostInstructionPrinter& printer() {
    static const vesk2::HostInstructionPrinter printer;
    return printer;
}

// The length of the host instruction at `address` as it was before the patch went in.
std::optional<uint32_t> original_length(const vesk2::patch_s& patch, uint32_t address) {
    uint8_t bytes[kLongestInstruction];
    const size_t available = original_bytes(patch, address, bytes);
    return printer().length(bytes, available);
}

// How sure the probe is that the patch's entry jump broke the host code at an address.
enum class Broke { no, maybe, yes };

// Where the host's own instructions may start at the site or across it. The code before a site is
// known only as bytes, and the same bytes decode differently from each start. The look goes back
// two longest instructions from the site: its first fifteen positions count as possible starts
// (what precedes them is not looked at), and a later one when an instruction from a possible start
// ends there. Padding and the ends of the host's own instructions make the site possible; a site
// inside an instruction usually is not.
std::vector<uint32_t> starts_through_site(const vesk2::patch_s& patch) {
    const uint32_t site = patch.address;
    const uint32_t first = site - std::min(site - host::kCode.start, 2 * kLongestInstruction - 1);
    std::vector<bool> possible(site - first + 1);
    std::vector<uint32_t> starts;
    for (uint32_t at = first; at <= site; ++at) {
        if (at - first >= kLongestInstruction && !possible[at - first]) continue;
        const auto length = original_length(patch, at);
        if (!length) continue;
        if (at + *length <= site) possible[at + *length - first] = true;
        if (at == site || at + *length > site) starts.push_back(at);
    }
    return starts;
}

// Whether `address`, past the displaced bytes, lies in a host instruction the entry jump cut short
// at their end if the host's instructions run from `start` (one that holds the site). They are
// followed until one holds the displaced end, or until one begins where an instruction of the
// site's own decoding begins: from there on they are the site's instructions, which end exactly
// with the displaced bytes, so nothing was cut.
bool cut_at_end(const vesk2::patch_s& patch, uint32_t start, uint32_t address) {
    const uint32_t end = patch.address + patch.displaced_length;
    uint32_t at = start, own = patch.address;
    while (at != own) {
        const auto length = original_length(patch, at);
        if (!length) return false;
        if (at + *length > end) return address < at + *length;
        at += *length;
        while (own < at) {
            const auto own_length = original_length(patch, own);
            if (!own_length) return false;
            own += *own_length;
        }
    }
    return false;
}

// Whether `address` lies in host code the patch's entry jump broke. Its displaced bytes, and a host
// instruction at `address` before them that runs into them (code ran from there, so it is one of
// the host's starts): surely. After them, the rest of a host instruction they cut short at their
// end: surely when every possible decoding through the site cuts one there, maybe when some do.
Broke broke(const vesk2::patch_s& patch, uint32_t address) {
    const uint32_t site = patch.address, end = site + patch.displaced_length;
    if (address - site < patch.displaced_length) return Broke::yes;
    if (site - address < kLongestInstruction) {
        const auto length = original_length(patch, address);
        return length && address + *length > site ? Broke::yes : Broke::no;
    }
    if (address - end >= kLongestInstruction) return Broke::no;
    bool some = false, all = true;
    for (uint32_t start : starts_through_site(patch)) {
        const bool cut = start != site && cut_at_end(patch, start, address);
        some = some || cut;
        all = all && cut;
    }
    return !some ? Broke::no : all ? Broke::yes : Broke::maybe;
}

// "`<instruction>` at 0x<start>", as the host had it before the patch went in.
std::string original_instruction(const vesk2::patch_s& patch, uint32_t start) {
    uint8_t bytes[kLongestInstruction];
    const size_t available = original_bytes(patch, start, bytes);
    const auto printed = printer().print(bytes, available, start);
    char at[24];
    std::snprintf(at, sizeof at, "` at 0x%08X", start);
    return "`" + (printed ? printed->text : std::string("?")) + at;
}

// When the patch's site lies inside a host instruction, so that host code run from that
// instruction's start takes the entry jump's bytes for the rest of it: ", its site cutting the host
// instruction `<instruction>` at 0x<start>" when every possible decoding that reaches the site
// holds it inside an instruction, ", its site perhaps cutting ..." when only some do; where the
// decodings differ on the instruction, each is named ("`a` at 0x... or `b` at 0x..."). "" when
// the site starts an instruction in every decoding.
std::string site_cut(const vesk2::patch_s& patch) {
    bool whole = false;
    std::string cut;
    for (uint32_t start : starts_through_site(patch)) {
        if (start == patch.address)
            whole = true;
        else
            cut += (cut.empty() ? "" : " or ") + original_instruction(patch, start);
    }
    if (cut.empty()) return {};
    return std::string(whole ? ", its site perhaps cutting" : ", its site cutting") + " the host instruction " + cut;
}

// " (<file>:<line>, entered at host 0x<site>)"
std::string patch_place(const vesk2::patch_s& patch, uint64_t line) {
    char site[16];
    std::snprintf(site, sizeof site, "0x%08X", patch.address);
    return " (" + kr::platform::wide_to_utf8(patch.file) + ":" + std::to_string(line) + ", entered at host " + site + ")";
}

std::string code_of(const vesk2::patch_s& patch) {
    return "vesk2's patch code of function " + patch.function_name +
           patch_place(patch, patch.function ? patch.function->line_number : patch.line_number);
}

}  // namespace

// When `address` lies in the code of an installed patch: "vesk2's patch code of function <name>
// (<file>:<line of the function>, entered at host 0x<site>)"; in host code its entry jump broke
// (a displaced byte or a host instruction it cut): "host code that vesk2's patch of function <name>
// overwrote (<file>:<line of the patch line>, entered at host 0x<site>)"; just past the displaced
// bytes, where the host's instructions there cannot be told from the bytes before the site: "host
// code where vesk2's patch of function <name> may have cut an instruction (...)"; null otherwise.
// A site inside a host instruction adds ", its site cutting the host instruction ..." before the
// parenthesis, as PatchesCuttingAnInstructionForSimulator words it.
extern "C" __attribute__((visibility("default"))) const char* PatchCodeAtForSimulator(uint32_t address) {
    static std::string text;
    for (const auto& set : vesk2::installed_patch_sets)
        for (const auto& [key, patch] : *set) {
            if (!patch->installed) continue;
            if (address - patch->block < patch->block_size) {
                text = code_of(*patch);
                return text.c_str();
            }
            const Broke how = broke(*patch, address);
            if (how == Broke::no) continue;
            const std::string where = site_cut(*patch) + patch_place(*patch, patch->line_number);
            text = how == Broke::yes
                       ? "host code that vesk2's patch of function " + patch->function_name + " overwrote" + where
                       : "host code where vesk2's patch of function " + patch->function_name + " may have cut an instruction" + where;
            return text.c_str();
        }
    return nullptr;
}

// The installed patches whose site lies inside a host instruction: "vesk2's patch of function
// <name>, its site cutting the host instruction `<instruction>` at 0x<start> (<file>:<line of the
// patch line>, entered at host 0x<site>)" ("perhaps cutting" where some decodings of the bytes
// before the site end at it), several joined by "; "; null when every site starts an instruction.
extern "C" __attribute__((visibility("default"))) const char* PatchesCuttingAnInstructionForSimulator() {
    static std::string text;
    text.clear();
    for (const auto& set : vesk2::installed_patch_sets)
        for (const auto& [key, patch] : *set) {
            if (!patch->installed) continue;
            const std::string cut = site_cut(*patch);
            if (cut.empty()) continue;
            text += (text.empty() ? "" : "; ") + std::string("vesk2's patch of function ") + patch->function_name + cut +
                    patch_place(*patch, patch->line_number);
        }
    return text.empty() ? nullptr : text.c_str();
}

// The installed patch whose code was entered last since the record was last cleared:
// "vesk2's patch code of function <name> (<file>:<line of the function>, entered at host
// 0x<site>)"; null when none was, or when that patch is no longer installed.
extern "C" __attribute__((visibility("default"))) const char* PatchEnteredLastForSimulator() {
    static std::string text;
    const uint32_t entered = vesk2::last_patch_entered;
    if (entered == 0) return nullptr;
    for (const auto& set : vesk2::installed_patch_sets)
        for (const auto& [key, patch] : *set)
            if (patch->installed && vesk2::patch_entry_token(*patch) == entered) {
                text = code_of(*patch);
                return text.c_str();
            }
    return nullptr;
}

// Clears the record of the patch entered last: the simulator does so as each run of host code
// begins, so that what it reports belongs to that run.
extern "C" __attribute__((visibility("default"))) void ForgetPatchEntryForSimulator() { vesk2::last_patch_entered = 0; }
#endif
