// The instruction forms around the operands and immediates of the character sets' sites. Each
// redirected operand reads a host constant of its own, so a test sees which one it read.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "sim/characters/character_sites.h"
#include "sim/host_content.h"

namespace sim {

namespace x86 = asmjit::x86;

namespace {

// Host read-only data no other site uses, handed out one 8-byte constant after another while the
// image is built (once per process).
constexpr uint32_t kConstantsStart = 0x878000;
constexpr uint32_t kConstantsEnd = 0x879000;

uint32_t next_constant() {
    static uint32_t next = kConstantsStart;
    if (next + 8 > kConstantsEnd) {
        std::fprintf(stderr, "sim: the character sites' host constants are full\n");
        std::abort();
    }
    uint32_t at = next;
    next += 8;
    return at;
}

template <class T>
uint32_t place_constant(T value) {
    uint32_t at = next_constant();
    std::vector<uint8_t> bytes(sizeof(T));
    std::memcpy(bytes.data(), &value, sizeof(T));
    place_bytes(at, bytes);
    return at;
}

}  // namespace

void place_f32_operand(uint32_t operand, float value) {
    uint32_t constant = place_constant(value);
    place_code(operand - 2, [&](x86::Assembler& a) { a.fld(x86::dword_ptr(constant)); });
}

void place_f64_operand(uint32_t operand, double value) {
    uint32_t constant = place_constant(value);
    place_code(operand - 2, [&](x86::Assembler& a) { a.fld(x86::qword_ptr(constant)); });
}

void place_imm32(uint32_t immediate, uint32_t value) {
    place_code(immediate - 1, [&](x86::Assembler& a) { a.mov(x86::eax, value); });
}

void place_imm8(uint32_t immediate, int8_t value) {
    place_code(immediate - 1, [&](x86::Assembler& a) { a.push(asmjit::imm(value)); });
}

}  // namespace sim
