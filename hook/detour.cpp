/*
 * Detours functions transaction by transaction: attach and detach only queue requests between
 * transaction_begin and transaction_commit, and commit applies them. Attaching follows import
 * stubs and jump thunks to the real code, moves the whole instructions the 5-byte jump will cover
 * into an assembled trampoline that jumps back after them, writes an E9 to the detour there and
 * hands the trampoline back through the caller's pointer. Detaching finds the record by that
 * trampoline, puts the saved bytes back and restores the pointer. Everything lives in one
 * function-local State, with the last failure text kept for last_error.
 */
#include "hook/detour.h"

#include <Zydis/Zydis.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "hook/code_writer.h"
#include "hook/stub.h"

namespace hook::detour {

namespace x86 = asmjit::x86;

namespace {

// The E9 rel32 jump, the only patch written, needs five bytes of the target's code.
constexpr uint32_t kJumpLength = 5;
// Caps the chain of stubs and thunks followed, so a loop of jumps cannot hang attach; after eight
// hops the address reached is used as it stands.
constexpr int kMaxFollowedJumps = 8;

// One applied detour; the record owns the trampoline, which the caller's pointer leads into while
// the detour is attached.
struct Active {
    void* original_pointer;  // what the caller's pointer held before attach
    uint32_t code;           // where the jump was written
    void* detour;
    std::vector<uint8_t> saved;
    std::unique_ptr<Stub> trampoline;
};

// A queued attach or detach; pointer is the caller's own variable, read and then overwritten at
// commit.
struct Request {
    bool attach;
    void** pointer;
    void* detour;
};

// One process-wide state: open marks a transaction between begin and commit or abort, requests is
// its queue and actives holds every detour applied.
struct State {
    bool open = false;
    std::vector<Request> requests;
    std::vector<std::unique_ptr<Active>> actives;
    std::string error;
};

State& state() {
    static State s;
    return s;
}

// Stores the message and returns the code, so callers fail in one return statement; the message
// stays until the next failure.
long fail(long code, std::string text) {
    state().error = std::move(text);
    return code;
}

std::string hex(uint32_t value) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%X", value);
    return buf;
}

const uint8_t* bytes_at(uint32_t address) { return reinterpret_cast<const uint8_t*>(static_cast<uintptr_t>(address)); }

// Import stubs (jmp [slot]) and jump thunks lead to the code that really runs.
uint32_t follow_jumps(uint32_t code) {
    for (int i = 0; i < kMaxFollowedJumps; ++i) {
        const uint8_t* p = bytes_at(code);
        if (p[0] == 0xFF && p[1] == 0x25) {
            uint32_t slot;
            std::memcpy(&slot, p + 2, 4);
            // jmp [slot]: reads the 32-bit slot address from the instruction, then the destination
            // stored in the slot.
            std::memcpy(&code, bytes_at(slot), 4);
        } else if (p[0] == 0xE9) {
            int32_t rel;
            std::memcpy(&rel, p + 1, 4);
            // An E9 lands at the address after its five bytes plus rel32; unsigned addition wraps,
            // so a negative rel32 goes backward.
            code = code + 5 + static_cast<uint32_t>(rel);
        } else if (p[0] == 0xEB) {
            // EB rel8: two bytes long, with a signed one-byte offset.
            code = code + 2 + static_cast<uint32_t>(static_cast<int8_t>(p[1]));
        } else {
            break;
        }
    }
    return code;
}

struct Moved {
    uint32_t length = 0;  // bytes displaced (whole instructions)
    std::unique_ptr<Stub> trampoline;
};

// Decodes whole instructions at `code` until the jump fits and assembles them into a trampoline
// that continues after them. Empty trampoline and `error` set when they cannot be moved.
Moved move_prologue(uint32_t code, std::string& error) {
    ZydisDecoder decoder;
    ZydisDecoderInit(&decoder, ZYDIS_MACHINE_MODE_LEGACY_32, ZYDIS_STACK_WIDTH_32);
    struct Piece {
        uint32_t address;
        uint32_t length;
        enum { copy, jump, call, jcc } kind;
        uint32_t target;
        uint8_t condition;
    };
    std::vector<Piece> pieces;
    uint32_t covered = 0;
    // Covers at least 5 bytes in whole instructions, so the covered length can exceed 5; all of it
    // is saved, and the bytes after the jump become NOPs.
    while (covered < kJumpLength) {
        uint32_t at = code + covered;
        ZydisDecodedInstruction insn;
        ZydisDecodedOperand operands[ZYDIS_MAX_OPERAND_COUNT];
        if (!ZYAN_SUCCESS(ZydisDecoderDecodeFull(&decoder, bytes_at(at), ZYDIS_MAX_INSTRUCTION_LENGTH, &insn, operands))) {
            error = "cannot decode the instruction at " + hex(at);
            return {};
        }
        Piece piece{at, insn.length, Piece::copy, 0, 0};
        bool ends_flow = insn.meta.category == ZYDIS_CATEGORY_RET || insn.meta.category == ZYDIS_CATEGORY_UNCOND_BR ||
                         insn.meta.category == ZYDIS_CATEGORY_INTERRUPT || insn.mnemonic == ZYDIS_MNEMONIC_INT3 ||
                         insn.mnemonic == ZYDIS_MNEMONIC_HLT || insn.mnemonic == ZYDIS_MNEMONIC_UD2;
        // A ret or unconditional jump ending before byte 5 means the jump would overwrite bytes
        // past the function's end, so attach is refused; one that reaches byte 5 or beyond is
        // moved like any other.
        if (ends_flow && covered + insn.length < kJumpLength) {
            error = "the code at " + hex(code) + " ends before 5 bytes (at " + hex(at) + ")";
            return {};
        }
        // Relative instructions cannot be copied as bytes, since their target would shift with the
        // new address; the target is computed absolute from the original address and re-emitted.
        if (insn.attributes & ZYDIS_ATTRIB_IS_RELATIVE) {
            ZyanU64 absolute = 0;
            const ZydisDecodedOperand* target = nullptr;
            for (int i = 0; i < insn.operand_count_visible; ++i)
                if (operands[i].type == ZYDIS_OPERAND_TYPE_IMMEDIATE && operands[i].imm.is_relative) target = &operands[i];
            if (target == nullptr || !ZYAN_SUCCESS(ZydisCalcAbsoluteAddress(&insn, target, at, &absolute))) {
                error = "cannot relocate the instruction at " + hex(at);
                return {};
            }
            piece.target = static_cast<uint32_t>(absolute);
            if (insn.mnemonic == ZYDIS_MNEMONIC_JMP) {
                piece.kind = Piece::jump;
            } else if (insn.mnemonic == ZYDIS_MNEMONIC_CALL) {
                piece.kind = Piece::call;
            } else if (insn.meta.category == ZYDIS_CATEGORY_COND_BR && insn.mnemonic != ZYDIS_MNEMONIC_JCXZ &&
                       insn.mnemonic != ZYDIS_MNEMONIC_JECXZ && insn.mnemonic != ZYDIS_MNEMONIC_LOOP &&
                       insn.mnemonic != ZYDIS_MNEMONIC_LOOPE && insn.mnemonic != ZYDIS_MNEMONIC_LOOPNE) {
                piece.kind = Piece::jcc;
                // The low four bits of a Jcc opcode give its condition in both the short 7x and
                // near 0F 8x forms; the cast takes x86::CondCode to use the same numbering.
                piece.condition = static_cast<uint8_t>(insn.opcode & 0x0F);
            } else {
                error = "the instruction at " + hex(at) + " has a short relative form that cannot be moved";
                return {};
            }
            pieces.push_back(piece);
        } else {
            pieces.push_back(piece);
        }
        covered += insn.length;
    }
    for (const Piece& p : pieces) {
        // A branch into the covered bytes would land inside the jump written there, so such a
        // prologue is refused.
        if (p.kind != Piece::copy && p.target >= code && p.target < code + covered) {
            error = "the branch at " + hex(p.address) + " leads back into the bytes the jump replaces";
            return {};
        }
    }
    std::string assemble_error;
    // The trampoline replays the pieces in order (copied bytes as they were, branches re-emitted
    // to absolute targets), then jumps to the first byte after the covered ones: code 0x401000
    // with 6 covered bytes ends in jmp 0x401006.
    auto trampoline = Stub::assemble(
        [&](x86::Assembler& a, uint32_t*) {
            for (const Piece& p : pieces) {
                switch (p.kind) {
                    case Piece::copy: a.embed(bytes_at(p.address), p.length); break;
                    case Piece::jump: a.jmp(asmjit::imm(p.target)); break;
                    case Piece::call: a.call(asmjit::imm(p.target)); break;
                    case Piece::jcc: a.j(static_cast<x86::CondCode>(p.condition), asmjit::imm(p.target)); break;
                }
            }
            a.jmp(asmjit::imm(code + covered));
        },
        &assemble_error);
    if (!trampoline) {
        error = "cannot build the trampoline: " + assemble_error;
        return {};
    }
    return {covered, std::move(trampoline)};
}

// The protection a code page goes back to: whatever it had, but executable. What the target is
// running right now is code, so a reported protection without execute can only be wrong (the
// Linux stand-in can misread it for a shared object's first text page).
DWORD executable(DWORD protection) {
    // Only the low byte is compared, so a protection carrying modifier flags above it still maps,
    // losing those flags; an unmapped protection is returned whole.
    switch (protection & 0xFF) {
        case PAGE_NOACCESS: return PAGE_EXECUTE;
        case PAGE_READONLY: return PAGE_EXECUTE_READ;
        case PAGE_READWRITE: return PAGE_EXECUTE_READWRITE;
        case PAGE_WRITECOPY: return PAGE_EXECUTE_WRITECOPY;
        default: return protection;
    }
}

// Lifts protection over the exact byte range in one call and puts back an executable form of the
// protection VirtualProtect reports, which is that of the range's first page.
bool write_code(uint32_t address, const std::vector<uint8_t>& bytes) {
    void* at = reinterpret_cast<void*>(static_cast<uintptr_t>(address));
    DWORD old = 0;
    if (!VirtualProtect(at, bytes.size(), PAGE_EXECUTE_READWRITE, &old)) return false;
    std::memcpy(at, bytes.data(), bytes.size());
    DWORD ignored = 0;
    VirtualProtect(at, bytes.size(), executable(old), &ignored);
    FlushInstructionCache(GetCurrentProcess(), at, bytes.size());
    return true;
}

// Matches only trampoline entries, so a detach must pass the value attach left in the pointer.
Active* active_for(void* trampoline_or_code) {
    for (auto& a : state().actives)
        if (reinterpret_cast<void*>(static_cast<uintptr_t>(a->trampoline->entry())) == trampoline_or_code) return a.get();
    return nullptr;
}

}  // namespace

