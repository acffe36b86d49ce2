/*
 * Runs host code natively on a private stack and captures the machine state where it stops.
 * run_site writes an int3 at the resume address, installs handlers for SIGTRAP, SIGSEGV, SIGILL,
 * SIGBUS and SIGALRM, arms the alarm, and enters through a generated stub that loads the chosen
 * registers, flags and fs. Whatever signal ends the run, capture copies the registers and x87
 * state into the current result and siglongjmps back. A second stub then resets MXCSR, the x87
 * stack, fs and the direction flag, and the handlers and resume byte are restored. The globals
 * carry one run at a time.
 */
#include "sim/runner/site_runner.h"

#include <asm/ldt.h>
#include <setjmp.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <sys/time.h>
#include <ucontext.h>
#include <unistd.h>

#include <asmjit/x86.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <utility>

#include "hook/code_writer.h"
#include "hook/stub.h"
#include "sim/host/host_image.h"
#include "sim/programs/mod_scripts.h"

namespace sim {

namespace {

namespace x86 = asmjit::x86;

// Field order matters only through the offsetof reads in enter_host. An fs of 0 means fs is left
// as it is.
struct EntryState {
    uint32_t eax, ecx, edx, ebx, esp, ebp, esi, edi, eflags, entry, fs;
};

// 1 MiB, mapped once and reused by every run.
constexpr uint32_t kStackSize = 1 << 20;
constexpr uint32_t kStackHeadroom = 0x10000;  // above the entry esp, for the caller's words
constexpr int kLdtEntry = 1;
// (1 << 3) | 4 | 3 is 0x0F: LDT entry 1, the table bit set, and privilege level 3.
constexpr uint16_t kFsSelector = (kLdtEntry << 3) | 4 | 3;  // LDT, ring 3

EntryState entry_state;
// The stub jumps through this cell because every register already holds its run value by the time
// it jumps.
uint32_t entry_cell;
sigjmp_buf back_to_runner;
// Set only while host code runs; capture passes any signal outside that window to its default
// action.
volatile sig_atomic_t running = 0;
// The result that capture and script_stopped fill in; non-null only during run_site.
SiteResult* current = nullptr;
unsigned time_limit = kRunTimeoutSeconds;
ScriptOverLimit script_over_limit = nullptr;
// The run's limit found a mod's script running and asked it to stop: the next alarm is the grace
// time running out, and stops the run where it is.
volatile sig_atomic_t script_asked = 0;
uint32_t script_asked_eip = 0;
std::function<void()> run_start_observer;

using EnterFn = void (*)(const EntryState*);
using ResetFn = void (*)(const uint32_t* mxcsr);

// The runner's two helpers live as long as the process.
template <class Fn>
Fn build(const hook::Emitter& emit) {
    // The stub is released from its owner and never freed, so the returned pointers stay valid.
    hook::Stub* stub = hook::assembly(emit).release();
    if (stub == nullptr) {
        std::fprintf(stderr, "sim: cannot build the site runner\n");
        std::abort();
    }
    return reinterpret_cast<Fn>(static_cast<uintptr_t>(stub->entry()));
}

// Loads the chosen registers and flags and jumps to the entry; never returns (the run ends in a
// signal at the resume address).
EnterFn enter_host() {
    static EnterFn fn = build<EnterFn>([](x86::Assembler& a) {
        asmjit::Label no_fs = a.newLabel();
        // The state pointer is the stub's only argument, read before esp is replaced.
        a.mov(x86::eax, x86::dword_ptr(x86::esp, 4));
        a.mov(x86::ecx, x86::dword_ptr(x86::eax, offsetof(EntryState, entry)));
        a.mov(x86::dword_ptr(hook::address_of(&entry_cell)), x86::ecx);
        a.mov(x86::ecx, x86::dword_ptr(x86::eax, offsetof(EntryState, fs)));
        a.test(x86::ecx, x86::ecx);
        // fs is loaded only when a thread block was asked for; otherwise it keeps its value.
        a.jz(no_fs);
        a.mov(x86::fs, x86::cx);
        a.bind(no_fs);
        a.mov(x86::esp, x86::dword_ptr(x86::eax, offsetof(EntryState, esp)));
        // The flags go in through the new stack with push and popfd, which leave esp where it was
        // set. The movs after them do not touch the flags.
        a.push(x86::dword_ptr(x86::eax, offsetof(EntryState, eflags)));
        a.popfd();
        a.mov(x86::ecx, x86::dword_ptr(x86::eax, offsetof(EntryState, ecx)));
        a.mov(x86::edx, x86::dword_ptr(x86::eax, offsetof(EntryState, edx)));
        a.mov(x86::ebx, x86::dword_ptr(x86::eax, offsetof(EntryState, ebx)));
        a.mov(x86::ebp, x86::dword_ptr(x86::eax, offsetof(EntryState, ebp)));
        a.mov(x86::esi, x86::dword_ptr(x86::eax, offsetof(EntryState, esi)));
        a.mov(x86::edi, x86::dword_ptr(x86::eax, offsetof(EntryState, edi)));
        // eax is loaded last, since it holds the state pointer until this point.
        a.mov(x86::eax, x86::dword_ptr(x86::eax, offsetof(EntryState, eax)));
        a.jmp(x86::dword_ptr(hook::address_of(&entry_cell)));
    });
    return fn;
}

// Puts the CPU state the C++ side expects back after a run: empty x87 stack, its MXCSR, fs 0.
ResetFn reset_cpu() {
    static ResetFn fn = build<ResetFn>([](x86::Assembler& a) {
        a.mov(x86::eax, x86::dword_ptr(x86::esp, 4));
        // Loads the MXCSR saved before the run through the pointer argument. fninit then empties
        // whatever the host left on the x87 stack.
        a.ldmxcsr(x86::dword_ptr(x86::eax));
        a.fninit();
        a.xor_(x86::eax, x86::eax);
        a.mov(x86::fs, x86::ax);
        // Clears the direction flag, which the C++ calling convention expects to be clear.
        a.cld();
        a.ret();
    });
    return fn;
}

uint8_t* host_stack() {
    static uint8_t* stack = [] {
        void* p = ::mmap(nullptr, kStackSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED) std::abort();
        return static_cast<uint8_t*>(p);
    }();
    return stack;
}

uint8_t* thread_block() {
    static uint8_t* block = [] {
        void* p = ::mmap(nullptr, 0x1000, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED) std::abort();
        auto* b = static_cast<uint8_t*>(p);
        // The block's first word is the end-of-chain value, and the word at 0x18 is its own
        // address.
        uint32_t end_of_chain = 0xFFFFFFFF, self = hook::address_of(b);
        std::memcpy(b + 0x00, &end_of_chain, 4);
        std::memcpy(b + 0x18, &self, 4);
        user_desc desc{};
        desc.entry_number = kLdtEntry;
        desc.base_addr = self;
        // A limit of 0xFFF with byte granularity covers exactly the one page.
        desc.limit = 0xFFF;
        desc.seg_32bit = 1;
        desc.contents = 0;
        desc.read_exec_only = 0;
        desc.limit_in_pages = 0;
        desc.seg_not_present = 0;
        desc.useable = 1;
        // modify_ldt function 1 writes the entry. Failure aborts, since runs asking for fs would
        // otherwise load a missing selector.
        if (::syscall(SYS_modify_ldt, 1, &desc, sizeof desc) != 0) {
            std::perror("sim: modify_ldt");
            std::abort();
        }
        return b;
    }();
    return block;
}

// On the script's thread, at its next instruction: the session's end takes over. Should it come
// back, the run ends as stopped by its limit.
void script_stopped(const char* module, const char* line) {
    // The grace alarm is disarmed first, so it cannot fire during the session's end.
    set_alarm_ms(0);
    if (ScriptOverLimit end = script_over_limit) end(module, line, current->timeout_seconds);
    // Reached only if the end returned. The run is then recorded as a SIGALRM stop at the eip
    // where the script was asked to stop.
    running = 0;
    current->signal = SIGALRM;
    current->fault_eip = script_asked_eip;
    siglongjmp(back_to_runner, 1);
}

void capture(int sig, siginfo_t* info, void* context) {
    // Outside a run, the default action is restored and the signal raised again, so a real crash
    // is not swallowed.
    if (!running) {
        ::signal(sig, SIG_DFL);
        ::raise(sig);
        return;
    }
    auto* uc = static_cast<ucontext_t*>(context);
    // On the first alarm of a run, with an end set and a script running, the script is asked to
    // stop and the host goes on for the grace time. The next alarm falls through because
    // script_asked is set.
    if (sig == SIGALRM && script_over_limit != nullptr && script_asked == 0 && ask_running_scripts_to_stop(script_stopped)) {
        script_asked = 1;
        script_asked_eip = static_cast<uint32_t>(uc->uc_mcontext.gregs[REG_EIP]);
        set_alarm_ms(kScriptStopGraceMs);
        return;
    }
    running = 0;
    const greg_t* g = uc->uc_mcontext.gregs;
    SiteResult& r = *current;
    r.regs.eax = static_cast<uint32_t>(g[REG_EAX]);
    r.regs.ecx = static_cast<uint32_t>(g[REG_ECX]);
    r.regs.edx = static_cast<uint32_t>(g[REG_EDX]);
    r.regs.ebx = static_cast<uint32_t>(g[REG_EBX]);
    r.regs.esp = static_cast<uint32_t>(g[REG_ESP]);
    r.regs.ebp = static_cast<uint32_t>(g[REG_EBP]);
    r.regs.esi = static_cast<uint32_t>(g[REG_ESI]);
    r.regs.edi = static_cast<uint32_t>(g[REG_EDI]);
    r.regs.eflags = static_cast<uint32_t>(g[REG_EFL]);
    r.signal = sig;
    uint32_t eip = static_cast<uint32_t>(g[REG_EIP]);
    // int3 reports the address after its single byte. A trap at 0x00401000 reports 0x00401001,
    // which is recorded as 0x00401000 so that it can match run.resume.
    r.fault_eip = sig == SIGTRAP ? eip - 1 : eip;
    r.fault_address = info ? hook::address_of(info->si_addr) : 0;
    if (const auto* fp = uc->uc_mcontext.fpregs) {
        // The top-of-stack index is bits 11 to 13 of the status word. The tag word holds two bits
        // per physical register, with 3 meaning empty.
        unsigned top = (fp->sw >> 11) & 7;
        for (unsigned phys = 0; phys < 8; ++phys)
            if (((fp->tag >> (2 * phys)) & 3) != 3) ++r.fpu_depth;
        // _st[0] is the stack top. Its 10-byte extended value is read only when the physical
        // register at the top is in use.
        if (((fp->tag >> (2 * top)) & 3) != 3) {
            long double v = 0;
            std::memcpy(&v, &fp->_st[0], 10);
            r.st0 = v;
        }
    }
    siglongjmp(back_to_runner, 1);
}

void install_handlers(bool on) {
    // The previous actions, restored when the run ends.
    static struct sigaction saved[5];
    static const int kSignals[] = {SIGTRAP, SIGSEGV, SIGILL, SIGBUS, SIGALRM};
    for (int i = 0; i < 5; ++i) {
        if (on) {
            struct sigaction sa {};
            sa.sa_sigaction = capture;
            sa.sa_flags = SA_SIGINFO | SA_NODEFER;
            sigemptyset(&sa.sa_mask);
            ::sigaction(kSignals[i], &sa, &saved[i]);
        } else {
            ::sigaction(kSignals[i], &saved[i], nullptr);
        }
    }
}

uint32_t current_mxcsr() {
    // Read before each run so that reset_cpu can restore the C++ side's rounding and exception
    // settings.
    return __builtin_ia32_stmxcsr();
}

}  // namespace

std::string SiteResult::describe() const {
    char buf[256];
    // stack_moved is checked first because it also clears reached, and this message says why.
    if (stack_moved != 0) {
        std::snprintf(buf, sizeof buf, "returned with esp=%08X, %d bytes from where its calling convention leaves it", regs.esp,
                      stack_moved);
    } else if (reached) {
        std::snprintf(buf, sizeof buf, "reached: eax=%08X ecx=%08X edx=%08X ebx=%08X esp=%08X ebp=%08X esi=%08X edi=%08X fl=%08X",
                      regs.eax, regs.ecx, regs.edx, regs.ebx, regs.esp, regs.ebp, regs.esi, regs.edi, regs.eflags);
    } else {
        std::snprintf(buf, sizeof buf, "stopped by signal %d at eip %08X (fault address %08X), esp=%08X", signal, fault_eip,
                      fault_address, regs.esp);
    }
    return buf;
}

SiteResult run_site(const SiteRun& run) {
    // Touches the host image before any host address is read, written or entered.
    HostImage::instance();
    SiteResult result;
    result.timeout_seconds = run.timeout_seconds;
    uint8_t* stack = host_stack();
    uint32_t top = hook::address_of(stack) + kStackSize - kStackHeadroom;
    // A misalign of 0 mod 16 becomes 4, so esp is never 16-aligned at entry.
    uint32_t misalign = (run.misalign % 16) ? run.misalign % 16 : 4;
    // Example: with a 16-aligned top T, two words and misalign 4, (T - 8) & ~15 is T - 16. Less 16
    // gives T - 32, and plus 4 gives an esp of T - 28, with the words filling T - 28 to T - 21.
    // The extra 16 keeps the words below T whatever the misalign.
    uint32_t esp = ((top - 4u * static_cast<uint32_t>(run.stack.size())) & ~15u) - 16 + misalign;
    std::memcpy(reinterpret_cast<void*>(static_cast<uintptr_t>(esp)), run.stack.data(), run.stack.size() * 4);
    result.entry_esp = esp;

    // An int3 at the resume address ends the run; put the byte back afterwards.
    uint8_t resume_byte = *reinterpret_cast<const uint8_t*>(static_cast<uintptr_t>(run.resume));
    // A byte that is already 0xCC is left alone and is not restored afterwards.
    bool trap_written = resume_byte != 0xCC;
    if (trap_written && !hook::write_bytes(run.resume, std::vector<uint8_t>{0xCC})) {
        // -1 marks a run that never started because the trap could not be written.
        result.signal = -1;
        return result;
    }

    entry_state = {run.regs.eax, run.regs.ecx, run.regs.edx, run.regs.ebx, esp, run.regs.ebp, run.regs.esi,
                   run.regs.edi, run.regs.eflags, run.entry, 0};
    if (run.thread_block) {
        thread_block();
        entry_state.fs = kFsSelector;
    }
    if (run_start_observer) run_start_observer();
    // Static, so the reset stub reads it at a fixed address after the long jump.
    static uint32_t mxcsr;
    mxcsr = current_mxcsr();
    // Both stubs are built before the handlers go in.
    EnterFn enter = enter_host();
    ResetFn reset = reset_cpu();
    current = &result;
    install_handlers(true);
    // The saved signal mask is restored when capture jumps back here.
    if (sigsetjmp(back_to_runner, 1) == 0) {
        script_asked = 0;
        running = 1;
        // A time limit of 0 disarms the timer, so the run then has no limit.
        set_alarm_ms(run.timeout_seconds * 1000);
        enter(&entry_state);
    }
    // Both ways back from the run meet here. The alarm stops, the CPU is reset, and the handlers
    // and resume byte go back before the result is judged.
    set_alarm_ms(0);
    running = 0;
    reset(&mxcsr);
    install_handlers(false);
    current = nullptr;
    if (trap_written) hook::write_bytes(run.resume, std::vector<uint8_t>{resume_byte});
    // An int3 anywhere else, such as a filler byte, leaves reached false with SIGTRAP as its
    // signal.
    result.reached = result.signal == SIGTRAP && result.fault_eip == run.resume;
    if (result.reached) result.signal = 0;
    return result;
}

void set_alarm_ms(unsigned ms) {
    itimerval t{};
    // it_interval stays zero, so the timer fires once. For example, 1500 ms becomes 1 s and 500000
    // µs.
    t.it_value.tv_sec = ms / 1000;
    t.it_value.tv_usec = static_cast<suseconds_t>(ms % 1000) * 1000;
    ::setitimer(ITIMER_REAL, &t, nullptr);
}

unsigned run_time_limit() { return time_limit; }
void set_run_time_limit(unsigned seconds) { time_limit = seconds; }
void set_script_over_limit(ScriptOverLimit end) { script_over_limit = end; }
void set_run_start_observer(std::function<void()> observer) { run_start_observer = std::move(observer); }

SiteResult call_host(uint32_t routine, const std::vector<uint32_t>& args, Registers regs, uint32_t misalign,
                     unsigned timeout_seconds) {
    SiteRun run;
    run.timeout_seconds = timeout_seconds;
    run.entry = routine;
    run.resume = kReturnTrap;
    run.regs = regs;
    run.misalign = misalign;
    // kReturnTrap sits at [esp] as the return address, with args[0], args[1] and so on above it,
    // as pushing right to left leaves them.
    run.stack.push_back(kReturnTrap);
    run.stack.insert(run.stack.end(), args.begin(), args.end());
    return run_site(run);
}

SiteResult call_by_convention(Convention convention, uint32_t routine, const std::vector<uint32_t>& args, Registers regs,
                              uint32_t misalign, unsigned timeout_seconds) {
    SiteResult result = call_host(routine, args, regs, misalign, timeout_seconds);
    // Example: stdcall with three arguments expects entry_esp + 4 + 12, while cdecl expects
    // entry_esp + 4 whatever the count.
    const uint32_t removed = convention == Convention::kCdecl ? 0 : 4 * static_cast<uint32_t>(args.size());
    const uint32_t expected = result.entry_esp + 4 + removed;
    if (result.reached && result.regs.esp != expected) {
        result.reached = false;
        // Positive when the callee left esp higher than its convention would.
        result.stack_moved = static_cast<int32_t>(result.regs.esp - expected);
    }
    return result;
}

// The first call maps the block and writes the LDT entry.
uint32_t thread_block_address() { return hook::address_of(thread_block()); }

}  // namespace sim
