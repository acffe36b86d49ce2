#pragma once
// The host's own bytes at the sites the libraries patch, and its fake routines, written into the
// freshly mapped image before the pristine snapshot is taken. Each area of the host has its own
// file; build_host_content calls them all.
#include <cstdint>
#include <functional>
#include <vector>

#include <asmjit/x86.h>

#include "host/routines.h"

namespace sim {

void build_host_content();

// Code space no host site uses, for host code that tests write themselves.
inline constexpr uint32_t kScratchCode = 0x850000;
inline constexpr uint32_t kScratchCodeEnd = 0x856000;
// Data space no host site uses.
inline constexpr uint32_t kScratchData = 0x8A0000;

// Assembles host code at its real address (asmjit with the address as base, so relative
// branches and calls come out as the host has them). Writes through the protection, so tests
// use it too, for code of their own in the scratch area.
void place_code(uint32_t address, const std::function<void(asmjit::x86::Assembler&)>& emit);
// The bytes place_code would write, without writing them.
std::vector<uint8_t> assemble_host_code(uint32_t address, const std::function<void(asmjit::x86::Assembler&)>& emit);
void place_bytes(uint32_t address, const std::vector<uint8_t>& bytes);
void place_string(uint32_t address, const char* text);
// A little-endian word (a vtable slot, a pointer cell, an import slot).
void place_u32(uint32_t address, uint32_t value);
// The host routine at `host_address` jumps to `fake`, a HOST_ENTRY routine with its convention.
void route_to_fake(uint32_t host_address, const void* fake);
// NOPs from where `a` is up to `address`, in code placed at `base`: the host's own instructions
// before a site that nothing runs.
void nop_until(asmjit::x86::Assembler& a, uint32_t base, uint32_t address);
// Host code at `address`: `emit`'s instructions, then the host's own instructions up to `end` that
// nothing models, as bytes that are not NOP: a jump over them, then int3. Host code run from
// `address` still reaches `end`, but a stub that goes on a byte early stops instead of sliding on,
// and a patch's NOP run one byte short leaves a byte that differs. A single byte left is a DS
// prefix on the instruction at `end`, which the flat segments make a no-op.
void place_padded_code(uint32_t address, uint32_t end, const std::function<void(asmjit::x86::Assembler&)>& emit);

// Host code that goes on by the flags the compare before it left, at an address a compare stub
// chooses: a conditional jump that stays (the host goes on at address + kFlagReaderSize, code
// nothing models) when `holds` is true of the flags, and otherwise leaves for an int3. A stub that
// hands the host other flags than its compare's stops there.
inline constexpr uint32_t kFlagReaderSize = 2;
void place_flag_reader(uint32_t address, asmjit::x86::CondCode holds);

// Per-area content.
void place_fake_routines();

}  // namespace sim
