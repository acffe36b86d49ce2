#pragma once
// Host instructions at the sites the installers rewrite, placed so that a test can run them: an
// instruction whose absolute memory operand lies at an operand-redirect site (running it shows
// what the operand reads), a push whose immediate lies at an immediate site, and the host's own
// constants those operands read. Place them while the host content is built (an area's place_*
// function), so that the pristine image holds them and reset_host keeps them.
#include <cstdint>
#include <functional>

#include <asmjit/x86.h>

#include "sim/runner/site_runner.h"

namespace sim {

// One placed host instruction, from its first byte to where the next instruction would begin.
struct PlacedInstruction {
    uint32_t start = 0;
    uint32_t end = 0;
};
// Runs the instruction alone: the result shows what it loaded (st0, eax) or pushed (stack_word(0)).
SiteResult run_placed(const PlacedInstruction& instruction, Registers regs = {});

void place_f32(uint32_t address, float value);
void place_f64(uint32_t address, double value);
// A host constant in read-only data that no site uses; every call takes a new address, so sets
// placing their host constants side by side never overlap.
uint32_t place_host_f32(float value);
uint32_t place_host_f64(double value);
uint32_t place_host_u32(uint32_t value);

// The instruction `emit` assembles for the memory address `reads`, placed so that its 32-bit
// absolute address lies at `operand` (the dword an operand redirect rewrites). Aborts unless that
// address occurs exactly once in the instruction's bytes.
using AbsoluteOperandEmitter = std::function<void(asmjit::x86::Assembler&, uint32_t reads)>;
PlacedInstruction place_absolute_operand(uint32_t operand, uint32_t reads, const AbsoluteOperandEmitter& emit);

// The usual readers of a redirected operand: fld dword [reads], fld qword [reads], mov eax, [reads].
enum class OperandRead { f32, f64, u32 };
PlacedInstruction place_operand_read(uint32_t operand, OperandRead kind, uint32_t reads);

// push imm8 / push imm32 with the immediate at `immediate` (the byte or dword an immediate row
// rewrites); the pushed word is the immediate sign-extended.
PlacedInstruction place_push_imm8(uint32_t immediate, int8_t value);
PlacedInstruction place_push_imm32(uint32_t immediate, uint32_t value);

}  // namespace sim