long restore_after_with() { return kNoError; }

long transaction_begin() {
    State& s = state();
    if (s.open) return fail(kInvalidOperation, "a transaction is already open");
    s.open = true;
    s.requests.clear();
    return kNoError;
}

long update_thread(HANDLE) {
    // The threads of a transaction are the caller's own: nothing else runs the code meanwhile.
    if (!state().open) return fail(kInvalidOperation, "no open transaction");
    return kNoError;
}

// Only checks and queues; nothing is decoded or written until commit, and a refusal here leaves
// the queue and the transaction open.
long attach(void** pointer, void* detour) {
    State& s = state();
    if (!s.open) return fail(kInvalidOperation, "no open transaction");
    if (pointer == nullptr || *pointer == nullptr || detour == nullptr)
        return fail(kInvalidHandle, "attach needs a function and a detour");
    s.requests.push_back({true, pointer, detour});
    return kNoError;
}

// The pointer must still hold the trampoline attach stored in it; commit checks that.
long detach(void** pointer, void* detour) {
    State& s = state();
    if (!s.open) return fail(kInvalidOperation, "no open transaction");
    if (pointer == nullptr || *pointer == nullptr || detour == nullptr)
        return fail(kInvalidHandle, "detach needs a trampoline and a detour");
    s.requests.push_back({false, pointer, detour});
    return kNoError;
}

