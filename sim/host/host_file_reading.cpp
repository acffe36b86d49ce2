/*
 * Places one small cdecl caller per file-reader slot in unused host code space, and runs them.
 * Each caller copies the slot's stack arguments and calls the slot through the reader's vtable
 * with the reader in ecx. It then traps unless the callee removed exactly those arguments.
 * host_read_all drives the read and last_read slots in a loop to pull a whole file through host
 * code.
 */
#include "sim/host/host_file_reading.h"

#include <cstdlib>

#include "hook/code_writer.h"
#include "sim/host/host_content.h"

namespace sim {

namespace {

namespace x86 = asmjit::x86;
namespace fr = host::file_reader;

// Host code space no patched site uses, for the reader callers.
constexpr uint32_t kCallers = 0x84F000;
// Each caller gets 0x40 bytes: slot s starts at 0x84F000 + 0x40 * s, so slot 3 starts at 0x84F0C0.
constexpr uint32_t kCallerStride = 0x40;

// Stack arguments per slot, in the host interface.
constexpr int kArgumentCount[fr::kSlotCount] = {1, 2, 0, 2, 0};

uint32_t caller_of(fr::Slot slot) { return kCallers + kCallerStride * slot; }

// cdecl (reader, a1, a2) -> the slot's eax.
void emit_caller(x86::Assembler& a, fr::Slot slot) {
    asmjit::Label fine = a.newLabel();
    a.push(x86::esi);
    a.mov(x86::esi, x86::esp);  // [esi+8] reader, [esi+12] a1, [esi+16] a2
    // Pushes the last argument first, so a1 ends up on top: for two arguments it pushes [esi+16],
    // then [esi+12].
    for (int k = kArgumentCount[slot]; k >= 1; --k) a.push(x86::dword_ptr(x86::esi, 8 + 4 * k));
    a.mov(x86::ecx, x86::dword_ptr(x86::esi, 8));
    // The vtable pointer is the reader's first word, and the slot's entry sits at 4 * slot in that
    // table.
    a.mov(x86::edx, x86::dword_ptr(x86::ecx));
    a.call(x86::dword_ptr(x86::edx, 4 * static_cast<int>(slot)));
    // If the callee popped more or fewer bytes than were pushed, esp is not back at esi and the
    // int3 stops the run.
    a.cmp(x86::esp, x86::esi);
    a.je(fine);
    a.int3();
    a.bind(fine);
    a.pop(x86::esi);
    a.ret();
}

}  // namespace

void place_file_reader_callers() {
    for (uint32_t s = 0; s < fr::kSlotCount; ++s)
        place_code(caller_of(static_cast<fr::Slot>(s)), [s](x86::Assembler& a) { emit_caller(a, static_cast<fr::Slot>(s)); });
}

// Missing arguments are padded with zeros, and arguments beyond the slot's count are dropped.
SiteResult host_reader_call(uint32_t reader, fr::Slot slot, const std::vector<uint32_t>& args, Registers regs) {
    std::vector<uint32_t> stack{reader};
    for (int k = 0; k < kArgumentCount[slot]; ++k) stack.push_back(k < static_cast<int>(args.size()) ? args[k] : 0);
    return call_by_convention(Convention::kCdecl, caller_of(slot), stack, regs);
}

std::vector<uint8_t> host_read_all(uint32_t reader, uint32_t chunk, bool* ok) {
    std::vector<uint8_t> out;
    std::vector<uint8_t> buffer(chunk);
    const auto dst = hook::address_of(buffer.data());
    if (ok) *ok = false;
    for (;;) {
        SiteResult read = host_reader_call(reader, fr::kRead, {dst, chunk});
        // Only al carries read's bool, so only the low byte is tested; a false answer or a run
        // that did not come back gives an empty result.
        if (!read.reached || (read.regs.eax & 0xFF) == 0) return {};
        SiteResult got = host_reader_call(reader, fr::kLastRead);
        // A count larger than the chunk would run past the buffer, so it counts as failure.
        if (!got.reached || got.regs.eax > chunk) return {};
        // A read that delivered nothing marks the end of the file, and only then is *ok set true.
        if (got.regs.eax == 0) break;
        out.insert(out.end(), buffer.begin(), buffer.begin() + got.regs.eax);
    }
    if (ok) *ok = true;
    return out;
}

}  // namespace sim
