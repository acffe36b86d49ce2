/*
 * Builds register-saving and flag-keeping stubs whose continuation is described by a Next value,
 * each assembled through Stub::assemble. framed, branched and cell_dispatch call a body between
 * emit_save_and_call and emit_restore, then continue by a fixed address, a cell or a decision
 * cell. choice instead runs a Decider on the host registers, which jumps to labels handed out by a
 * Paths object; each path then restores the flags when they are kept and jumps to its host
 * address. Paths records any request beyond the listed paths, which makes choice return null and
 * lets takes_unlisted_path test a decider without keeping a stub.
 */
#include "hook/framed_stub.h"

namespace hook {

namespace x86 = asmjit::x86;

namespace {

// Absolute memory operands in the emitted 32-bit x86 code take 32-bit addresses, so pointers are
// narrowed to that width.
uint32_t u32(const void* p) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p)); }

// The addresses of a choice, in order (none for any other continuation).
std::vector<uint32_t> choice_paths(const Next& next) {
    // Only a choice has paths, so path_count is 0 for every other continuation. A zero third means
    // a choice of two: one_of(a, b) gives {a, b}, and one_of(a, b, c) gives {a, b, c}.
    if (next.how != Next::How::choice) return {};
    std::vector<uint32_t> paths = {next.address, next.otherwise};
    if (next.third) paths.push_back(next.third);
    return paths;
}

}  // namespace

size_t path_count(const Next& next) { return choice_paths(next).size(); }

void emit_continue(x86::Assembler& a, const Next& next) {
    switch (next.how) {
        case Next::How::fixed:
            a.jmp(asmjit::imm(next.address));
            break;
        case Next::How::cell:
            a.jmp(x86::dword_ptr(u32(next.cell)));
            break;
        // When the decision cell holds 1, the jump goes to address; when it holds 0, the jump goes
        // to otherwise.
        case Next::How::branch: {
            asmjit::Label clear = a.newLabel();
            a.cmp(x86::dword_ptr(u32(next.cell)), 0);
            a.je(clear);
            a.jmp(asmjit::imm(next.address));
            a.bind(clear);
            a.jmp(asmjit::imm(next.otherwise));
            break;
        }
        // Neither a choice nor none has a single target, so both trap with int3 instead of running
        // into whatever bytes follow.
        case Next::How::choice:
        case Next::How::none:
            a.int3();
            break;
    }
}

// Every label is created before the decider runs, so it can jump forward to a path that is bound
// later.
Paths::Paths(x86::Assembler& a, size_t count) : unlisted_(a.newLabel()) {
    for (size_t k = 0; k < count; ++k) labels_.push_back(a.newLabel());
}

const asmjit::Label& Paths::checked(size_t k) const {
    if (k < labels_.size()) return labels_[k];
    // The flag is mutable because deciders get a const Paths; the caller reads it after assembly
    // to refuse the stub.
    asked_unlisted_ = true;
    return unlisted_;
}

void Paths::bind_unlisted(x86::Assembler& a) const {
    // The trap label is bound only when some jump targets it, so stubs that never ask for an
    // unlisted path carry no trap.
    if (!asked_unlisted_) return;
    a.bind(unlisted_);
    a.int3();
}

std::unique_ptr<Stub> choice(const Decider& decide, const std::vector<Emitter>& path_code, const Next& next,
                             HostFlags flags) {
    const std::vector<uint32_t> addresses = choice_paths(next);
    // Fewer path_code entries than addresses are allowed; the paths without one just jump.
    if (addresses.empty() || path_code.size() > addresses.size()) return nullptr;
    bool unlisted = false;
    std::unique_ptr<Stub> made = Stub::assemble([&](x86::Assembler& a, uint32_t*) {
        const Paths paths(a, addresses.size());
        // With kept, the host flags sit on the stack while the decider tests, and each path pops
        // them back before its own code. With from_compare, nothing is pushed, and the decider's
        // last flags reach the host.
        if (flags == HostFlags::kept) a.pushfd();
        decide(a, paths);
        // Path 0 is bound right after the decider's code, so a decider that falls off its end goes
        // on at the first address.
        for (size_t k = 0; k < addresses.size(); ++k) {
            a.bind(paths.checked(k));
            if (flags == HostFlags::kept) a.popfd();
            if (k < path_code.size() && path_code[k]) path_code[k](a);
            a.jmp(asmjit::imm(addresses[k]));
        }
        paths.bind_unlisted(a);
        // A stub whose decider asked for an unlisted path is still assembled, then dropped here,
        // and its destructor frees the code.
        unlisted = paths.asked_unlisted();
    });
    return unlisted ? nullptr : std::move(made);
}

