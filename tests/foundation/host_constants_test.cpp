// Every field offset, host address and site length under host/ that stands for a number of the host
// build, typed here a second time and checked once against the constant. The libraries and their
// tests read these constants through their names, so a constant typed wrong passes every other
// test. Constants of this system's own (no number of the host's behind them) are not listed.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <vector>

#include "host/balance_routines.h"
#include "host/balance_sites.h"
#include "host/character_ids.h"
#include "host/character_routines.h"
#include "host/characters/bessa.h"
#include "host/characters/dervil.h"
#include "host/characters/gilmo.h"
#include "host/characters/hobra.h"
#include "host/characters/jorvi.h"
#include "host/characters/kembo.h"
#include "host/characters/korrish.h"
#include "host/characters/lumeri.h"
#include "host/characters/mabrun.h"
#include "host/characters/nadro.h"
#include "host/characters/nillo.h"
#include "host/characters/pelvo.h"
#include "host/characters/sotka.h"
#include "host/characters/vorna.h"
#include "host/characters/wistel.h"
#include "host/characters/zandu.h"
#include "host/deck_sites.h"
#include "host/image.h"
#include "host/match_sites.h"
#include "host/nextvesk_sites.h"
#include "host/object_fields.h"
#include "host/player_fields.h"
#include "host/player_layout.h"
#include "host/profile_deck_sites.h"
#include "host/quimbel_patch_sites.h"
#include "host/quimbel_sites.h"
#include "host/replay_sites.h"
#include "host/rollback_sites.h"
#include "host/roster_sites.h"
#include "host/routines.h"
#include "host/select_screen_sites.h"
#include "host/session_sites.h"
#include "host/vesk2_sites.h"

