/*
 * Assembles stubs into executable memory with asmjit and supplies the register-saving prologue and
 * epilogue the stubs share. Stub::assemble first gives the stub zeroed data cells and hands them
 * to the emitter, so the code can address them absolutely. On failure, it returns null with the
 * first asmjit error text. Each named form is a lambda over emit_save_and_call, emit_restore,
 * displaced host code and a final jump or return. All stubs share one function-local JitRuntime,
 * into which a Stub's destructor releases its code.
 */
#include "hook/stub.h"

#include <asmjit/core.h>

#include <cstring>

namespace hook {

namespace x86 = asmjit::x86;

namespace {

asmjit::JitRuntime& runtime() {
    static asmjit::JitRuntime rt;
    return rt;
}

class ErrorText : public asmjit::ErrorHandler {
public:
    void handleError(asmjit::Error err, const char* message, asmjit::BaseEmitter*) override {
        // Only the first error is kept; later errors leave first and text unchanged.
        if (first == asmjit::kErrorOk) {
            first = err;
            text = message;
        }
    }
    asmjit::Error first = asmjit::kErrorOk;
    std::string text;
};

uint32_t u32(const void* p) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p)); }

}  // namespace

// pushfd; pushad; call body(frame) with esp aligned to 16 and cld. ebx keeps the frame pointer
// across the call (callee-saved), so the stack can be re-aligned without a host-frame temporary.
void emit_save_and_call(x86::Assembler& a, const void* body) {
    a.pushfd();
    a.pushad();
    // Trace for esp 0x19FF3C after pushad: the and gives 0x19FF30, the sub gives 0x19FF24, and the
    // push of the frame pointer gives 0x19FF20. The call therefore starts 16-aligned, with the
    // RegFrame as its only argument.
    a.mov(x86::ebx, x86::esp);
    a.and_(x86::esp, -16);
    a.sub(x86::esp, 12);
    a.push(x86::ebx);
    // The host's direction flag is already saved by pushfd, so clearing it for the body costs the
    // host nothing.
    a.cld();
    a.call(asmjit::imm(u32(body)));
    // ebx is callee-saved and survives the body. Loading esp from it drops the argument and the
    // alignment padding, and leaves esp at the pushad block that emit_restore pops.
    a.mov(x86::esp, x86::ebx);
}

void emit_restore(x86::Assembler& a) {
    // popad skips the saved esp, so a body's write to frame->esp has no effect.
    a.popad();
    a.popfd();
}

Stub::~Stub() {
    // code_ stays null when assembly failed, and the failed Stub is destroyed with nothing to
    // release.
    if (code_) runtime().release(code_);
}

std::unique_ptr<Stub> Stub::assemble(const std::function<void(x86::Assembler&, uint32_t*)>& emit, std::string* error,
                                     size_t cell_count) {
    std::unique_ptr<Stub> stub(new Stub());
    // At least one cell is made even for a count of 0, so cells() is never null. The cells are
    // zeroed, so a cell read before any write holds 0.
    stub->cells_ = std::make_unique<uint32_t[]>(cell_count ? cell_count : 1);
    std::memset(stub->cells_.get(), 0, sizeof(uint32_t) * (cell_count ? cell_count : 1));
    asmjit::CodeHolder code;
    code.init(runtime().environment());
    ErrorText errors;
    code.setErrorHandler(&errors);
    x86::Assembler a(&code);
    emit(a, stub->cells_.get());
    // Errors caught by the handler while emitting stop here, before any executable memory is
    // taken.
    if (errors.first != asmjit::kErrorOk) {
        if (error) *error = errors.text;
        return nullptr;
    }
    void* fn = nullptr;
    // add copies the code into executable memory; the absolute jump and call targets are encoded
    // for the place it lands.
    asmjit::Error err = runtime().add(&fn, &code);
    if (err != asmjit::kErrorOk) {
        if (error) *error = asmjit::DebugUtils::errorAsString(err);
        return nullptr;
    }
    stub->code_ = fn;
    stub->size_ = code.codeSize();
    return stub;
}

std::unique_ptr<Stub> jump_out(FrameBody body, const Emitter& displaced, uint32_t resume) {
    return Stub::assemble([&](x86::Assembler& a, uint32_t*) {
        emit_save_and_call(a, reinterpret_cast<const void*>(body));
        emit_restore(a);
        displaced(a);
        a.jmp(asmjit::imm(resume));
    });
}

