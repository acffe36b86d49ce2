#pragma once
// Runs host code for real: enters the simulated host at an address with chosen registers, flags
// and stack, and captures the machine state when execution reaches a chosen resume address.
// The host keeps only 4-byte stack alignment, so the runner enters with esp deliberately off 16.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "host/image.h"

namespace sim {

struct Registers {
    uint32_t eax = 0, ecx = 0, edx = 0, ebx = 0, esp = 0, ebp = 0, esi = 0, edi = 0;
    uint32_t eflags = 0x202;  // IF set, everything else clear
};

// Arithmetic flags and the direction flag, the part of eflags code can observe.
inline constexpr uint32_t kObservableFlags = 0xCD5;

// How long a run may take before the runner stops it as a hang (SIGALRM), unless the program set
// another limit (run_time_limit).
inline constexpr unsigned kRunTimeoutSeconds = 30;
unsigned run_time_limit();
void set_run_time_limit(unsigned seconds);

// What ends the process when a run's time limit finds a mod's Lua script running inside the host
// code (a pattern generator): it is called on the script's thread at its next instruction, with
// the mod's file name, "<script>:<line>" and the run's limit. The demo's session sets one; without
// one, or when the script does not reach its next instruction in time (mod_scripts.h), the limit
// stops the run where it is.
using ScriptOverLimit = void (*)(const char* module, const char* line, unsigned seconds);
void set_script_over_limit(ScriptOverLimit end);

struct SiteRun {
    uint32_t entry = 0;
    uint32_t resume = 0;
    Registers regs;                // esp is chosen by the runner
    std::vector<uint32_t> stack;   // words at [esp], [esp+4], ... when execution starts
    bool thread_block = false;     // give fs: a thread block (fs:[0] = end of the handler chain)
    uint32_t misalign = 4;         // esp mod 16 at entry (4, 8 or 12)
    unsigned timeout_seconds = run_time_limit();
};

struct SiteResult {
    bool reached = false;
    Registers regs;                // at the resume address, esp included
    uint32_t entry_esp = 0;
    std::optional<long double> st0;  // x87 top of stack, when not empty
    int fpu_depth = 0;             // x87 registers in use
    int signal = 0;                // what stopped execution elsewhere (SIGTRAP at a stray int3 ...)
    uint32_t fault_eip = 0;
    uint32_t fault_address = 0;
    unsigned timeout_seconds = 0;  // the run's time limit (what a SIGALRM stop means)
    // A call by convention that came back to its return address with esp elsewhere than its
    // convention leaves it: esp minus where it should be. `reached` is then false, since a caller
    // goes on with a stack that is no longer its own (the game crashes, or corrupts its stack).
    int32_t stack_moved = 0;

    uint32_t flags() const { return regs.eflags & kObservableFlags; }
    uint32_t stack_word(int index) const {
        return *reinterpret_cast<const uint32_t*>(static_cast<uintptr_t>(regs.esp + 4u * static_cast<uint32_t>(index)));
    }
    std::string describe() const;
};

SiteResult run_site(const SiteRun& run);

// Arms the process's real-time timer (SIGALRM) to fire once after `ms`; 0 disarms it. Only what a
// signal handler may do.
void set_alarm_ms(unsigned ms);

// Called as each run begins, before host code is entered: the demo clears there what the mods
// noted of earlier runs. An empty function removes it.
void set_run_start_observer(std::function<void()> observer);

// An address that host code never reaches by itself: a return lands here when the runner called
// a routine.
inline constexpr uint32_t kReturnTrap = host::kCode.end() - 0x10;

// Calls a host routine as host code would: arguments pushed right to left, a return address that
// ends the run, `regs.ecx` as this for methods. The result's esp shows the callee's cleanup:
// entry_esp + 4 + (bytes the callee removed). `misalign` is esp mod 16 at the routine's entry.
SiteResult call_host(uint32_t routine, const std::vector<uint32_t>& args, Registers regs = {}, uint32_t misalign = 4,
                     unsigned timeout_seconds = run_time_limit());

// Who removes a routine's stack arguments when it returns: the caller (cdecl) or the routine
// itself (stdcall, and thiscall, whose `this` is in ecx).
enum class Convention { kCdecl, kStdcall, kThiscall };

// call_host for a routine whose convention is known: a return with esp anywhere but entry_esp + 4
// + (the bytes the convention has the routine remove) is not a return (`stack_moved`). Code inside
// it that pops its own return address comes back so: its ret takes the routine's, early, and the
// routine's own pushes or arguments stay on the stack.
SiteResult call_by_convention(Convention convention, uint32_t routine, const std::vector<uint32_t>& args,
                              Registers regs = {}, uint32_t misalign = 4, unsigned timeout_seconds = run_time_limit());

// The thread block fs: points at during runs with `thread_block` set.
uint32_t thread_block_address();

}  // namespace sim
