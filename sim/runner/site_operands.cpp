/*
 * Places host instructions and constants into the host image with place_bytes, and runs a single
 * placed instruction from its first byte to its end through run_site. Host constants come from one
 * read-only area through a single cursor shared by all types, each constant taking an 8-byte slot.
 * An absolute operand is placed in two passes. The instruction is first assembled once to find
 * where its address field lies, then assembled again at the start that puts that field on the
 * requested dword.
 */
#include "sim/runner/site_operands.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "sim/host/host_content.h"

namespace sim {

namespace {

namespace x86 = asmjit::x86;

// Read-only data no host site uses, handed out to place_host_* in order.
constexpr uint32_t kHostConstants = 0x87F400;
// Exclusive end: 0xC00 bytes, room for 384 constants of 8 bytes each.
constexpr uint32_t kHostConstantsEnd = 0x880000;

// One cursor for constants of every type.
uint32_t next_host_constant = kHostConstants;

template <class T>
void place_value(uint32_t address, T value) {
    // Copies the value's native byte representation, so an f32 takes 4 bytes and an f64 takes 8.
    std::vector<uint8_t> bytes(sizeof(T));
    std::memcpy(bytes.data(), &value, sizeof(T));
    place_bytes(address, bytes);
}

template <class T>
uint32_t place_host_constant(T value) {
    // The cursor moves in 8-byte steps from an 8-aligned start, so this aborts exactly when the
    // area has no slot left. The cursor never moves back, so no address is handed out twice.
    if (next_host_constant + sizeof(T) > kHostConstantsEnd) {
        std::fprintf(stderr, "sim: the host constants area at 0x%X is full\n", kHostConstants);
        std::abort();
    }
    uint32_t address = next_host_constant;
    next_host_constant += 8;  // every constant keeps the alignment an f64 would have
    place_value(address, value);
    return address;
}

}  // namespace

SiteResult run_placed(const PlacedInstruction& instruction, Registers regs) {
    SiteRun run;
    run.entry = instruction.start;
    run.resume = instruction.end;
    run.regs = regs;
    return run_site(run);
}

void place_f32(uint32_t address, float value) { place_value(address, value); }
void place_f64(uint32_t address, double value) { place_value(address, value); }

uint32_t place_host_f32(float value) { return place_host_constant(value); }
uint32_t place_host_f64(double value) { return place_host_constant(value); }
uint32_t place_host_u32(uint32_t value) { return place_host_constant(value); }

PlacedInstruction place_absolute_operand(uint32_t operand, uint32_t reads, const AbsoluteOperandEmitter& emit) {
    auto assemble = [&](uint32_t base) { return assemble_host_code(base, [&](x86::Assembler& a) { emit(a, reads); }); };
    // Where the address field lies in the instruction does not depend on where it is assembled;
    // the final bytes are assembled at their own address all the same.
    std::vector<uint8_t> bytes = assemble(operand);
    // The field is the little-endian bytes of reads, as the instruction encodes its 32-bit
    // address.
    uint8_t field[4];
    std::memcpy(field, &reads, 4);
    auto found = std::search(bytes.begin(), bytes.end(), field, field + 4);
    // A second match, even one overlapping the first, would leave the field's offset ambiguous.
    if (found == bytes.end() || std::search(found + 1, bytes.end(), field, field + 4) != bytes.end()) {
        std::fprintf(stderr, "sim: the instruction for the operand at 0x%X does not hold 0x%X exactly once\n", operand,
                     reads);
        std::abort();
    }
    // Example: fld dword [reads] is D9 05 followed by the address, so the field is at offset 2.
    // Then start is operand - 2 and end is start + 6.
    uint32_t start = operand - static_cast<uint32_t>(found - bytes.begin());
    place_bytes(start, assemble(start));
    return {start, start + static_cast<uint32_t>(bytes.size())};
}

PlacedInstruction place_operand_read(uint32_t operand, OperandRead kind, uint32_t reads) {
    return place_absolute_operand(operand, reads, [kind](x86::Assembler& a, uint32_t at) {
        switch (kind) {
            case OperandRead::f32: a.fld(x86::dword_ptr(at)); break;
            case OperandRead::f64: a.fld(x86::qword_ptr(at)); break;
            case OperandRead::u32: a.mov(x86::eax, x86::dword_ptr(at)); break;
        }
    });
}

PlacedInstruction place_push_imm8(uint32_t immediate, int8_t value) {
    // Opcode 0x6A sits just before the immediate byte, making two bytes in all.
    place_bytes(immediate - 1, {0x6A, static_cast<uint8_t>(value)});
    return {immediate - 1, immediate + 1};
}

PlacedInstruction place_push_imm32(uint32_t immediate, uint32_t value) {
    // Opcode 0x68 comes just before the four immediate bytes, making five bytes in all.
    place_bytes(immediate - 1, {0x68});
    place_u32(immediate, value);
    return {immediate - 1, immediate + 4};
}

}  // namespace sim
