/*
 * Writes host bytes into the mapped image. place_bytes does the writing and aborts the process
 * when hook::write_bytes fails; the string, word, jump and code helpers all go through it. Code is
 * assembled by asmjit at its real address, so relative branches and calls match the host's.
 * place_padded_code fills the rest of a site with a jump over int3 bytes. build_host_content runs
 * each area's placer in a fixed order while the image is still writable.
 */
#include "sim/host/host_content.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "hook/code_writer.h"
#include "sim/characters/character_sites.h"
#include "sim/host/host_balance.h"
#include "sim/host/host_decks.h"
#include "sim/host/host_match.h"
#include "sim/host/host_file_reading.h"
#include "sim/host/host_nextvesk.h"
#include "sim/host/host_profile_decks.h"
#include "sim/host/host_replay.h"
#include "sim/host/host_roster.h"
#include "sim/host/host_select_screen.h"
#include "sim/host/host_session.h"
#include "sim/host/host_vesk2.h"
#include "sim/host/host_zandu.h"

namespace sim {

void place_bytes(uint32_t address, const std::vector<uint8_t>& bytes) {
    if (!hook::write_bytes(address, bytes)) {
        std::fprintf(stderr, "sim: cannot write host bytes at 0x%X\n", address);
        std::abort();
    }
}

void place_string(uint32_t address, const char* text) {
    // Copies the terminating zero too (strlen + 1 bytes), so the host reads a complete C string.
    place_bytes(address, std::vector<uint8_t>(text, text + std::strlen(text) + 1));
}

// Lowest byte first: 0x12345678 is written as 78 56 34 12.
void place_u32(uint32_t address, uint32_t value) {
    place_bytes(address, {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value >> 16),
                          static_cast<uint8_t>(value >> 24)});
}

void route_to_fake(uint32_t host_address, const void* fake) {
    // hook::jump_bytes is given the site address as well as the target, so it can form the jump as
    // seen from the host routine's first byte.
    place_bytes(host_address, hook::jump_bytes(host_address, hook::address_of(fake)));
}

// Works in absolute addresses: base plus the assembler's offset is where the next byte lands, and
// nothing is emitted once that reaches address.
void nop_until(asmjit::x86::Assembler& a, uint32_t base, uint32_t address) {
    while (base + a.offset() < address) a.nop();
}

void place_code(uint32_t address, const std::function<void(asmjit::x86::Assembler&)>& emit) {
    place_bytes(address, assemble_host_code(address, emit));
}

namespace {

// Fills the gap up to address with bytes that are not NOP. Example: 8 bytes short of address, it
// writes EB 06 and then six int3, so execution jumps straight to address.
void pad_until(asmjit::x86::Assembler& a, uint32_t base, uint32_t address) {
    const uint32_t here = base + static_cast<uint32_t>(a.offset());
    if (here >= address) return;
    const uint32_t gap = address - here;
    // One byte cannot hold a jump, so it becomes a DS prefix (0x3E) on the instruction at address.
    if (gap == 1) {
        a.db(0x3E);
        return;
    }
    // Encoded by hand: the short form fits a gap as small as two bytes.
    if (gap <= 129) {
        // A short jmp reaches at most 127 bytes past its own 2 bytes, so gaps of up to 129 take EB
        // with displacement gap - 2.
        a.db(0xEB);
        a.db(static_cast<uint8_t>(gap - 2));
    } else {
        // Longer gaps take the 5-byte E9 form with displacement gap - 5.
        a.db(0xE9);
        a.dd(gap - 5);
    }
    while (base + a.offset() < address) a.int3();
}

}  // namespace

void place_padded_code(uint32_t address, uint32_t end, const std::function<void(asmjit::x86::Assembler&)>& emit) {
    place_code(address, [&](asmjit::x86::Assembler& a) {
        emit(a);
        pad_until(a, address, end);
    });
}

void place_flag_reader(uint32_t address, asmjit::x86::CondCode holds) {
    namespace x86 = asmjit::x86;
    place_code(address, [&](x86::Assembler& a) {
        asmjit::Label leaves = a.newLabel();
        // The negated condition jumps over the int3 at address + 2 when holds is false; when holds
        // is true the jump falls through to address + 2.
        a.short_().emit(x86::Inst::jccFromCond(x86::negateCond(holds)), leaves);
        a.int3();  // where the host goes on
        a.bind(leaves);
        a.int3();
    });
}

// The link and relocation steps run against the target address, so a call to an absolute immediate
// comes out relative to where the code will sit. A failed copy aborts.
std::vector<uint8_t> assemble_host_code(uint32_t address, const std::function<void(asmjit::x86::Assembler&)>& emit) {
    asmjit::Environment env(asmjit::Arch::kX86);
    asmjit::CodeHolder code;
    code.init(env, address);
    asmjit::x86::Assembler a(&code);
    emit(a);
    code.flatten();
    code.resolveUnresolvedLinks();
    code.relocateToBase(address);
    std::vector<uint8_t> bytes(code.codeSize());
    if (code.copyFlattenedData(bytes.data(), bytes.size()) != asmjit::kErrorOk) {
        std::fprintf(stderr, "sim: cannot assemble host code at 0x%X\n", address);
        std::abort();
    }
    return bytes;
}

// Runs between HostImage::map and apply_protections, so the pristine snapshot taken afterwards
// holds everything placed here.
void build_host_content() {
    // The image is still writable here; the protections are applied afterwards.
    place_fake_routines();
    place_nextvesk_sites();
    place_vesk2_sites();
    place_roster_sites();
    place_match_sites();
    place_replay_sites();
    place_select_screen_sites();
    place_deck_sites();
    place_profile_deck_sites();
    place_session_sites();
    place_zandu_host();
    place_file_reader_callers();
    place_balance_sites();
    place_character_sites();
}

}  // namespace sim
