#pragma once
// Host sites that vesk2's start-up writes, and the host code it relies on there.
#include <cstdint>

namespace host::vesk2_sites {

// Window title: the host has just pushed its title text for the following call; the 7 bytes at
// the site are `lea edx, [esp+0x280]`.
inline constexpr uint32_t title_site = 0x7FB6D2;
inline constexpr uint32_t title_site_length = 7;
inline constexpr uint32_t title_resume = 0x7FB6D9;
inline constexpr int32_t title_edx_offset = 0x280;
// The host instruction that pushes the title pointer right before the site (`push eax`).
inline constexpr uint32_t title_push = 0x7FB6D1;

// Deck choice: a 6-byte conditional jump that start-up turns into an unconditional one.
inline constexpr uint32_t deck_choice_jump = 0x42FA43;
inline constexpr uint8_t deck_choice_jump_bytes[6] = {0xE9, 0x37, 0x04, 0x00, 0x00, 0x90};
// The low byte of the deck-loading loop's bound (an imm32 of `mov dword [esp+0x24], 20`).
inline constexpr uint32_t deck_loop_count = 0x4354A5;
inline constexpr uint32_t deck_loop_count_instruction = 0x4354A1;

// Select screen: the imm32 operand that holds the address of the host's select order
// (`mov dword [esp+0x1C], order` at 0x4248DE).
inline constexpr uint32_t select_order_operand = 0x4248E2;
inline constexpr uint32_t select_order_instruction = 0x4248DE;
// The host's own select-order table the operand points to.
inline constexpr uint32_t host_select_order = 0x86F3A8;

// Replay header read: the host's indirect call of ReadFile through its import slot.
inline constexpr uint32_t replay_read_call = 0x42C043;
inline constexpr uint32_t read_file_import_slot = 0x857184;

}  // namespace host::vesk2_sites
