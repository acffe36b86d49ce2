#pragma once
// Vorna's own host layout and the host addresses her hook bodies choose between at run time, one
// section per patch group. Each section belongs to its group's hook file under
// nextvesk/balance/characters/vorna/: add a group's fields and addresses to its own section only.
// Fields go into host::offsets::vorna with the width the host reads; addresses into
// host::sites::vorna.
#include <cstdint>

// =================================================================================================
// Conventions and the cells and fields several groups share
// =================================================================================================
namespace host::offsets::vorna {
// u32 of vorna's objects: the owner's sequence id when the object was made (or a colour, as the
// group that uses it says).
inline constexpr uint32_t owner_sequence_at_creation = 0x390;
}  // namespace host::offsets::vorna
namespace host::sites::vorna {
}  // namespace host::sites::vorna

// =================================================================================================
// Movement: dash, backdash, high jump, border escape
// =================================================================================================
namespace host::offsets::vorna {
}  // namespace host::offsets::vorna
namespace host::sites::vorna {
}  // namespace host::sites::vorna

// =================================================================================================
// Normal and air attacks: dial A, 2A, 3A, 6A, FJA and FA, j6A, simulator mode, j2A, j8A
// =================================================================================================
namespace host::offsets::vorna {
namespace attacks {
inline constexpr uint32_t slide = 0x49A;             // u8 player: a dial-A or 2A slide carries her (2A tests it signed)
inline constexpr uint32_t landing_lock = 0x7F4;      // u8 player: set when the close 6A ends
inline constexpr uint32_t finished = 0x194;          // u8 on the 2A end and the j2A object, u32 on the close 6A end
inline constexpr uint32_t input_x = 0x754;           // i32 player: horizontal input, times direction (< 0 backward)
inline constexpr uint32_t input_x_2 = 0x774;         // i32 player: the second horizontal input, the same way
inline constexpr uint32_t frame_record = 0x158;      // pointer to the current frame's record
inline constexpr uint32_t target = 0x170;            // pointer: an object's target (the 3A object's player)
// In the frame record.
inline constexpr uint32_t frame_spirit_damage = 0x22;  // u16
inline constexpr uint32_t frame_card_gain_twice = 0x32; // u16: twice the card gain
inline constexpr uint32_t frame_card_gain = 0x34;      // u16
inline constexpr uint32_t frame_hit_record = 0x6C;     // pointer to the hit record
// In the hit record.
inline constexpr uint32_t hit_kind = 0x0;            // u32
inline constexpr uint32_t hit_strength = 0xC;        // u32
}  // namespace attacks
}  // namespace host::offsets::vorna
namespace host::sites::vorna {
namespace attacks {
// Where the close 6A's table-a handler sends the host's routine for sequence 313.
inline constexpr uint32_t close_6a_resume = 0x513D13;
}  // namespace attacks
}  // namespace host::sites::vorna

// =================================================================================================
// B series
// =================================================================================================
namespace host::offsets::vorna {
}  // namespace host::offsets::vorna
namespace host::sites::vorna {
}  // namespace host::sites::vorna

// =================================================================================================
// C series
// =================================================================================================
namespace host::offsets::vorna {
}  // namespace host::offsets::vorna
namespace host::sites::vorna {
}  // namespace host::sites::vorna

// =================================================================================================
// Doll skills: seeker wire, doll arrangement, 1000 spear dolls, doll archers, doll placement,
// returning doll, doll ambush, volatile doll, doll cremation, qev doll, SP dolls
// =================================================================================================
namespace host::offsets::vorna {
}  // namespace host::offsets::vorna
namespace host::sites::vorna {
}  // namespace host::sites::vorna

// =================================================================================================
// Special moves: futuristic puppet, sequence 612, seeker dolls, artful sacrifice, trip wire,
// dolls war, cutie phalanx, DP skill 1
// =================================================================================================
namespace host::offsets::vorna {
namespace special_moves {
// Player.
inline constexpr uint32_t slide = 0x49A;             // u8: cleared when sequence 612 ends
inline constexpr uint32_t hit_stop = 0x4A6;          // u16
inline constexpr uint32_t recovery_marker = 0x7D0;   // u16 in the dolls war; the DP end clears it as u32
// Object 832 (the 612 doll and its bursts).
inline constexpr uint32_t doll_count = 0x34C;        // u32: a count the object's own code decrements
inline constexpr uint32_t doll_fuel = 0x113;         // u8: spent 10 a tick while it flies
inline constexpr uint32_t doll_active = 0x194;       // u8
inline constexpr uint32_t doll_angle = 0x12C;        // f32
inline constexpr uint32_t doll_parameters = 0x35C;   // pointer to its parameter array (f32)
inline constexpr uint32_t burst_step = 0x36C;        // u16: 0 idle, counts the ticks of a burst row
inline constexpr uint32_t bursts = 0x36E;            // u16: bursts fired
inline constexpr uint32_t burst_spread = 0x378;      // f32: row distance, also the spin speed in flight
inline constexpr uint32_t burst_parameter = 0x37C;   // f32
// Object 854 (the DP skill's orbiters); its u32 +0x390 is owner_sequence_at_creation.
inline constexpr uint32_t anchor_x = 0x378;          // f32
inline constexpr uint32_t anchor_y = 0x37C;          // f32
}  // namespace special_moves
}  // namespace host::offsets::vorna
namespace host::sites::vorna {
namespace special_moves {
// Where the input dispatch goes on after the 612 check: the host's own cases, or past them once
// sequence 612 has started.
inline constexpr uint32_t input_cases = 0x524EAC;
inline constexpr uint32_t input_handled = 0x524FAD;
}  // namespace special_moves
}  // namespace host::sites::vorna
