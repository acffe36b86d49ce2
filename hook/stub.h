#pragma once
// Hook stubs assembled at install time with asmjit, in the named forms every library uses.
#include <asmjit/x86.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "hook/reg_frame.h"

namespace hook {

// Emits code into a stub: the host instructions a jump displaced, an epilogue, a whole body.
using Emitter = std::function<void(asmjit::x86::Assembler&)>;

// A body sees the host registers through the frame; bodies never throw into host code.
using FrameBody = void (*)(RegFrame*) noexcept;
// Returns true to leave the host routine at once through the stub's epilogue.
using EarlyReturnBody = bool (*)(RegFrame*) noexcept;
// Returns the host address to resume at, or 0 to run the displaced instructions and resume at
// the stub's default address.
using DispatchBody = uint32_t (*)(RegFrame*) noexcept;
// Takes the value on top of the host stack and answers the value to put there instead.
using StackTopBody = uint32_t (*)(uint32_t top) noexcept;

// Executable code owned by one hook; released with it.
class Stub {
public:
    ~Stub();
    Stub(const Stub&) = delete;
    Stub& operator=(const Stub&) = delete;

    uint32_t entry() const { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(code_)); }
    size_t size() const { return size_; }
    // The stub's own data cells (resume address, saved values), never on the host's stack.
    uint32_t* cells() { return cells_.get(); }

    // Assembles `emit` into fresh executable memory; nullptr with `error` set on failure.
    static std::unique_ptr<Stub> assemble(const std::function<void(asmjit::x86::Assembler&, uint32_t* cells)>& emit,
                                          std::string* error = nullptr, size_t cell_count = 4);

private:
    Stub() = default;
    void* code_ = nullptr;
    size_t size_ = 0;
    std::unique_ptr<uint32_t[]> cells_;
};

// Register-saving jump-out: save flags and registers, call body(frame) on a 16-byte aligned
// stack with the direction flag clear, load the (possibly changed) registers and flags back,
// run the displaced instructions, continue at `resume`.
std::unique_ptr<Stub> jump_out(FrameBody body, const Emitter& displaced, uint32_t resume);

// As jump_out, but a body answering true leaves through `epilogue` (e.g. "ret 8") with the
// registers of the frame, instead of running the displaced instructions.
std::unique_ptr<Stub> early_return(EarlyReturnBody body, const Emitter& displaced, uint32_t resume,
                                   const Emitter& epilogue);

// As jump_out, but the stub never resumes in the host: with the registers back, `epilogue`
// finishes the host routine itself (e.g. "add esp, 0x108; ret 4").
std::unique_ptr<Stub> jump_out_and_return(FrameBody body, const Emitter& epilogue);

// As jump_out, but the body chooses where to resume: the chosen address is kept in the stub's
// resume cell and reached by an indirect jump once the registers are back.
std::unique_ptr<Stub> dispatch(DispatchBody body, const Emitter& displaced, uint32_t default_resume);

// Whole replacement of a host routine entered by call: the body runs with the frame (arguments
// from frame->stack(4) on, result in frame->eax), then the stub returns removing `pop_bytes`.
std::unique_ptr<Stub> replacement(FrameBody body, uint16_t pop_bytes);

// Swaps the value on top of the host stack (an argument the host has just pushed): pops it, calls
// body(value) on a 16-byte aligned stack with the direction flag clear, pushes the answer, runs
// the displaced instructions and continues at `resume`. The flags come back as they were; eax
// holds the answer and ecx and edx are the body's (no other register is saved around it).
std::unique_ptr<Stub> replace_stack_top(StackTopBody body, const Emitter& displaced, uint32_t resume);

// A replacement of a host vtable slot or call target that runs `body` (may be null) with every
// register and flag kept, then jumps through `saved` (the entry it replaced) with the caller's
// stack as it came: the saved routine returns to the caller itself.
std::unique_ptr<Stub> pass_through(FrameBody body, const uint32_t* saved);

// Pure assembly: the stub is exactly what `code` emits.
std::unique_ptr<Stub> assembly(const Emitter& code);

// The two halves of every register-saving form, for forms built outside this file: pushfd;
// pushad; body(frame) on an aligned stack with cld (ebx holds the frame afterwards, esp points at
// it); and popad; popfd.
void emit_save_and_call(asmjit::x86::Assembler& a, const void* body);
void emit_restore(asmjit::x86::Assembler& a);

// Copies host instructions verbatim; only for position-independent ones.
Emitter copy_of(uint32_t address, uint32_t length);
// Nothing displaced.
Emitter nothing();

}  // namespace hook
