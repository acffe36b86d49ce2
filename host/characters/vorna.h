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

// --- B series: direct 5B/j5B and the alternative 6B/j6B ------------------------------------------
namespace host::offsets::vorna::direct_shots {
// Player u8: non-zero while the charge button is held.
inline constexpr uint32_t charge_held = 0x760;
// Player u8 the charged 5B/j5B clears while the button is up (the host's move flag at +0x7F4).
inline constexpr uint32_t charge_mark = 0x7F4;
// Player fields the alternative 6B/j6B clears when it ends: u32, u32, u8.
inline constexpr uint32_t end_7d0 = 0x7D0;
inline constexpr uint32_t end_7d6 = 0x7D6;
inline constexpr uint32_t end_8bc = 0x8BC;
}  // namespace host::offsets::vorna::direct_shots

// --- B series: j2B/j8B orbits and the B-series installer ----------------------------------------
// (The player's move-end fields move_end_7d0, move_end_7d6 and move_flag_7f4 are in the doll-skill
// section.)
namespace host::sites::vorna {
// Past the host's own motion of a B bullet: the orbit body has moved it.
inline constexpr uint32_t b_orbit_continue = 0x527F9E;
// The B bullet's route: the way the host takes for a bullet that keeps following its owner's move,
// or its own way on.
inline constexpr uint32_t b_object_follows_move = 0x527BBD;
inline constexpr uint32_t b_object_host_route = 0x527B59;
}  // namespace host::sites::vorna

// =================================================================================================
// C series
// =================================================================================================
// --- player side: the C inputs, the launch and end handlers, the offsets and the doll limit ---
namespace host::offsets::vorna {
namespace c_series {
// Player (besides the input fields of the B series and the move-end fields of the doll skills).
inline constexpr uint32_t choice_state = 0x12C;       // u32: cleared when a ground C input starts its move
inline constexpr uint32_t held_input = 0x764;         // u8: 0 once the C button is let go
inline constexpr uint32_t slide = 0x49A;              // u8: cleared by the alternative 3C
inline constexpr uint32_t doll_limit_skill_a = 0x6A7; // i8 skill levels that raise the doll limit
inline constexpr uint32_t doll_limit_skill_b = 0x6AB; // (counted only with the SP dolls' option)
inline constexpr uint32_t doll_limit_skill_c = 0x6AF;
}  // namespace c_series
}  // namespace host::offsets::vorna
namespace host::sites::vorna {
namespace c_series {
// Where the doll's fire range, expiry and sequence switch go on.
inline constexpr uint32_t fire_done = 0x5295E7;
inline constexpr uint32_t expired = 0x529AB6;
inline constexpr uint32_t not_expired = 0x5299F7;
inline constexpr uint32_t doll_sequence_fires = 0x52924A;
inline constexpr uint32_t doll_sequence_other = 0x529117;
inline constexpr uint32_t early_turn_waits = 0x5287D5;
inline constexpr uint32_t early_turn_continue = 0x529215;
inline constexpr uint32_t retain_continue = 0x5297C1;
inline constexpr uint32_t explosion_removes = 0x52903D;
inline constexpr uint32_t explosion_keeps = 0x529043;
inline constexpr uint32_t turn_continue_a = 0x52943C;
inline constexpr uint32_t turn_continue_b = 0x5292A1;
inline constexpr uint32_t wall_bounce_continue = 0x529082;
// Where the C input stubs go on: after the host's push of the sequence, or past its slot-2 call.
inline constexpr uint32_t air_choice_continue = 0x526F37;
inline constexpr uint32_t air_down_choice_continue = 0x526E7D;
inline constexpr uint32_t ground_choice_continue = 0x52653D;
inline constexpr uint32_t back_c_continue = 0x526DBE;
inline constexpr uint32_t offset_b_continue = 0x5150B5;
inline constexpr uint32_t offset_a_continue = 0x514D96;
inline constexpr uint32_t doll_limit_continue = 0x5291A3;
// What the object table's handlers 870, 874 and 876 resume at.
inline constexpr uint32_t object_870_resume = 0x5272B7;
inline constexpr uint32_t object_874_resume = 0x528BED;
inline constexpr uint32_t object_876_resume = 0x52998F;
// What the launch handlers leave in the player table's resume cell.
inline constexpr uint32_t launch_air_resume = 0x514F9A;
inline constexpr uint32_t launch_alt_5c_resume = 0x514CFA;
inline constexpr uint32_t alt_3c_resume = 0x51552F;
}  // namespace c_series
}  // namespace host::sites::vorna
// --- doll -----------------------------------------------------------------------------------------
// The C doll shares the B launcher's bullet count (bullets_fired), last aim angle (last_aim_angle),
// colour or owner's sequence (owner_sequence_at_creation) and parameter pointer (parameters); its
// target is the field attacks::target and its spirit damage sits in the frame record as
// attacks::frame_spirit_damage. The owner counts its dolls in dolls_out (read as u16 here).
namespace host::offsets::vorna {
namespace c_doll {
inline constexpr uint32_t slot = 0x3AC;             // i16 doll: its index among the owner's doll slots
// Player.
inline constexpr uint32_t palette = 0x351;          // u8: the player's colour palette
inline constexpr uint32_t round_state = 0x573;      // u8: at 2 a doll whose target is down goes
inline constexpr uint32_t doll_slots = 0x8BD;       // u8 each: cleared when the slot's doll goes
// One slot per entry of the owner's two doll order arrays (+0x89C and +0x8AC, four each): the host
// keeps the order of every doll it counts in dolls_out, so no doll index reaches past them.
inline constexpr int doll_slot_count = 4;
}  // namespace c_doll
}  // namespace host::offsets::vorna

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