long transaction_abort() {
    State& s = state();
    if (!s.open) return fail(kInvalidOperation, "no open transaction");
    s.open = false;
    s.requests.clear();
    return kNoError;
}

// The transaction is closed and its queue taken before anything can fail, so after any failure a
// new transaction can begin.
long transaction_commit() {
    State& s = state();
    if (!s.open) return fail(kInvalidOperation, "no open transaction");
    std::vector<Request> requests = std::move(s.requests);
    s.requests.clear();
    s.open = false;

    // Everything is prepared first, so that a refused request leaves every function as it was.
    std::vector<std::unique_ptr<Active>> attaching;
    std::vector<Active*> detaching;
    for (const Request& r : requests) {
        if (r.attach) {
            // The pointer may lead to an import stub or thunk; the jump goes on the code it
            // reaches, so two pointers reaching the same code are caught as duplicates.
            uint32_t code = follow_jumps(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(*r.pointer)));
            for (auto& a : s.actives)
                if (a->code == code) return fail(kInvalidBlock, "the code at " + hex(code) + " is detoured already");
            for (auto& a : attaching)
                if (a->code == code) return fail(kInvalidBlock, "the code at " + hex(code) + " is detoured twice");
            std::string error;
            Moved moved = move_prologue(code, error);
            if (!moved.trampoline) return fail(kInvalidBlock, error);
            auto active = std::make_unique<Active>();
            active->original_pointer = *r.pointer;
            active->code = code;
            active->detour = r.detour;
            // Saves exactly the covered bytes; detach writes them back, and the jump with its NOP
            // fill spans the same length.
            active->saved = read_bytes(code, moved.length);
            active->trampoline = std::move(moved.trampoline);
            attaching.push_back(std::move(active));
        } else {
            // Looked up among the actives as they stood before commit, so a detour attached in
            // this same transaction cannot be detached in it.
            Active* a = active_for(*r.pointer);
            if (a == nullptr || a->detour != r.detour)
                return fail(kInvalidHandle, "the pointer does not hold a trampoline of this detour");
            detaching.push_back(a);
        }
    }

    // Applies requests in queued order; attaching was filled in that order too, so next_attach
    // pairs each attach request with its prepared record.
    size_t next_attach = 0;
    for (const Request& r : requests) {
        if (r.attach) {
            std::unique_ptr<Active>& a = attaching[next_attach++];
            // The jump's length is the saved length, so every displaced byte after the first five
            // becomes a NOP.
            auto jump = jump_bytes(a->code, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(a->detour)),
                                   static_cast<uint32_t>(a->saved.size()));
            if (!write_code(a->code, jump)) return fail(kInvalidBlock, "cannot write the jump at " + hex(a->code));
            *r.pointer = reinterpret_cast<void*>(static_cast<uintptr_t>(a->trampoline->entry()));
            s.actives.push_back(std::move(a));
        } else {
            Active* a = active_for(*r.pointer);
            // A record already removed by an earlier detach in the same batch is skipped instead
            // of restored twice.
            if (a == nullptr) continue;
            if (!write_code(a->code, a->saved)) return fail(kInvalidBlock, "cannot restore the code at " + hex(a->code));
            *r.pointer = a->original_pointer;
            // Dropping the record also frees its trampoline.
            for (auto it = s.actives.begin(); it != s.actives.end(); ++it) {
                if (it->get() == a) {
                    s.actives.erase(it);
                    break;
                }
            }
        }
    }
    return kNoError;
}

std::string last_error() { return state().error; }

}  // namespace hook::detour
