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
}  // namespace host::offsets::vorna
namespace host::sites::vorna {
}  // namespace host::sites::vorna

// =================================================================================================
// B series
// =================================================================================================
namespace host::offsets::vorna {
// Player: input fields as stored (i32): horizontal, negative for the backward input, and
// vertical, negative for the input of j8B.
inline constexpr uint32_t input_horizontal_1 = 0x754;
inline constexpr uint32_t input_horizontal_2 = 0x774;
inline constexpr uint32_t input_vertical_1 = 0x758;
inline constexpr uint32_t input_vertical_2 = 0x778;
// B launcher object: u16 bullets fired, f32 last aim angle.
inline constexpr uint32_t bullets_fired = 0x36C;
inline constexpr uint32_t last_aim_angle = 0x380;
}  // namespace host::offsets::vorna
namespace host::sites::vorna {
inline constexpr uint32_t b_input_continue = 0x526536;
inline constexpr uint32_t b_bullet_near = 0x528AF1;
inline constexpr uint32_t b_bullet_far = 0x528AF8;
inline constexpr uint32_t fast_5b_default = 0x514088;
inline constexpr uint32_t fast_5b_early = 0x513FE2;
inline constexpr uint32_t fast_jb_default = 0x5144F1;
inline constexpr uint32_t fast_jb_exit_51444b = 0x51444B;
inline constexpr uint32_t fast_jb_exit_5147d7 = 0x5147D7;
inline constexpr uint32_t qel_continue = 0x5289A5;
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
// Player: skill levels (i8) of the doll skills.
inline constexpr uint32_t volatile_doll_skill = 0x6A5;
inline constexpr uint32_t doll_arrangement_skill = 0x6A6;
inline constexpr uint32_t doll_placement_skill = 0x6A8;
inline constexpr uint32_t volatile_level_skill = 0x6A9;
inline constexpr uint32_t doll_ambush_skill = 0x6AC;
inline constexpr uint32_t qev_skill = 0x6AD;
inline constexpr uint32_t seeker_wire_skill = 0x6AF;
// Player: u32 the air-usable test clears when it asks the host.
inline constexpr uint32_t wire_air_state = 0x344;
// Input word bits that ask for the seeker wire in the air; bit 30 is its reversed form.
inline constexpr uint32_t wire_input_mask = 0x60000000;
inline constexpr uint32_t wire_reverse_bit = 30;
// Opponent: u16 combo hold timer the spear cancel sets.
inline constexpr uint32_t combo_hold_timer = 0x4BE;
// Player: i16 dolls out, and two u32 arrays of the dolls' order.
inline constexpr uint32_t dolls_out = 0x892;
inline constexpr uint32_t doll_order_a = 0x89C;
inline constexpr uint32_t doll_order_b = 0x8AC;
inline constexpr int doll_order_capacity = 4;  // both arrays end where the next begins
// Player: move-end fields several sequence handlers clear (u32, u32, u8).
inline constexpr uint32_t move_end_7d0 = 0x7D0;
inline constexpr uint32_t move_end_7d6 = 0x7D6;
inline constexpr uint32_t move_flag_7f4 = 0x7F4;
// Object: u8 flag (set: the doll no longer reacts to contact), u32 wire state, and the pointer to the object's f32 parameters.
inline constexpr uint32_t object_flag_194 = 0x194;
inline constexpr uint32_t wire_state = 0x34C;
inline constexpr uint32_t parameters = 0x35C;
// Object: hit boxes, a signed count and boxes of four i32 (x0, y0, x1, y1).
inline constexpr uint32_t hit_box_count = 0x1CC;
inline constexpr uint32_t hit_boxes = 0x1D0;
inline constexpr uint32_t hit_box_size = 16;
inline constexpr int hit_box_capacity = 23;  // the boxes that fit before the object's next fields
}  // namespace host::offsets::vorna
namespace host::sites::vorna {
inline constexpr uint32_t wire_air_continue = 0x524A6A;
inline constexpr uint32_t wire_switch_air = 0x524DEB;
inline constexpr uint32_t wire_switch_ground = 0x525CCE;
inline constexpr uint32_t wire_reverse_continue = 0x52DA46;
inline constexpr uint32_t graze_continue = 0x52D96D;
inline constexpr uint32_t arrangement_released = 0x52F48B;
inline constexpr uint32_t arrangement_kept = 0x52C633;
inline constexpr uint32_t spear_flag_continue = 0x5264EA;
inline constexpr uint32_t placement_shared_doll = 0x529E0E;
inline constexpr uint32_t placement_doll_other = 0x529E72;
inline constexpr uint32_t placement_doll_sub1 = 0x52A05E;
inline constexpr uint32_t placement_push_continue = 0x5254DF;
inline constexpr uint32_t placement_input_accepted = 0x5253B6;
inline constexpr uint32_t placement_input_default = 0x5254EE;
inline constexpr uint32_t placement_resume = 0x5157E1;
inline constexpr uint32_t ambush_compare_continue = 0x52A79D;
inline constexpr uint32_t volatile_no_contact = 0x52AEE4;
inline constexpr uint32_t volatile_explodes = 0x52AE2E;
inline constexpr uint32_t volatile_invincible_continue = 0x53DB74;
inline constexpr uint32_t volatile_sticks = 0x52B023;
inline constexpr uint32_t volatile_no_stick = 0x52AF7D;
inline constexpr uint32_t volatile_level_continue = 0x517981;
inline constexpr uint32_t qev_compare_continue = 0x52BAFB;
}  // namespace host::sites::vorna

// =================================================================================================
// Special moves: futuristic puppet, sequence 612, seeker dolls, artful sacrifice, trip wire,
// dolls war, cutie phalanx, DP skill 1
// =================================================================================================
namespace host::offsets::vorna {
}  // namespace host::offsets::vorna
namespace host::sites::vorna {
}  // namespace host::sites::vorna