namespace {

namespace addr = host::addr;
namespace off = host::offsets;
namespace vo = host::offsets::vorna;
namespace vs = host::sites::vorna;
namespace dispatch = host::dispatch_sites;
namespace overrides = host::override_sites;
namespace sys = host::system_sites;
namespace lay = host::layout;
namespace zandu = host::zandu;
namespace v2 = host::vesk2_sites;
namespace deck = host::deck_sites;
namespace match = host::match_sites;
namespace profile = host::profile_deck_sites;
namespace replay = host::replay_sites;
namespace rollback = host::rollback_sites;
namespace roster = host::roster_sites;
namespace screen = host::select_screen_sites;
namespace session = host::session_sites;

// One checked constant: its spelled-out name, the value the header gives it, and the number typed
// a second time here.
struct Row {
    // The text of the expression as written in the ROW call, such as "off::hp" or "lay::child_list
    // + 4"; it appears only in failure messages.
    const char* name;
    uint64_t value;     // the constant
    uint64_t expected;  // the host's number, typed again
};
// Stringizes the first argument into name and widens both arguments to uint64_t, so byte values,
// lengths, offsets and 32-bit addresses share one row type. Any expression can stand as the
// constant: ROW(zandu::player_slot_cell(10), 0x85DD84) checks 0x85DD5C + 4 * 10, and
// ROW(off::skill_level_count, 0x6B3 - 0x6A4 + 1) expects 16, the bytes 0x6A4 through 0x6B3.
#define ROW(constant, number) Row{#constant, static_cast<uint64_t>(constant), static_cast<uint64_t>(number)}

// clang-format off
const Row kRows[] = {
    // host/object_fields.h: the shared base layout.
    ROW(off::position_x, 0xEC), ROW(off::position_y, 0xF0), ROW(off::speed_x, 0xF4), ROW(off::speed_y, 0xF8),
    ROW(off::gravity, 0x100), ROW(off::direction, 0x104), ROW(off::sequence_id, 0x13C), ROW(off::subsequence, 0x13E),
    ROW(off::frame_index, 0x140), ROW(off::frame_tick, 0x142), ROW(off::sequence_tick, 0x144),
    ROW(off::opponent, 0x170), ROW(off::hp, 0x184), ROW(off::object_state, 0x190), ROW(off::character_id, 0x34C),
    ROW(off::player_index, 0x350), ROW(off::owner, 0x398), ROW(off::skill_levels, 0x6A4),
    ROW(off::skill_level_count, 0x6B3 - 0x6A4 + 1),

    // host/player_fields.h: player and object fields of the balance hooks, and the records they point to.
    ROW(off::forced_sequence_state, 0x12C), ROW(off::framestop_record, 0x158), ROW(off::cancel_record, 0x15C),
    ROW(off::field_16c, 0x16C), ROW(off::field_18c, 0x18C), ROW(off::stop_counter, 0x196), ROW(off::combo_record, 0x1C0),
    ROW(off::air_motions_used, 0x49B), ROW(off::spirit, 0x49E), ROW(off::field_4a0, 0x4A0), ROW(off::spirit_delay, 0x4A2),
    ROW(off::orb_progress, 0x4A4), ROW(off::hit_stop, 0x4A6), ROW(off::proration_flags, 0x4AD),
    ROW(off::proration_multiplier, 0x4B0), ROW(off::proration_stacks, 0x4B4), ROW(off::spirit_cost_shift, 0x4C8),
    ROW(off::skill_level_6ab, 0x6AB), ROW(off::field_758, 0x758), ROW(off::input_flags, 0x7C4),
    ROW(off::input_state, 0x7C8), ROW(off::field_802, 0x802), ROW(off::border_countdown, 0x80E),
    ROW(off::assist_count, 0x890), ROW(off::framestop_attacker, 0x2E), ROW(off::framestop_defender, 0x30),
    ROW(off::cancel_level, 0x12), ROW(off::combo_proration, 0x1E), ROW(off::combo_counter, 0x28),

    // host/image.h
    ROW(host::kImageBase, 0x400000), ROW(host::kCode.start, 0x401000), ROW(host::kCode.length, 0x456000),
    ROW(host::kReadOnlyData.start, 0x857000), ROW(host::kReadOnlyData.length, 0x2B000),
    ROW(host::kData.start, 0x882000), ROW(host::kData.length, 0x21000),

    // host/routines.h, host/balance_routines.h, host/character_routines.h, host/character_ids.h
    ROW(addr::game_operator_new, 0x81FBDC), ROW(addr::game_operator_delete, 0x81F6FA),
    ROW(addr::game_add_archive, 0x40D1D0), ROW(addr::game_random, 0x4099F0), ROW(addr::game_create_object, 0x46EB30),
    ROW(addr::game_consume_spirit, 0x47A9E0), ROW(addr::game_routine_487870, 0x487870),
    ROW(addr::game_object_base_slot2, 0x464930), ROW(addr::game_object_base_slot3, 0x4652A0),
    ROW(addr::game_object_base_slot5, 0x464BF0),
    ROW(addr::game_routine_489610, 0x489610), ROW(addr::game_routine_46d950, 0x46D950),
    ROW(addr::game_routine_483d60, 0x483D60), ROW(addr::game_routine_47aa50, 0x47AA50),
    ROW(addr::game_routine_487ea0, 0x487EA0), ROW(addr::game_routine_464980, 0x464980),
    ROW(addr::game_routine_487ca0, 0x487CA0), ROW(addr::game_routine_4397f0, 0x4397F0),
    ROW(addr::game_routine_438c60, 0x438C60), ROW(addr::game_routine_4636b0, 0x4636B0),
    ROW(addr::game_routine_438ce0, 0x438CE0), ROW(addr::game_routine_409760, 0x409760),
    ROW(addr::game_routine_439490, 0x439490), ROW(addr::game_routine_439470, 0x439470),
    ROW(addr::game_routine_463530, 0x463530), ROW(addr::game_routine_46cac0, 0x46CAC0),
    ROW(addr::game_routine_487b60, 0x487B60), ROW(addr::game_routine_46b370, 0x46B370),
    ROW(addr::game_routine_469c70, 0x469C70), ROW(addr::game_routine_483db0, 0x483DB0),
    ROW(addr::game_routine_4b0e40, 0x4B0E40), ROW(addr::game_routine_438c00, 0x438C00),
    ROW(addr::game_routine_48cde0, 0x48CDE0),  // given by its name only
    ROW(addr::game_routine_48ce90, 0x48CE90), ROW(addr::game_routine_483ce0, 0x483CE0),
    ROW(addr::game_routine_489660, 0x489660), ROW(addr::game_routine_487ba0, 0x487BA0),
    ROW(host::routine_438c00_this_offset, 4),
    ROW(host::vtable_slots::nadro_pass_through, 0x85BF74), ROW(host::vtable_slots::nadro_frame_update, 0x85BF9C),
    ROW(host::vtable_slots::wistel_pass_through, 0x85F014), ROW(host::vtable_slots::kembo_ground_melt, 0x85F584),
    ROW(host::vtable_slots::zandu_object, 0x85DCF4), ROW(host::kCreateObjectSlot, 17),
    ROW(host::character_ids::nadro, 0), ROW(host::character_ids::vorna, 3), ROW(host::character_ids::korrish, 4),
    ROW(host::character_ids::dervil, 12), ROW(host::character_ids::nillo, 18),

    // host/balance_sites.h: the dispatchers, the override objects and the system-wide hooks.
    ROW(dispatch::displaced_length, 7), ROW(dispatch::player_a, 0x510582), ROW(dispatch::player_a_flag, 0x51067D),
    ROW(dispatch::player_b, 0x5235E4), ROW(dispatch::player_b_handled, 0x52362E), ROW(dispatch::object_a, 0x527291),
    ROW(dispatch::object_a_flag, 0x5274FB), ROW(dispatch::object_b, 0x53CE8A),
    ROW(dispatch::object_wrapper_slot, 0x85C98C),
    ROW(overrides::vorna_vtable, 0x85C9F4), ROW(overrides::vorna_frame_update_slot, 0x85CA1C),
    ROW(overrides::pelvo_vtable, 0x85C37C), ROW(overrides::pelvo_frame_update_slot, 0x85C3A4),
    ROW(overrides::fire_support, 0x5298AF), ROW(overrides::fire_support_allowed, 0x5298C1),
    ROW(overrides::fire_support_nop_length, 13), ROW(overrides::fire_support_refused, 0x529117),
    ROW(sys::alt_reigeki, 0x48A70B), ROW(sys::alt_reigeki_resume, 0x48A712), ROW(sys::alt_reigeki_forced, 0x48A7CF),
    ROW(sys::hard_landing, 0x464930), ROW(sys::hard_landing_resume, 0x464935), ROW(sys::proration_call, 0x47C84D),
    ROW(sys::air_motion_height_operands[0], 0x48A40B), ROW(sys::air_motion_height_operands[1], 0x48A4FB),
    ROW(sys::air_motion_height_operands[2], 0x48A5AE), ROW(sys::combo_correction_operands[0], 0x464054),
    ROW(sys::combo_correction_operands[1], 0x464088), ROW(sys::combo_correction_operands[2], 0x464098),
    ROW(sys::airtech_untech, 0x47AE8B), ROW(sys::airtech_untech_resume, 0x47AE95),
    ROW(sys::airtech_counter_hit, 0x47AEA7), ROW(sys::airtech_counter_hit_resume, 0x47AEAE),
    ROW(sys::airtech_untech_b, 0x47AF34), ROW(sys::airtech_untech_b_resume, 0x47AF3E),
    ROW(sys::airtech_untech_frame_offset, 0x24), ROW(sys::counter_hit, 0x47AE46), ROW(sys::counter_hit_resume, 0x47AE4D),
    ROW(sys::dash_cancel, 0x48A281), ROW(sys::dash_cancel_refused, 0x48A288), ROW(sys::dash_cancel_taken, 0x48A2D0),
    ROW(sys::airjump, 0x487AB3), ROW(sys::airjump_taken, 0x487AF0), ROW(sys::input_236_via_4136, 0x4871B5),
    ROW(sys::force_max_skill_level, 0x4889ED), ROW(sys::framestop_a, 0x47C204), ROW(sys::framestop_a_resume, 0x47C21A),
    ROW(sys::framestop_b, 0x47C4A6), ROW(sys::framestop_b_resume, 0x47C4BC), ROW(sys::border, 0x487FF8),
    ROW(sys::border_resume, 0x488020), ROW(sys::weather_countdown, 0x482428), ROW(sys::weather_countdown_length, 4),
    ROW(sys::weather, 0x4796A1), ROW(sys::up_flight, 0x48A64D), ROW(sys::up_flight_skip, 0x48A6EB),
    ROW(sys::max_health, 0x46BCA5), ROW(sys::orb_regen_lv_1, 0x463AF6), ROW(sys::orb_regen_lv_2, 0x463B0B),
    ROW(sys::orb_regen_lv_3, 0x463B19), ROW(sys::orb_regen_lv_4, 0x463B20), ROW(sys::orb_regen_lv_4_resume, 0x463B27),
    ROW(sys::orb_regen_lv_5, 0x463B33), ROW(sys::spirit_handler, 0x47A9E2), ROW(sys::spirit_handler_arguments, 2 * 4), ROW(sys::weather_id, 0x8971C0),
    ROW(sys::weather_timer, 0x8971CC), ROW(sys::weather_counter, 0x8985D8),
    // host/characters/vorna.h
    ROW(vo::owner_sequence_at_creation, 0x390),
    ROW(vo::attacks::slide, 0x49A), ROW(vo::attacks::landing_lock, 0x7F4), ROW(vo::attacks::finished, 0x194),
    ROW(vo::attacks::input_x, 0x754), ROW(vo::attacks::input_x_2, 0x774), ROW(vo::attacks::frame_record, 0x158),
    ROW(vo::attacks::target, 0x170), ROW(vo::attacks::frame_spirit_damage, 0x22),
    ROW(vo::attacks::frame_card_gain_twice, 0x32), ROW(vo::attacks::frame_card_gain, 0x34),
    ROW(vo::attacks::frame_hit_record, 0x6C), ROW(vo::attacks::hit_kind, 0x0), ROW(vo::attacks::hit_strength, 0xC),
    ROW(vs::attacks::close_6a_resume, 0x513D13),
    ROW(vo::input_horizontal_1, 0x754), ROW(vo::input_horizontal_2, 0x774), ROW(vo::input_vertical_1, 0x758),
    ROW(vo::input_vertical_2, 0x778), ROW(vo::bullets_fired, 0x36C), ROW(vo::last_aim_angle, 0x380),
    ROW(vs::b_input_continue, 0x526536), ROW(vs::b_bullet_near, 0x528AF1), ROW(vs::b_bullet_far, 0x528AF8),
    ROW(vs::fast_5b_default, 0x514088), ROW(vs::fast_5b_early, 0x513FE2), ROW(vs::fast_jb_default, 0x5144F1),
    ROW(vs::fast_jb_exit_51444b, 0x51444B), ROW(vs::fast_jb_exit_5147d7, 0x5147D7), ROW(vs::qel_continue, 0x5289A5),
    ROW(vo::direct_shots::charge_held, 0x760), ROW(vo::direct_shots::charge_mark, 0x7F4),
    ROW(vo::direct_shots::end_7d0, 0x7D0), ROW(vo::direct_shots::end_7d6, 0x7D6), ROW(vo::direct_shots::end_8bc, 0x8BC),
    ROW(vs::b_orbit_continue, 0x527F9E), ROW(vs::b_object_follows_move, 0x527BBD),
    ROW(vs::b_object_host_route, 0x527B59),
    ROW(vo::c_series::choice_state, 0x12C), ROW(vo::c_series::held_input, 0x764), ROW(vo::c_series::slide, 0x49A),
    ROW(vo::c_series::doll_limit_skill_a, 0x6A7), ROW(vo::c_series::doll_limit_skill_b, 0x6AB),
    ROW(vo::c_series::doll_limit_skill_c, 0x6AF),
    ROW(vs::c_series::fire_done, 0x5295E7), ROW(vs::c_series::expired, 0x529AB6),
    ROW(vs::c_series::not_expired, 0x5299F7), ROW(vs::c_series::doll_sequence_fires, 0x52924A),
    ROW(vs::c_series::doll_sequence_other, 0x529117), ROW(vs::c_series::early_turn_waits, 0x5287D5),
    ROW(vs::c_series::early_turn_continue, 0x529215), ROW(vs::c_series::retain_continue, 0x5297C1),
    ROW(vs::c_series::explosion_removes, 0x52903D), ROW(vs::c_series::explosion_keeps, 0x529043),
    ROW(vs::c_series::turn_continue_a, 0x52943C), ROW(vs::c_series::turn_continue_b, 0x5292A1),
    ROW(vs::c_series::wall_bounce_continue, 0x529082), ROW(vs::c_series::air_choice_continue, 0x526F37),
    ROW(vs::c_series::air_down_choice_continue, 0x526E7D), ROW(vs::c_series::ground_choice_continue, 0x52653D),
    ROW(vs::c_series::back_c_continue, 0x526DBE), ROW(vs::c_series::offset_b_continue, 0x5150B5),
    ROW(vs::c_series::offset_a_continue, 0x514D96), ROW(vs::c_series::doll_limit_continue, 0x5291A3),
    ROW(vs::c_series::object_870_resume, 0x5272B7), ROW(vs::c_series::object_874_resume, 0x528BED),
    ROW(vs::c_series::object_876_resume, 0x52998F), ROW(vs::c_series::launch_air_resume, 0x514F9A),
    ROW(vs::c_series::launch_alt_5c_resume, 0x514CFA), ROW(vs::c_series::alt_3c_resume, 0x51552F),
    ROW(vo::c_doll::slot, 0x3AC), ROW(vo::c_doll::palette, 0x351), ROW(vo::c_doll::round_state, 0x573),
    ROW(vo::c_doll::doll_slots, 0x8BD),
    ROW(vo::volatile_doll_skill, 0x6A5), ROW(vo::doll_arrangement_skill, 0x6A6), ROW(vo::doll_placement_skill, 0x6A8),
    ROW(vo::volatile_level_skill, 0x6A9), ROW(vo::doll_ambush_skill, 0x6AC), ROW(vo::qev_skill, 0x6AD),
    ROW(vo::seeker_wire_skill, 0x6AF), ROW(vo::wire_air_state, 0x344), ROW(vo::wire_input_mask, 0x60000000),
    ROW(vo::wire_reverse_bit, 30), ROW(vo::combo_hold_timer, 0x4BE), ROW(vo::dolls_out, 0x892),
    ROW(vo::doll_order_a, 0x89C), ROW(vo::doll_order_b, 0x8AC), ROW(vo::move_end_7d0, 0x7D0),
    ROW(vo::move_end_7d6, 0x7D6), ROW(vo::move_flag_7f4, 0x7F4), ROW(vo::object_flag_194, 0x194),
    ROW(vo::wire_state, 0x34C), ROW(vo::parameters, 0x35C), ROW(vo::hit_box_count, 0x1CC), ROW(vo::hit_boxes, 0x1D0),
    ROW(vo::hit_box_size, 16), ROW(vo::doll_order_capacity, 4),
    ROW(vs::wire_air_continue, 0x524A6A), ROW(vs::wire_switch_air, 0x524DEB), ROW(vs::wire_switch_ground, 0x525CCE),
    ROW(vs::wire_reverse_continue, 0x52DA46), ROW(vs::graze_continue, 0x52D96D),
    ROW(vs::arrangement_released, 0x52F48B), ROW(vs::arrangement_kept, 0x52C633),
    ROW(vs::spear_flag_continue, 0x5264EA), ROW(vs::placement_shared_doll, 0x529E0E),
    ROW(vs::placement_doll_other, 0x529E72), ROW(vs::placement_doll_sub1, 0x52A05E),
    ROW(vs::placement_push_continue, 0x5254DF), ROW(vs::placement_input_accepted, 0x5253B6),
    ROW(vs::placement_input_default, 0x5254EE), ROW(vs::placement_resume, 0x5157E1),
    ROW(vs::ambush_compare_continue, 0x52A79D), ROW(vs::volatile_no_contact, 0x52AEE4),
    ROW(vs::volatile_explodes, 0x52AE2E), ROW(vs::volatile_invincible_continue, 0x53DB74),
    ROW(vs::volatile_sticks, 0x52B023), ROW(vs::volatile_no_stick, 0x52AF7D),
    ROW(vs::volatile_level_continue, 0x517981), ROW(vs::qev_compare_continue, 0x52BAFB),
    ROW(vo::special_moves::slide, 0x49A), ROW(vo::special_moves::hit_stop, 0x4A6),
    ROW(vo::special_moves::recovery_marker, 0x7D0), ROW(vo::special_moves::doll_count, 0x34C),
    ROW(vo::special_moves::doll_fuel, 0x113), ROW(vo::special_moves::doll_active, 0x194),
    ROW(vo::special_moves::doll_angle, 0x12C), ROW(vo::special_moves::doll_parameters, 0x35C),
    ROW(vo::special_moves::burst_step, 0x36C), ROW(vo::special_moves::bursts, 0x36E),
    ROW(vo::special_moves::burst_spread, 0x378), ROW(vo::special_moves::burst_parameter, 0x37C),
    ROW(vo::special_moves::anchor_x, 0x378), ROW(vo::special_moves::anchor_y, 0x37C),
    ROW(vs::special_moves::input_cases, 0x524EAC), ROW(vs::special_moves::input_handled, 0x524FAD),

    // host/characters/bessa.h to zandu.h
    ROW(host::offsets::bessa::special_input, 0x7C8), ROW(host::offsets::bessa::lotus_level, 0x6A8),
    ROW(host::offsets::bessa::slashing_level, 0x6AE), ROW(host::offsets::bessa::lotus_air_used, 0x320),
    ROW(host::offsets::bessa::slashing_air_used, 0x322), ROW(host::offsets::bessa::command_air_used, 0x323),
    ROW(host::offsets::bessa::air_moves_started, 0x4C8),

    ROW(host::offsets::dervil::hit_record, 0x158), ROW(host::offsets::dervil::hit_pull, 0x3C),
    ROW(host::offsets::dervil::field_75c, 0x75C), ROW(host::offsets::dervil::spirit_active, 0x18C),
    ROW(host::offsets::dervil::spirit_state, 0x194),

    ROW(host::offsets::gilmo::j2a_ticks, 0x7D0), ROW(host::offsets::gilmo::j2a_opponent_hit, 0x7D1),
    ROW(host::offsets::gilmo::j2a_hits, 0x7D2), ROW(host::offsets::gilmo::field_108, 0x108),
    ROW(host::offsets::gilmo::field_10c, 0x10C), ROW(host::offsets::gilmo::field_12c, 0x12C),
    ROW(host::offsets::gilmo::field_194, 0x194), ROW(host::offsets::gilmo::input_x, 0x754),
    ROW(host::offsets::gilmo::skill_level_6a6, 0x6A6), ROW(host::offsets::gilmo::skill_level_6aa, 0x6AA),
    ROW(host::offsets::gilmo::skill_level_6ae, 0x6AE), ROW(host::offsets::gilmo::air_move_used, 0x802),
    ROW(host::offsets::gilmo::air_moves_started, 0x4C8), ROW(host::offsets::gilmo::waves_compare, 0x8A8),
    ROW(host::offsets::gilmo::manual_stop, 0x390), ROW(host::offsets::gilmo::countdown, 0x34C),
    ROW(host::offsets::gilmo::eye_record, 0x35C), ROW(host::offsets::gilmo::eye_strength, 0xC),
    ROW(host::offsets::gilmo::parasol_state, 0x18C),
    ROW(host::sites::gilmo::waves_host_path, 0x5E0697), ROW(host::sites::gilmo::waves_started, 0x5E0865),

    ROW(host::offsets::hobra::charge_ready, 0x7F4), ROW(host::offsets::hobra::dash_follow_up, 0x75C),
    ROW(host::offsets::hobra::input_x, 0x754), ROW(host::offsets::hobra::input_x_alt, 0x774),
    ROW(host::offsets::hobra::owner_sequence, 0x36C), ROW(host::offsets::hobra::bounced, 0x390),
    ROW(host::sites::hobra::charge_other_frame, 0x5F1565), ROW(host::sites::hobra::charge_not_ready, 0x5F1541),
    ROW(host::sites::hobra::charge_released, 0x5F1715), ROW(host::sites::hobra::chain_in_303, 0x60B7DD),
    ROW(host::sites::hobra::chain_start_303, 0x60B7D1), ROW(host::sites::hobra::dash_first_hit_effect, 0x1C),
    ROW(host::sites::hobra::dash_second_hit_effect, 0x1D), ROW(host::sites::hobra::charge_effect, 62),

    ROW(host::offsets::jorvi::field_194, 0x194), ROW(host::offsets::jorvi::skill_level_6a9, 0x6A9),
    ROW(host::offsets::jorvi::skill_level_6ac, 0x6AC), ROW(host::offsets::jorvi::horizontal_input, 0x754),
    ROW(host::offsets::jorvi::state_7c8, 0x7C8), ROW(host::offsets::jorvi::field_7f4, 0x7F4),
    ROW(host::offsets::jorvi::hit_record, 0x158), ROW(host::offsets::jorvi::charge_ratio, 0x11C),
    ROW(host::offsets::jorvi::field_36c, 0x36C), ROW(host::offsets::jorvi::hit_damage, 0x1C),
    ROW(host::offsets::jorvi::hit_vector_x, 0x3C), ROW(host::offsets::jorvi::hit_vector_y, 0x40),

    ROW(host::offsets::kembo::ground_melt_counter, 0x34C), ROW(host::offsets::kembo::spirits_skill_level, 0x6AF),
    ROW(host::sites::kembo::spirits_wait, 0x7C27BC), ROW(host::sites::kembo::spirits_release, 0x7C27B5),

    ROW(host::offsets::korrish::autumn_edge_skill_level, 0x6A7),

    ROW(host::offsets::lumeri::thrown_edge_state, 0x89C), ROW(host::offsets::lumeri::thrown_edge_6c6, 0x6C6),
    ROW(host::offsets::lumeri::thrown_edge_6ca, 0x6CA),

    ROW(host::offsets::mabrun::drill_hits, 0x194), ROW(host::sites::mabrun::command_started, 0x6C2841),
    ROW(host::sites::mabrun::command_other, 0x6C2865),

    ROW(host::offsets::nadro::hit_state, 0x190), ROW(host::offsets::nadro::special_input, 0x7C8),
    ROW(host::sites::nadro::land_cancel_continue, 0x497A9B), ROW(host::sites::nadro::land_cancel_landed, 0x497A8F),
    ROW(host::sites::nadro::chain_taken, 0x4B04BE),

    ROW(host::offsets::nillo::field_194, 0x194), ROW(host::offsets::nillo::field_36c, 0x36C),
    ROW(host::offsets::nillo::invulnerability, 0x51C), ROW(host::offsets::nillo::skill_level_6a5, 0x6A5),
    ROW(host::offsets::nillo::skill_level_6a8, 0x6A8), ROW(host::offsets::nillo::skill_level_6aa, 0x6AA),
    ROW(host::offsets::nillo::field_778, 0x778),
    ROW(host::sites::nillo::frog_god_continue, 0x789FA4), ROW(host::sites::nillo::frog_god_ground_trigger, 0x78A1E8),
    ROW(host::sites::nillo::frog_god_air_trigger, 0x78A4C4),

    ROW(host::offsets::pelvo::field_18c, 0x18C), ROW(host::offsets::pelvo::object_mode, 0x194),
    ROW(host::offsets::pelvo::green_spread_skill_level, 0x6AF),

    ROW(host::offsets::sotka::rain_state, 0x18C),

    ROW(host::offsets::wistel::mirrored_serpent, 0x390), ROW(host::offsets::wistel::serpent_angle, 0x35C),
    ROW(host::offsets::wistel::charge_ready, 0x7F4), ROW(host::offsets::wistel::charge_time, 0x7D0),
    ROW(host::sites::wistel::j4c_continue, 0x74717D), ROW(host::sites::wistel::j4c_shortened, 0x742931),
    ROW(host::sites::wistel::serpent_waits, 0x754D55), ROW(host::sites::wistel::serpent_activates, 0x754C21),
    ROW(host::sites::wistel::trap_test_call, 0x75931E),

    ROW(host::offsets::zandu::object_mode, 0x194),
    // host/player_layout.h: the object layout a module-built player must hold. Lists and vectors start
    // with a leading word; the numbers given for them are those of their head or first field.
    ROW(lay::sprite_ex, 0x4), ROW(lay::field_108, 0x108), ROW(lay::field_10C, 0x10C), ROW(lay::field_110, 0x110),
    ROW(lay::field_114, 0x114), ROW(lay::scale_x, 0x11C), ROW(lay::scale_y, 0x120), ROW(lay::id_vector, 0x130),
    ROW(lay::owned_object, 0x154), ROW(lay::id_map, 0x160), ROW(lay::handle_table, 0x164),
    ROW(lay::handle_table_size, 1600), ROW(lay::handle_table_entries, 256), ROW(lay::self_168, 0x168),
    ROW(lay::self_16C, 0x16C), ROW(lay::parent, 0x174),
    ROW(lay::child_list + 4, 0x17C), ROW(lay::child_list + 8, 0x180), ROW(lay::field_18C, 0x18C),
    ROW(lay::field_198, 0x198), ROW(lay::field_1AC, 0x1AC), ROW(lay::owned_block, 0x1B0),
    ROW(lay::player_index_byte5, 0x351), ROW(lay::handle_354, 0x354), ROW(lay::sprite_358, 0x358),
    ROW(lay::handle_3EC, 0x3EC), ROW(lay::sprite_3F0, 0x3F0), ROW(lay::card_handles, 0x57C),
    ROW(lay::card_deque_a, 0x59C), ROW(lay::card_deque_b, 0x5B0), ROW(lay::containers_5E8, 0x5E8),
    ROW(lay::sprite_610, 0x610), ROW(lay::object_list, 0x6F8), ROW(lay::container_6FC, 0x6FC),
    ROW(lay::list_714, 0x714), ROW(lay::list_714_node_size, 240), ROW(lay::field_720, 0x720),
    ROW(lay::field_722, 0x722), ROW(lay::handle_deque, 0x72C), ROW(lay::record_28_copy, 0x750),
    ROW(lay::container_7B0, 0x7B0), ROW(lay::field_7CC, 0x7CC), ROW(lay::sprite_size, 148),
    ROW(lay::sprite_ex_size, 232),
    ROW(lay::list::secondary_vtable, 4), ROW(lay::list::handle_manager, 8), ROW(lay::list::objects + 4, 16),
    ROW(lay::list::owned_block, 32), ROW(lay::list::handles + 4, 48), ROW(lay::list::handles + 8, 52),
    ROW(lay::list::critical_section, 60), ROW(lay::list::second_list, 88), ROW(lay::list::second_list + 4, 92),
    ROW(lay::list::second_list + 8, 96), ROW(lay::list::player, 100),

    // host/quimbel_sites.h
    ROW(zandu::kCodeFirst, 0x61DFF8), ROW(zandu::kCodeLast, 0x640ED7), ROW(zandu::kPlayerVtable, 0x85DD5C),
    ROW(zandu::kPlayerSlotCount, 25), ROW(zandu::kObjectListVtable, 0x85DD2C), ROW(zandu::kObjectListSlotCount, 10),
    ROW(zandu::player_slot_cell(10), 0x85DD84), ROW(zandu::object_list_slot_cell(1), 0x85DD30),
    ROW(zandu::kObjectListSlot4, 0x633CE0), ROW(zandu::kObjectListSlot1ArgBytes, 36),
    ROW(zandu::kObjectListHostSlots[0], 0x633E00), ROW(zandu::kObjectListHostSlots[1], 0x783FE0),
    ROW(zandu::kObjectListHostSlots[2], 0x633CE0), ROW(zandu::kObjectListHostSlots[3], 0x59BE00),
    ROW(zandu::kObjectListHostSlots[4], 0x784000), ROW(zandu::kObjectListHostSlots[5], 0x7EC330),
    ROW(zandu::kObjectListHostSlots[6], 0x5DEC10), ROW(zandu::kObjectListHostSlots[7], 0x4D2600),
    ROW(zandu::kSpriteSlotCells, 0x8576B0), ROW(zandu::kSpriteSlotCells + 4 * 6, 0x8576C8),
    ROW(zandu::kSpriteExSlotCells, 0x857730), ROW(zandu::kSpriteSlot6ArgBytes, 16), ROW(zandu::kSpriteSlot7ArgBytes, 8),
    ROW(zandu::kHandleRegistry, 0x89FF08), ROW(zandu::kReleaseHandle, 0x405110), ROW(zandu::kHandleTable, 0x89F9F8),
    ROW(zandu::kReleaseTableEntry, 0x401BD0), ROW(zandu::kHostIdVector, 0x89AAC4), ROW(zandu::kHostMap, 0x89AAE8),
    ROW(zandu::kPlayerSize, 2232), ROW(zandu::kObjectListSize, 104), ROW(zandu::kObjectSize, 940),
    ROW(zandu::init_record::character_id, 0), ROW(zandu::init_record::player_index, 4),
    ROW(zandu::init_record::byte5, 5), ROW(zandu::init_record::byte6, 6), ROW(zandu::init_record::card_deque, 8),
    ROW(zandu::init_record::dword28, 28),

    // host/nextvesk_sites.h
    ROW(addr::startup_archive_block, 0x7FB846), ROW(addr::startup_archive_block_length, 33),
    ROW(addr::startup_archive_block_end - 1, 0x7FB866), ROW(addr::pattern_open_call, 0x467A80),
    ROW(addr::pattern_open_call_end, 0x467A85), ROW(addr::game_open_file, 0x40D1E0),

    // host/vesk2_sites.h
    ROW(v2::title_site, 0x7FB6D2), ROW(v2::title_site_length, 7), ROW(v2::title_resume, 0x7FB6D9),
    ROW(v2::title_edx_offset, 0x280), ROW(v2::deck_choice_jump, 0x42FA43), ROW(v2::deck_choice_jump_bytes[0], 0xE9),
    ROW(v2::deck_choice_jump_bytes[1], 0x37), ROW(v2::deck_choice_jump_bytes[2], 0x04),
    ROW(v2::deck_choice_jump_bytes[3], 0x00), ROW(v2::deck_choice_jump_bytes[4], 0x00),
    ROW(v2::deck_choice_jump_bytes[5], 0x90), ROW(v2::deck_loop_count, 0x4354A5),
    ROW(v2::select_order_operand, 0x4248E2), ROW(v2::select_order_instruction, 0x4248DE),
    ROW(v2::replay_read_call, 0x42C043),

    // host/deck_sites.h
    ROW(deck::container_size, 20), ROW(deck::container_words, 5), ROW(deck::container_blocks_word, 1),
    ROW(deck::container_map_size_word, 2), ROW(deck::container_first_word, 3), ROW(deck::container_count_word, 4),
    ROW(deck::decks_per_character, 4), ROW(deck::host_deck_characters, 20), ROW(deck::last_fixed_character, 19),
    ROW(deck::cards_per_block, 8), ROW(deck::container_address_offset, 0x10), ROW(deck::fixed_array_offset, 0x1BC),
    ROW(deck::fixed_array_row, 0x50), ROW(deck::owner_site, 0x435307), ROW(deck::owner_site_length, 6),
    ROW(deck::owner_resume, 0x43530D), ROW(deck::array_start_site, 0x43519D), ROW(deck::array_start_site_length, 6),
    ROW(deck::array_start_resume, 0x4351A3), ROW(deck::fixed_flag_esp_offset, 0x80),
    ROW(deck::array_step_site, 0x435292), ROW(deck::array_step_site_length, 6), ROW(deck::array_step_resume, 0x435298),
    ROW(deck::host_character_bound, 0x14), ROW(deck::lookup_site, 0x4356BE), ROW(deck::lookup_site_length, 7),
    ROW(deck::lookup_resume, 0x4356C5), ROW(deck::lookup_character_esp_offset, 0x14),
    ROW(deck::lookup_deck_esp_offset, 0x18), ROW(deck::second_lookup_site, 0x4356D5),
    ROW(deck::second_lookup_site_length, 7), ROW(deck::second_lookup_resume, 0x4356DC),
    ROW(deck::second_lookup_character_esp_offset, 0x10), ROW(deck::second_lookup_deck_esp_offset, 0x14),
    ROW(deck::load_step_site, 0x435588), ROW(deck::load_step_site_length, 5), ROW(deck::load_step_resume, 0x43558D),
    ROW(deck::load_countdown_esp_offset, 0x24), ROW(deck::load_deck_counter_esp_offset, 0x28),

    // host/match_sites.h
    ROW(match::match_start_site, 0x481955), ROW(match::match_start_site_length, 6), ROW(match::match_start_frame, 0x108),
    ROW(match::match_start_argument_bytes, 4), ROW(match::side_sites[0], 0x46DF65), ROW(match::side_sites[1], 0x46DFA1),
    ROW(match::side_sites[2], 0x46DFE1), ROW(match::side_site_length, 7),

    // host/profile_deck_sites.h
    ROW(profile::deck_order_begin, 0x899FD0), ROW(profile::deck_order_end, 0x899FD4),
    ROW(profile::profile_entries, 0x89A008), ROW(profile::profile_entry_size, 12),
    ROW(profile::text_read_site, 0x40F5FF), ROW(profile::text_read_call, 0x40F601),
    ROW(profile::text_read_after_call, 0x40F606), ROW(profile::text_append_routine, 0x40FC00),
    ROW(profile::text_append_this_offset, 0x68), ROW(profile::push_esp, 0x54), ROW(profile::push_ebp, 0x55),
    ROW(profile::mov_ebp_eax[0], 0x8B), ROW(profile::mov_ebp_eax[1], 0xE8),
    ROW(profile::deck_order_site, 0x44D787), ROW(profile::deck_order_site_length, 6),
    ROW(profile::deck_order_resume, 0x44D78D), ROW(profile::deck_file_operand, 0x44D8A0),
    ROW(profile::deck_screen_last_id, 0x44D8D4), ROW(profile::profile_loop_site, 0x4336F3),
    ROW(profile::profile_loop_site_length, 6), ROW(profile::profile_loop_resume, 0x4336F9),
    ROW(profile::profile_loop_entry_esp_offset, 0x24), ROW(profile::profile_loop_bound_esp_offsets[0], 0x28),
    ROW(profile::profile_loop_bound_esp_offsets[1], 0x2C), ROW(profile::profile_loop_restart_index, 20),
    ROW(profile::profile_nop_sites[0], 0x433791), ROW(profile::profile_nop_sites[1], 0x4337A9),
    ROW(profile::profile_nop_length, 9), ROW(profile::entry_count_site, 0x44E136),
    ROW(profile::entry_count_bytes[0], 0xC7), ROW(profile::entry_count_bytes[1], 0x43),
    ROW(profile::entry_count_bytes[2], 0x10), ROW(profile::entry_count_bytes[3], 0x04),
    ROW(profile::entry_count_bytes[4], 0x00), ROW(profile::entry_count_bytes[5], 0x00),
    ROW(profile::entry_count_bytes[6], 0x00), ROW(profile::entry_count_bytes[7], 0x90),
    ROW(profile::entry_count_bytes[8], 0x90), ROW(profile::entry_nop_sites[0], 0x44E151),
    ROW(profile::entry_nop_sites[1], 0x44E169), ROW(profile::entry_nop_length, 5),
    ROW(profile::profile_count_byte, 0x441158), ROW(profile::profile_copy_site, 0x44116C),
    ROW(profile::profile_copy_site_length, 6), ROW(profile::profile_copy_resume, 0x441172),
    ROW(profile::entry_site, 0x44E10A), ROW(profile::entry_site_length, 9), ROW(profile::entry_resume, 0x44E113),
    ROW(profile::empty_entry_site, 0x431F83), ROW(profile::empty_entry_site_length, 5),
    ROW(profile::empty_entry_resume, 0x431F88), ROW(profile::empty_entry_skip, 0x431FCE),
    ROW(profile::empty_entry_ecx_esp_offset, 0x6C),

    // host/replay_sites.h
    ROW(replay::stamp_site, 0x42B3D8), ROW(replay::stamp_site_length, 5), ROW(replay::stamp_resume, 0x42B3DD),
    ROW(replay::playback_site, 0x42EC35), ROW(replay::playback_site_length, 9), ROW(replay::playback_resume, 0x42EC3E),
    ROW(replay::playback_stored_esp_offset, 0x20), ROW(replay::header_read_call, 0x42C043),
    ROW(replay::header_read_call_length, 6), ROW(replay::header_size, 64), ROW(replay::header_p1_id, 14),
    ROW(replay::header_p2_id, 63), ROW(replay::label_site, 0x42C86F), ROW(replay::label_site_length, 15),
    ROW(replay::label_resume, 0x42C87E), ROW(replay::label_pointer_esp_offset, 0x20), ROW(replay::colour_site, 0x42C8BE),
    ROW(replay::colour_site_length, 30), ROW(replay::colour_resume, 0x42C8DC),
    ROW(replay::colour_label_string_esp_offset, 0x1C), ROW(replay::colour_line_string_esp_offset, 0x14), ROW(replay::uncoloured_kind, 0xD2),
    ROW(addr::game_replay_version, 0x43DC20), ROW(addr::game_replay_label_text, 0x43CAA0),
    ROW(addr::game_string_append, 0x4087B0), ROW(addr::game_string_append_chars, 0x408620),

    // host/rollback_sites.h: offsets from the rollback mod's base.
    ROW(rollback::character_id_offset, 0x18103), ROW(rollback::character_id_length, 9),
    ROW(rollback::character_id_resume, 0x1810C), ROW(rollback::player_character_id_field, 0x34C),
    ROW(rollback::id_compare_offset, 0x17E0F), ROW(rollback::id_compare_length, 9),
    ROW(rollback::id_compare_resume, 0x17E18), ROW(rollback::id_compare_taken, 0x17F36),
    ROW(rollback::capture_offset, 0x101A), ROW(rollback::capture_length, 5), ROW(rollback::capture_resume, 0x101F),
    ROW(rollback::capture_base_eax_offset, 4),

    // host/roster_sites.h
    ROW(roster::startup_opcode, 0x7FB5C8), ROW(roster::startup_opcode_value, 0xB8), ROW(roster::count_bytes[0], 0x441158),
    ROW(roster::count_bytes[1], 0x4411A4), ROW(roster::count_bytes[2], 0x4417D8), ROW(roster::nop_site, 0x43383A),
    ROW(roster::nop_site_length, 3), ROW(roster::base_id_site, 0x46DA69), ROW(roster::base_id_site_length, 7),
    ROW(roster::base_id_resume, 0x46DA70), ROW(roster::last_host_id, 21), ROW(roster::name_table_site, 0x44166C),
    ROW(roster::name_table_site_length, 7), ROW(roster::name_table_resume, 0x441673),
    ROW(roster::name_table_esp_offset, 0x134), ROW(roster::name_entry_size, 16),
    ROW(roster::p1_character_id, 0x899D10), ROW(roster::p2_character_id, 0x899D30),

    // host/select_screen_sites.h
    ROW(screen::name_item.site, 0x425068), ROW(screen::name_item.length, 51), ROW(screen::name_item.resume, 0x42509B),
    ROW(screen::name_sprite.site, 0x4212BF), ROW(screen::name_sprite.length, 13),
    ROW(screen::name_sprite.resume, 0x4212CC), ROW(screen::slot_sprite.site, 0x425161),
    ROW(screen::slot_sprite.length, 10), ROW(screen::slot_sprite.resume, 0x42516B),
    ROW(screen::slot_select.site, 0x42122D), ROW(screen::slot_select.length, 5),
    ROW(screen::slot_select.resume, 0x421232), ROW(screen::compare.site, 0x42500E), ROW(screen::compare.length, 8),
    ROW(screen::compare.resume, 0x425016), ROW(screen::order_length.site, 0x4248D1),
    ROW(screen::order_length.length, 13), ROW(screen::order_length.resume, 0x4248DE),
    ROW(screen::spacing.site, 0x425289), ROW(screen::spacing.length, 8), ROW(screen::spacing.resume, 0x425291),
    ROW(screen::name_item_arg_esp_offset, 0x30), ROW(screen::slot_sprite_id_esp_offset, 0x20),
    ROW(screen::slot_sprite_out_esp_offset, 0x3C), ROW(screen::slot_select_count_field, 0x94),
    ROW(screen::compare_edx_esp_offset, 0x38), ROW(screen::order_length_count_esp_offset, 0x20),
    ROW(screen::order_length_limit_esp_offset, 0x38), ROW(screen::order_length_limit, 21),
    ROW(screen::spacing_esp_offset, 0x30), ROW(screen::list_place.site, 0x44D8CA), ROW(screen::list_place.length, 5),
    ROW(screen::list_place.resume, 0x44D8CF), ROW(screen::cursor_item.site, 0x44D31C),
    ROW(screen::cursor_item.length, 16), ROW(screen::cursor_item.resume, 0x44D32C),
    ROW(screen::list_entry.site, 0x44D367), ROW(screen::list_entry.length, 5), ROW(screen::list_entry.resume, 0x44D36C),
    ROW(screen::list_sprite.site, 0x44DA19), ROW(screen::list_sprite.length, 6),
    ROW(screen::list_sprite.resume, 0x44DA1F), ROW(screen::list_entry_x, 0x0C), ROW(screen::list_entry_y, 0x10),
    ROW(screen::list_place_counter_esp_offset, 0x14), ROW(screen::cursor_column_field, 0xE48),
    ROW(screen::list_columns, 3), ROW(screen::host_spacing, 32), ROW(screen::spacing_width, 640),
    ROW(screen::list_x0, 61), ROW(screen::list_dx, 200), ROW(screen::list_y0, 145), ROW(screen::list_dy, 25), ROW(host::sprite_vtable, 0x8576AC), ROW(host::sprite_setup_slot, 0x8576C0),

    // host/session_sites.h
    ROW(session::request_send_call, 0x416391), ROW(session::accept_send_call, 0x415D41),
    ROW(session::call_opcode, 0xE8), ROW(session::receive_site, 0x41DAF9), ROW(session::receive_site_length, 5),
    ROW(session::receive_resume, 0x41DAFE), ROW(session::receive_packet_esp_offset, 0x70),
    ROW(session::connect_site, 0x41DABA), ROW(session::connect_site_length, 8), ROW(session::connect_resume, 0x41DAC2),
    ROW(session::connect_esp_offset, 0x30), ROW(session::connect_value, 0x10), ROW(session::connect_end_site, 0x41DFCC),
    ROW(session::connect_end_site_length, 7), ROW(session::connect_end_resume, 0x41DFD3),
    ROW(session::connect_end_esp_offset, 0x8A0), ROW(session::init_success_type, 0x06),
    ROW(session::spectate_request_length, 65), ROW(session::spectate_request_flag, 25), ROW(addr::game_sendto, 0x81F6C4),
};
// clang-format on

TEST(HostConstants, EachMatchesTheHostsOwnNumber) {
    // EXPECT rather than ASSERT, so one run reports every mismatching row with both numbers in
    // hex. Worked rows: startup_archive_block_end - 1 must be 0x7FB846 + 33 - 1 = 0x7FB866, and
    // kSpriteSlotCells + 4 * 6 must be 0x8576B0 + 0x18 = 0x8576C8.
    for (const Row& row : kRows)
        EXPECT_EQ(row.value, row.expected) << row.name << " is 0x" << std::hex << row.value << ", the host's is 0x"
                                           << row.expected;
}

// Quimbel's patch sites, address/length, in the form and order of the site lists.
// Player slot 10, 222 sites, in apply order.
constexpr const char* kSlot10 =
    "0x61DFF8/7, 0x630321/6, 0x61F63B/6, 0x62159D/6, 0x6214CD/6, 0x621574/7, 0x621500/7, 0x621087/6, 0x620F25/6, "
    "0x62108D/9, 0x621120/6, 0x621155/7, 0x62114C/7, 0x6210FC/6, 0x6211D4/7, 0x6211CB/7, 0x620F50/6, 0x620EB7/6, "
    "0x621950/6, 0x624EDF/7, 0x628396/9, 0x6281BA/7, 0x62519F/6, 0x625564/6, 0x625B2A/6, 0x625EEF/6, 0x626693/6, "
    "0x626A4C/6, 0x62799C/6, 0x627D4C/6, 0x6221DC/6, 0x6221E2/7, 0x622379/5, 0x622275/7, 0x622291/6, 0x6225C9/5, "
    "0x6225F1/6, 0x6225F7/7, 0x622720/5, 0x62268A/7, 0x6226A6/6, 0x622AA6/6, 0x622AAC/7, 0x622BDF/5, 0x622B3D/7, "
    "0x622B59/6, 0x622E91/5, 0x622EB9/6, 0x622EBF/7, 0x622FE6/5, 0x622F50/7, 0x622F6C/6, 0x62336D/7, 0x623374/5, "
    "0x623409/5, 0x623389/6, 0x6236BB/5, 0x6236E3/7, 0x6236EA/5, 0x623776/5, 0x6236FF/6, 0x623B8C/6, 0x623B92/7, "
    "0x623CC7/5, 0x623C25/7, 0x623C41/6, 0x623F98/5, 0x623FC0/6, 0x623FC6/7, 0x6240FB/5, 0x624059/7, 0x624075/6, "
    "0x624549/6, 0x62454F/7, 0x624692/5, 0x6245E4/7, 0x624600/6, 0x62496F/5, 0x624997/6, 0x62499D/7, 0x624AE0/5, "
    "0x624A32/7, 0x624A4E/6, 0x6221B8/10, 0x622A82/10, 0x623349/10, 0x623B68/10, 0x624529/6, 0x62212A/8, "
    "0x6229F1/8, 0x6232BE/8, 0x623AD7/8, 0x62448F/8, 0x62983A/6, 0x62982D/6, 0x62BD75/6, 0x62BC3F/12, 0x62BD9E/6, "
    "0x62994F/18, 0x629AC4/10, 0x629F05/18, 0x62A076/10, 0x62A49A/18, 0x62A654/10, 0x62AAB9/18, 0x62AC4D/10, "
    "0x627021/6, 0x6273DA/6, 0x6255AD/6, 0x62561C/6, 0x625F38/6, 0x625FA7/6, 0x626A95/6, 0x626B04/6, 0x62741A/6, "
    "0x627486/6, 0x627D8F/6, 0x627DF8/6, 0x61E712/6, 0x61E706/6, 0x61E889/6, 0x61E87D/6, 0x629273/6, 0x629429/6, "
    "0x62E37B/6, 0x62E337/6, 0x62E2DB/6, 0x62E480/5, 0x62E572/5, 0x62E30A/6, 0x62FC0A/6, 0x62FBC6/6, 0x62FB6A/6, "
    "0x62FD0F/5, 0x62FE01/5, 0x62FB99/6, 0x62EBCB/8, 0x62EBD9/8, 0x62EC6B/8, 0x62ECB2/6, 0x62F758/9, 0x62C4EB/6, "
    "0x62C633/7, 0x62C538/6, 0x62BEDF/32, 0x62C040/32, 0x62E969/6, 0x62C407/6, 0x62B1CA/6, 0x62B297/6, "
    "0x62B425/6, 0x62B4F0/6, 0x62B6EF/6, 0x62B7D4/6, 0x62B9BC/6, 0x62BAA7/6, 0x62B1B2/6, 0x62B27F/6, 0x62B6D7/6, "
    "0x62B7AE/6, 0x62B40F/6, 0x62B4DA/6, 0x62B9A6/6, 0x62BA91/6, 0x62C859/7, 0x62CAA0/7, 0x62CD7A/7, 0x62D01A/7, "
    "0x62C84C/7, 0x62CD6D/7, 0x62C29A/7, 0x62C3E9/7, 0x62C3C9/6, 0x62C3A3/6, 0x62F70A/6, 0x62F6E3/6, 0x62E691/6, "
    "0x62E669/5, 0x62E67B/7, 0x62E6A5/8, 0x62E1E1/6, 0x62F9FF/6, 0x62E1C9/6, 0x62F9E7/6, 0x62EEFA/11, 0x62EF72/5, "
    "0x62EF79/7, 0x62EF58/10, 0x62EF2B/19, 0x62EEEC/8, 0x62EF0C/6, 0x629967/6, 0x629F1D/6, 0x629AB7/7, "
    "0x62A06D/7, 0x62A647/7, 0x62AC40/7, 0x62D40A/6, 0x62D36A/5, 0x62D17E/6, 0x62D7E7/6, 0x62D747/5, 0x62D55B/6, "
    "0x62DBBC/6, 0x62DB15/5, 0x62D93C/6, 0x62DFBF/6, 0x62DF18/5, 0x62DD0D/6, 0x6211BF/6, 0x6219CF/13, 0x61EAFC/6, "
    "0x61EEF5/6, 0x61F43C/6, 0x621713/6, 0x620429/6, 0x61F109/6, 0x624E05/8, 0x624EFB/6, 0x624F03/9, 0x624E80/6, "
    "0x621B74/6";
// Player slot 15, 5 sites, in apply order.
constexpr const char* kSlot15 =
    "0x63276A/7, 0x63282E/6, 0x632821/6, 0x6327A6/6, 0x6325F6/6";
// Player slot 20, 4 sites, in apply order.
constexpr const char* kSlot20 =
    "0x635B20/9, 0x635683/7, 0x635592/7, 0x635197/7";
// Object-list slot 4, 111 sites, in apply order.
constexpr const char* kListSlot4 =
    "0x6369B8/6, 0x636A94/7, 0x636F68/6, 0x637044/7, 0x6363DB/6, 0x6363EC/6, 0x636477/9, 0x63777B/6, 0x6375E5/6, "
    "0x6375D6/6, 0x6380E7/7, 0x637F6A/6, 0x637F7B/6, 0x638D31/6, 0x638DBC/6, 0x638F61/6, 0x638DAC/6, 0x63AF04/6, "
    "0x63AF15/6, 0x63A3FA/6, 0x6379E0/7, 0x63A4FC/6, 0x63A432/5, 0x63A390/5, 0x636A88/6, 0x637038/6, 0x6377DA/6, "
    "0x6380F0/7, 0x638FB4/6, 0x636B1F/6, 0x636B19/6, 0x639899/10, 0x63986A/6, 0x6397B9/13, 0x6397ED/10, "
    "0x63982E/10, 0x639056/6, 0x6394AC/7, 0x6394EF/7, 0x639517/6, 0x63CA69/6, 0x63CA89/6, 0x636CA9/6, "
    "0x63D54B/18, 0x63D536/7, 0x63F075/6, 0x63F0CF/5, 0x63F0A9/12, 0x63A574/5, 0x63B585/10, 0x63B6B4/7, "
    "0x63B5A9/6, 0x63B62F/10, 0x63B771/14, 0x63B8A4/12, 0x63B81F/10, 0x63A6CA/6, 0x63A7CC/6, 0x63A702/5, "
    "0x63A660/5, 0x63D36D/18, 0x63D355/7, 0x63D40C/6, 0x63D430/8, 0x63D43E/8, 0x63D426/8, 0x63D3F4/5, 0x637B60/6, "
    "0x637C20/6, 0x640ED7/6, 0x639BAF/18, 0x639DDF/18, 0x639C25/6, 0x639E77/6, 0x639F3C/7, 0x639C8D/7, "
    "0x639EDF/7, 0x639D03/8, 0x639F78/8, 0x639D3D/10, 0x639FB2/10, 0x63BE7A/6, 0x63BD2A/7, 0x63BEAF/6, "
    "0x63BECF/18, 0x63A981/6, 0x63AAC7/24, 0x63A885/5, 0x63A9B4/6, 0x63EB9F/9, 0x63EBCA/5, 0x63EC57/6, "
    "0x63EB6C/8, 0x63EBB7/6, 0x63EB83/6, 0x63CE87/6, 0x63CE99/6, 0x63CEAB/6, 0x63CEBD/6, 0x63CE8D/6, 0x63CEB1/6, "
    "0x63CF31/6, 0x63C827/8, 0x63C7A5/6, 0x63C861/12, 0x637CDF/6, 0x637D4F/6, 0x637DA1/6, 0x63DE5C/6, "
    "0x63DF0A/11, 0x63BEF8/7";

// Reads "0xADDRESS/LENGTH" pairs, separated by a comma and spaces, into rows in text order;
// parsing stops at the first text that does not match, so a mistyped entry cuts the list short and
// shows up as a count mismatch in expect_sites.
std::vector<zandu::SiteRow> parse_sites(const char* text) {
    std::vector<zandu::SiteRow> rows;
    // Unsigned targets match what %x and %u store.
    unsigned address = 0, length = 0;
    // %n stores how many characters the scan has consumed so far; it does not count toward
    // sscanf's return value.
    int used = 0;
    // The leading space in the format skips any whitespace before 0x; at the end of the text
    // sscanf returns EOF rather than 2 and the loop ends. Trace: for "0x61DFF8/7, 0x630321/6" the
    // first scan yields 0x61DFF8 and 7 with used at 10.
    for (const char* p = text; std::sscanf(p, " 0x%x/%u%n", &address, &length, &used) == 2; p += used) {
        rows.push_back({address, length});
        // Steps over one comma right after a pair, so p lands on the space before the next pair
        // (in the trace, used becomes 11); that space is left to the format's leading space.
        if (p[used] == ',') ++used;
    }
    return rows;
}

template <size_t N>
void expect_sites(const zandu::SiteRow (&table)[N], const char* listed, const char* list) {
    const std::vector<zandu::SiteRow> expected = parse_sites(listed);
    // ASSERT stops on a count mismatch before the loop, which indexes expected with table's
    // indexes.
    ASSERT_EQ(N, expected.size()) << list;
    // Rows are compared by position, so the header must hold the sites in the listed order, not
    // merely the same set.
    for (size_t i = 0; i < N; ++i) {
        EXPECT_EQ(table[i].address, expected[i].address) << list << " site " << i;
        EXPECT_EQ(table[i].length, expected[i].length) << list << " site " << i;
    }
}

// The host methods behind the base classes' vtable slots, from slot 0 on: 0 where no host method
// stands (slot 0, the pure slots and slot 6), 1 for the own empty method.
constexpr uint32_t P = 0;
// 15 entries: slots 1, 2 and 11 to 14 hold host methods, and every other slot is 0.
constexpr uint32_t kAnimationObjectSlotsListed[] = {P, 0x438CC0, 0x438CA0, P, P, P, P, P, P, P, P,
                                                    0x438D20, 0x439190, 0x438E00, 0x439040};
// 17 entries; slots 2, 3 and 5 equal addr::game_object_base_slot2, 3 and 5 above, slots 11 to 14
// repeat the animation object's, and slot 16 is the own empty method (1).
constexpr uint32_t kGameObjectBaseSlotsListed[] = {P, 0x464950, 0x464930, 0x4652A0, 0x465370, 0x464BF0, P,
                                                   0x464B50, 0x464B70, 0x464BC0, P, 0x438D20, 0x439190, 0x438E00,
                                                   0x439040, P, 1};
// 25 entries, matching kPlayerSlotCount; slots 0 to 12 and 14 equal the base's, slot 13 is
// 0x46A510 instead of 0x438E00, and slot 16 holds 0x487EF0 where the base has its own empty
// method.
constexpr uint32_t kPlayerSlotsListed[] = {P,        0x464950, 0x464930, 0x4652A0, 0x465370, 0x464BF0, P,
                                           0x464B50, 0x464B70, 0x464BC0, P,        0x438D20, 0x439190, 0x46A510,
                                           0x439040, 0x48B210, 0x487EF0, 0x48B000, 0x4636D0, 0x487220, P,
                                           0x487020, P,        P,        P};

template <size_t N, size_t M>
void expect_slots(const uint32_t (&table)[N], const uint32_t (&listed)[M], const char* base) {
    // Both sizes come from the array types; N == M is asserted first, so a shorter list is never
    // read past its end.
    ASSERT_EQ(N, M) << base;
    // Each slot is compared by index, so a failure names the base and the slot number.
    for (size_t i = 0; i < N; ++i) EXPECT_EQ(table[i], listed[i]) << base << " slot " << i;
}

// Three slot tables and four site lists, each checked in order and not only by membership.
TEST(HostConstants, QuimbelSitesAndSlotsMatchTheHostsListsInOrder) {
    expect_slots(zandu::kAnimationObjectSlots, kAnimationObjectSlotsListed, "animation object");
    expect_slots(zandu::kGameObjectBaseSlots, kGameObjectBaseSlotsListed, "object base");
    expect_slots(zandu::kPlayerSlots, kPlayerSlotsListed, "player");
    // The first site of slot 10, 0x61DFF8, is zandu::kCodeFirst, checked in kRows above.
    expect_sites(zandu::kPlayerSlot10Sites, kSlot10, "player slot 10");
    expect_sites(zandu::kPlayerSlot15Sites, kSlot15, "player slot 15");
    expect_sites(zandu::kPlayerSlot20Sites, kSlot20, "player slot 20");
    // This list's 0x640ED7 entry starts at zandu::kCodeLast, so between them the lists reach both
    // ends of that range.
    expect_sites(zandu::kObjectListSlot4Sites, kListSlot4, "object-list slot 4");
}

}  // namespace