std::unique_ptr<Stub> early_return(EarlyReturnBody body, const Emitter& displaced, uint32_t resume,
                                   const Emitter& epilogue) {
    return Stub::assemble([&](x86::Assembler& a, uint32_t*) {
        asmjit::Label leave = a.newLabel();
        emit_save_and_call(a, reinterpret_cast<const void*>(body));
        // Only al is tested, because a bool return sets just the low byte. The test happens before
        // popad replaces eax.
        a.test(x86::al, x86::al);
        a.jnz(leave);
        emit_restore(a);
        displaced(a);
        a.jmp(asmjit::imm(resume));
        a.bind(leave);
        emit_restore(a);
        epilogue(a);
    });
}

std::unique_ptr<Stub> jump_out_and_return(FrameBody body, const Emitter& epilogue) {
    return Stub::assemble([&](x86::Assembler& a, uint32_t*) {
        emit_save_and_call(a, reinterpret_cast<const void*>(body));
        emit_restore(a);
        epilogue(a);
    });
}

std::unique_ptr<Stub> dispatch(DispatchBody body, const Emitter& displaced, uint32_t default_resume) {
    return Stub::assemble([&](x86::Assembler& a, uint32_t* cells) {
        asmjit::Label chosen = a.newLabel();
        x86::Mem resume_cell = x86::dword_ptr(u32(&cells[0]));
        emit_save_and_call(a, reinterpret_cast<const void*>(body));
        // A zero result runs the displaced code and goes to default_resume. A non-zero result is
        // stored in the cell before popad overwrites eax, and then skips the displaced code.
        a.test(x86::eax, x86::eax);
        a.jnz(chosen);
        emit_restore(a);
        displaced(a);
        a.jmp(asmjit::imm(default_resume));
        a.bind(chosen);
        a.mov(resume_cell, x86::eax);
        emit_restore(a);
        a.jmp(resume_cell);
    });
}

std::unique_ptr<Stub> replacement(FrameBody body, uint16_t pop_bytes) {
    return Stub::assemble([&](x86::Assembler& a, uint32_t*) {
        emit_save_and_call(a, reinterpret_cast<const void*>(body));
        emit_restore(a);
        // With pop_bytes 0, a plain ret is emitted, so the caller clears its own arguments.
        if (pop_bytes)
            a.ret(pop_bytes);
        else
            a.ret();
    });
}

std::unique_ptr<Stub> replace_stack_top(StackTopBody body, const Emitter& displaced, uint32_t resume) {
    return Stub::assemble([&](x86::Assembler& a, uint32_t* cells) {
        x86::Mem top = x86::dword_ptr(u32(&cells[0]));
        x86::Mem host_esp = x86::dword_ptr(u32(&cells[1]));
        x86::Mem flags = x86::dword_ptr(u32(&cells[2]));
        // No register is saved in this form, so the popped value, the flags and the host esp are
        // all kept in cells[0..2]. After the body returns, the flags come back and eax refills the
        // slot the value was popped from.
        a.pop(top);
        a.pushfd();
        a.pop(flags);
        a.mov(host_esp, x86::esp);
        a.and_(x86::esp, -16);
        a.sub(x86::esp, 12);
        a.push(top);
        a.cld();
        a.call(asmjit::imm(u32(reinterpret_cast<const void*>(body))));
        a.mov(x86::esp, host_esp);
        a.push(flags);
        a.popfd();
        a.push(x86::eax);
        displaced(a);
        a.jmp(asmjit::imm(resume));
    });
}

std::unique_ptr<Stub> pass_through(FrameBody body, const uint32_t* saved) {
    return Stub::assemble([&](x86::Assembler& a, uint32_t*) {
        // A null body emits only the jump, so registers, flags and stack all pass untouched.
        if (body) {
            emit_save_and_call(a, reinterpret_cast<const void*>(body));
            emit_restore(a);
        }
        // The jump reads `saved` at run time, so the entry can change after the stub is built.
        a.jmp(x86::dword_ptr(u32(saved)));
    });
}

std::unique_ptr<Stub> assembly(const Emitter& code) {
    return Stub::assemble([&](x86::Assembler& a, uint32_t*) { code(a); });
}

Emitter copy_of(uint32_t address, uint32_t length) {
    return [address, length](x86::Assembler& a) {
        // The host bytes are read when the emitter runs, during assembly, and are copied without
        // any adjustment.
        a.embed(reinterpret_cast<const void*>(static_cast<uintptr_t>(address)), length);
    };
}

Emitter nothing() {
    return [](x86::Assembler&) {};
}

}  // namespace hook
