// The instruction form around the 16-bit immediates of the character sets' sites.
#include "sim/characters/character_sites.h"
#include "sim/host/host_content.h"

namespace sim {

void place_imm16(uint32_t immediate, uint16_t value) {
    place_code(immediate - 2, [&](asmjit::x86::Assembler& a) { a.mov(asmjit::x86::ax, value); });
}

}  // namespace sim