bool takes_unlisted_path(const Decider& decide, const Next& next) {
    const std::vector<uint32_t> addresses = choice_paths(next);
    // The throwaway holder runs the decider only for its calls to checked; its code is never
    // placed in executable memory.
    asmjit::CodeHolder code;
    code.init(asmjit::Environment(asmjit::Arch::kX86));
    x86::Assembler a(&code);
    const Paths paths(a, addresses.size());
    decide(a, paths);
    return paths.asked_unlisted();
}

Emitter call_body(FrameBody body) {
    // The body pointer is captured by value, so the Emitter stays usable after call_body returns.
    return [body](x86::Assembler& a) {
        emit_save_and_call(a, reinterpret_cast<const void*>(body));
        emit_restore(a);
    };
}

std::unique_ptr<Stub> framed(const Emitter& before, FrameBody body, const Emitter& after, const Next& next) {
    if (next.how == Next::How::none) return nullptr;
    return Stub::assemble([&](x86::Assembler& a, uint32_t* cells) {
        // For a branch, cells[0] of the stub keeps the chosen target, so the final jump goes
        // through memory and spends no register or flag after the restore.
        x86::Mem chosen = x86::dword_ptr(u32(&cells[0]));
        if (before) before(a);
        emit_save_and_call(a, reinterpret_cast<const void*>(body));
        if (next.how == Next::How::branch) {
            // eax is restored by popad, so it is free to carry the choice into the stub's cell.
            asmjit::Label clear = a.newLabel();
            // With the decision cell 0, eax keeps otherwise; with any other value, eax is
            // overwritten with address before it is stored in the cell.
            a.mov(x86::eax, asmjit::imm(next.otherwise));
            a.cmp(x86::dword_ptr(u32(next.cell)), 0);
            a.je(clear);
            a.mov(x86::eax, asmjit::imm(next.address));
            a.bind(clear);
            a.mov(chosen, x86::eax);
        }
        emit_restore(a);
        if (after) after(a);
        // A fixed or cell continuation emits no flag-changing instruction, so the flags left by
        // `after` reach the host.
        if (next.how == Next::How::branch)
            a.jmp(chosen);
        else
            emit_continue(a, next);
    });
}

std::unique_ptr<Stub> branched(FrameBody body, const Emitter& if_set, const Emitter& if_clear, const Next& next) {
    if (next.how != Next::How::branch) return nullptr;
    return Stub::assemble([&](x86::Assembler& a, uint32_t*) {
        asmjit::Label clear = a.newLabel();
        emit_save_and_call(a, reinterpret_cast<const void*>(body));
        // The decision cell is read after the body wrote it but before popfd, so the cmp leaves no
        // trace on either path.
        a.cmp(x86::dword_ptr(u32(next.cell)), 0);
        a.je(clear);
        emit_restore(a);
        if (if_set) if_set(a);
        a.jmp(asmjit::imm(next.address));
        a.bind(clear);
        emit_restore(a);
        if (if_clear) if_clear(a);
        a.jmp(asmjit::imm(next.otherwise));
    });
}

std::unique_ptr<Stub> cell_dispatch(FrameBody body, const Emitter& displaced, const CellDispatch& c) {
    return Stub::assemble([&](x86::Assembler& a, uint32_t*) {
        emit_save_and_call(a, reinterpret_cast<const void*>(body));
        asmjit::Label plain = a.newLabel();
        // Without an extra-call cell, no test is emitted, and the stub always leaves through the
        // resume cell.
        if (c.extra_call_cell) {
            // Decided while the registers are still saved, so neither path costs a flag.
            a.cmp(x86::dword_ptr(u32(c.extra_call_cell)), 0);
            a.je(plain);
            emit_restore(a);
            if (displaced) displaced(a);
            // The call goes through the cell, whose value the body set, after the displaced code.
            // On return, after_extra_call runs and the stub continues at the fixed
            // extra_call_resume.
            a.call(x86::dword_ptr(u32(c.extra_call_cell)));
            if (c.after_extra_call) c.after_extra_call(a);
            a.jmp(asmjit::imm(c.extra_call_resume));
        }
        a.bind(plain);
        emit_restore(a);
        if (displaced) displaced(a);
        // The resume cell is read at run time, after the body has written it.
        a.jmp(x86::dword_ptr(u32(c.resume_cell)));
    });
}

}  // namespace hook
