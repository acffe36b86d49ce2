#pragma once
// Player and object fields beyond the shared base layout that the balance hooks read and write,
// and the records two of them point to.
#include <cstdint>

namespace host::offsets {

inline constexpr uint32_t forced_sequence_state = 0x12C;  // u32, cleared before a forced sequence
inline constexpr uint32_t framestop_record = 0x158;       // pointer; u16 +0x2E and +0x30
inline constexpr uint32_t cancel_record = 0x15C;          // pointer; u16 +0x12
inline constexpr uint32_t field_16c = 0x16C;              // u32, read by the air-tech code
inline constexpr uint32_t field_18c = 0x18C;              // u8, set by the host's own code before a move's routine
inline constexpr uint32_t stop_counter = 0x196;           // i16
inline constexpr uint32_t combo_record = 0x1C0;           // pointer to the combo record
inline constexpr uint32_t air_motions_used = 0x49B;       // u8
inline constexpr uint32_t spirit = 0x49E;                 // i16
inline constexpr uint32_t field_4a0 = 0x4A0;              // i16
inline constexpr uint32_t spirit_delay = 0x4A2;           // i16 spirit regeneration delay
inline constexpr uint32_t orb_progress = 0x4A4;           // i16 orb regeneration progress
inline constexpr uint32_t hit_stop = 0x4A6;               // i16
inline constexpr uint32_t proration_flags = 0x4AD;        // u8 flags
inline constexpr uint32_t proration_multiplier = 0x4B0;   // f32
inline constexpr uint32_t proration_stacks = 0x4B4;       // i16
inline constexpr uint32_t spirit_cost_shift = 0x4C8;      // i32
inline constexpr uint32_t skill_level_6ab = 0x6AB;        // u8
inline constexpr uint32_t field_758 = 0x758;              // u32
inline constexpr uint32_t input_flags = 0x7C4;            // u8 bit set
inline constexpr uint32_t input_state = 0x7C8;            // u32
inline constexpr uint32_t field_802 = 0x802;              // u8
inline constexpr uint32_t border_countdown = 0x80E;       // i8
inline constexpr uint32_t assist_count = 0x890;           // i16

// In the record at framestop_record.
inline constexpr uint32_t framestop_attacker = 0x2E;  // u16
inline constexpr uint32_t framestop_defender = 0x30;  // u16
// In the record at cancel_record.
inline constexpr uint32_t cancel_level = 0x12;  // u16, compared signed
// In the combo record.
inline constexpr uint32_t combo_proration = 0x1E;  // i16, 0..1000
inline constexpr uint32_t combo_counter = 0x28;    // u16

}  // namespace host::offsets
