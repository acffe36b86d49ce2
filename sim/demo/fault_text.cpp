#include "sim/demo/fault_text.h"

#include <dlfcn.h>
#include <signal.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "host/image.h"
#include "platform/linux/test_control.h"
#include "platform/win.h"
#include "sim/programs/code_regions.h"

namespace demo {

namespace {

// The export of a mod's Linux build that tells whether an address lies in patch code it built.
using PatchCodeProbe = const char* (*)(uint32_t address);

// The exports of a mod's Linux build that name the patch code entered last, and clear that record.
using PatchEntryProbe = const char* (*)();
using PatchEntryForget = void (*)();

// The export of a mod's Linux build that names its installed patches whose site lies inside a host
// instruction.
using PatchCutProbe = const char* (*)();

// The export `name` of every loaded mod that has it.
template <class Fn>
std::vector<Fn> mod_exports(const char* name) {
    std::vector<Fn> found;
    for (const std::wstring& path : kr::winsim::loaded_modules()) {
        HMODULE module = GetModuleHandleW(path.c_str());
        if (auto fn = module ? reinterpret_cast<Fn>(GetProcAddress(module, name)) : nullptr) found.push_back(fn);
    }
    return found;
}

// "in vesk2's patch code of function f (file:line, entered at host 0x...)", or "" when no
// loaded mod built code there.
std::string in_mod_patch_code(uint32_t address) {
    for (PatchCodeProbe probe : mod_exports<PatchCodeProbe>("PatchCodeAtForSimulator"))
        if (const char* block = probe(address)) return std::string("in ") + block;
    return {};
}

// "vesk2's patch code of function f (file:line, entered at host 0x...)" for the patch code a mod
// saw entered last since the run began, or "".
std::string patch_code_entered_last() {
    for (PatchEntryProbe probe : mod_exports<PatchEntryProbe>("PatchEnteredLastForSimulator"))
        if (const char* entered = probe()) return entered;
    return {};
}

// "; the last patch code entered in this run: <patch code>", or "" when none was entered.
std::string entered_last_note() {
    const std::string entered = patch_code_entered_last();
    return entered.empty() ? std::string() : "; the last patch code entered in this run: " + entered;
}

// "vesk2's patch of function f, its site cutting the host instruction `...` at 0x... (file:line,
// entered at host 0x...)" for every installed patch whose site lies inside a host instruction, or "".
std::string patches_cutting_an_instruction() {
    std::string out;
    for (PatchCutProbe probe : mod_exports<PatchCutProbe>("PatchesCuttingAnInstructionForSimulator"))
        if (const char* cut = probe()) out += (out.empty() ? "" : "; ") + std::string(cut);
    return out;
}

std::string fault_text(int signal, uint32_t eip, uint32_t fault_address, const std::string& where) {
    char buf[96];
    std::snprintf(buf, sizeof buf, " at 0x%08X ", eip);
    std::string out = std::string(strsignal(signal)) + buf + where;
    if (signal == SIGSEGV || signal == SIGBUS) {
        std::snprintf(buf, sizeof buf, ", touching 0x%08X", fault_address);
        out += buf;
    }
    return out;
}

}  // namespace

std::string where_is(uint32_t address) {
    Dl_info info{};
    if (host::kCode.contains(address) || host::kReadOnlyData.contains(address) || host::kData.contains(address) ||
        ::dladdr(host::at(address), &info) == 0 || info.dli_fname == nullptr) {
        char text[64];
        sim::describe_code_address(address, text, sizeof text);
        return text;
    }
    const char* file = std::strrchr(info.dli_fname, '/');
    std::string out = std::string("in ") + (file ? file + 1 : info.dli_fname);
    if (info.dli_sname != nullptr) {
        char offset[24];
        std::snprintf(offset, sizeof offset, "+0x%X", address - static_cast<uint32_t>(reinterpret_cast<uintptr_t>(info.dli_saddr)));
        out += std::string(" (") + info.dli_sname + offset + ")";
    }
    return out;
}

std::string describe_fault(int signal, uint32_t eip, uint32_t fault_address) {
    return fault_text(signal, eip, fault_address, where_is(eip));
}

void forget_patch_entries() {
    // Runs as each host run begins: the exports are looked up again only when the loaded mods change.
    static std::vector<std::wstring> modules;
    static std::vector<PatchEntryForget> forget;
    std::vector<std::wstring> now = kr::winsim::loaded_modules();
    if (now != modules) {
        modules = std::move(now);
        forget = mod_exports<PatchEntryForget>("ForgetPatchEntryForSimulator");
    }
    for (PatchEntryForget f : forget) f();
}

std::string describe_stopped_run(const std::string& what, int signal, uint32_t eip, uint32_t fault_address,
                                 unsigned timeout_seconds) {
    std::string where = in_mod_patch_code(eip);
    if (where.empty()) where = where_is(eip);
    // Code outside every library after patch code ran is most likely where that code sent it (a
    // word it left on the stack, a register it left wrong).
    std::string after;
    if (where.rfind("outside every library", 0) == 0) {
        after = entered_last_note();
        // Host code that ran into a patch's entry jump from the start of the instruction the jump
        // cut took the jump's bytes for the rest of it, and went on from there.
        if (const std::string cut = after.empty() ? patches_cutting_an_instruction() : ""; !cut.empty())
            after = "; no patch code was entered in this run; the likely cause: " + cut;
    }
    if (signal == SIGALRM) {
        char at[32];
        std::snprintf(at, sizeof at, "; it was at 0x%08X ", eip);
        return (what.empty() ? std::string("host code") : what) + " did not end within " + std::to_string(timeout_seconds) +
               " s" + at + where + after;
    }
    return (what.empty() ? std::string() : what + ": ") + fault_text(signal, eip, fault_address, where) + after;
}

std::string describe_moved_stack(const std::string& what, int32_t moved) {
    const uint32_t off = static_cast<uint32_t>(moved < 0 ? -static_cast<int64_t>(moved) : moved);
    std::string out = (what.empty() ? std::string("host code") : what) + " returned with its stack pointer " +
                      std::to_string(off) + " bytes " + (moved < 0 ? "below" : "above") +
                      " where its calling convention leaves it: its caller goes on with a stack that is not its own, which "
                      "in the game crashes or corrupts the stack";
    return out + entered_last_note();
}

}  // namespace demo
