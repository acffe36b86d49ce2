#pragma once
// The host code at the character hook sets' sites, one function per set (called from
// build_host_content), and the small forms their sites share.
#include <cstdint>

namespace sim {

void place_sotka_sites();
void place_dervil_sites();

// fld of the operand's type from a host constant holding `value`, its absolute operand at `operand`.
void place_f32_operand(uint32_t operand, float value);
void place_f64_operand(uint32_t operand, double value);
// mov eax, imm32 with its immediate at `immediate`.
void place_imm32(uint32_t immediate, uint32_t value);
// push imm8 with its immediate at `immediate`.
void place_imm8(uint32_t immediate, int8_t value);

}  // namespace sim
