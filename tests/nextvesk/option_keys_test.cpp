// Every option key of every block, each set alone: it reaches its own field and changes no other
// byte of the record. The expected field of each key is named here, independently of the readers'
// tables (a key is named after its field unless a row says otherwise), so two crossed keys or a key
// read into a neighbour fail a row. Below the table: one row per enumeration
// text, bound, derived field and patch-level rule.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "nextvesk/extra_archives.h"
#include "nextvesk/module_paths.h"
#include "nextvesk/options/option_keys.h"
#include "nextvesk/options/option_store.h"
#include "nextvesk/options/settings_readers.h"

namespace {

using nextvesk::BalanceSettings;
using S = BalanceSettings;

using FieldRef = std::variant<bool S::*, int32_t S::*, float S::*, double S::*, std::string S::*>;

// What the script gave: a number, a boolean or a text that does not read as a number.
struct Given {
    // Chooses which store call store() makes: Number goes to store_number_option, Flag to
    // store_bool_option, and Text to store_text_option.
    enum Kind { Number, Flag, Text } kind;
    // For a Number this is the value as written; for a Flag it is 1.0 or 0.0, which store() turns
    // back into a bool by comparing it with 0.0. A Text leaves it at 0.0, and nothing reads it
    // then.
    double number;
    // This is null unless kind is Text; store() hands the pointer as it is to store_text_option.
    const char* text;
};
// Keeps the value exactly as given, including negatives, fractions and NaN. The NaN rule for
// vorna_3a_angle_initial passes NAN through here.
constexpr Given number(double v) { return {Given::Number, v, nullptr}; }
// Encodes the bool as 1.0 or 0.0 so that one double field serves both kinds.
constexpr Given flag(bool v) { return {Given::Flag, v ? 1.0 : 0.0, nullptr}; }
// The number stays 0.0 and is never read for a Text.
constexpr Given text(const char* v) { return {Given::Text, 0.0, v}; }
// A value as a script gives it, by its type.
constexpr Given given(bool v) { return flag(v); }
// The given overloads let SET and KEYED pick the kind from the literal's C++ type. An int such as
// -70000 or 4 becomes a Number, true or false a Flag, and a string literal a Text. So
// SET(vorna_b_series_bullet_colors, 4) stores a number for an enumeration key, and its row expects
// the default to stay.
constexpr Given given(int v) { return number(v); }
// A double literal, including NAN, becomes a Number as well; only the literal's type decides the
// kind, not its value.
constexpr Given given(double v) { return number(v); }
// A string literal always becomes a Text, even when it reads as a number.
constexpr Given given(const char* v) { return text(v); }

// What the field must hold: a number (flags as 0 or 1; NaN for "not a number") or a text.
struct Expected {
    // The expected value of a bool or numeric field. holds() reads it as non-zero for a bool,
    // casts it to the field's type otherwise, and treats NaN as "the field must be NaN", because
    // NaN never compares equal.
    double number;
    // This stays null for every non-text field. holds() never matches a string field against a
    // null text, so a string row must name its text; TEXT uses "" for the default.
    const char* text = nullptr;
};

// One row per option key: the key, the field it must reach, what the script gives, and what the
// field then holds with and without the key.
struct KeyCase {
    // The name passed to the store. It is the field's name through #name unless the row is a KEYED
    // one.
    const char* key;
    // A pointer to the member of S that this key may change. range_of() turns it into the only
    // bytes that may differ from the defaults.
    FieldRef field;
    // What is stored under the key before the record is filled.
    Given given;
    // What the field must hold after a fill with only this key stored. It must differ from
    // default_value, or the first test stops with an assertion.
    Expected expected;
    // What the field holds when the store is empty. The second-run test also uses it to tell zero
    // defaults from non-zero ones.
    Expected default_value;
};

// A key named after its field: the value it is set to, what the field then holds, and the field's
// default. Plain float keys are set to -7.25 and plain integer keys to -70000, values that an
// absolute value or any bound of the tables would change, so a key read with the wrong getter
// fails its row.
#define FLAG(name) {#name, &S::name, flag(true), {1}, {0}}
// For flags whose default is 1: storing false is the only value that differs from the default.
#define OFF(name) {#name, &S::name, flag(false), {0}, {1}}
// The field must hold exactly the value given. For a bounded key, the value is one the bounds
// leave alone; for example vorna_fa_untech is given 5012, inside 25..9999.
#define NUM(name, v, d) {#name, &S::name, number(v), {v}, {d}}
#define NUMX(name, v, e, d) {#name, &S::name, number(v), {e}, {d}}
// A text key: the expected number 0 goes unused, the text must match exactly, and the default is
// the empty string.
#define TEXT(name, v) {#name, &S::name, text(v), {0, v}, {0, ""}}
// An enumeration key is given a text and expects its number. For example "palette" for
// vorna_b_series_bullet_colors must give 3, where the default is 2.
#define ENUM(name, t, e, d) {#name, &S::name, text(t), {e}, {d}}
// A key with a field of another name: shared fields and keys that only set another field.
#define KEYED(key, name, v, d) {key, &S::name, given(v), {double(v)}, {double(d)}}

// Every key of every reader, grouped by block. Each key may appear only once: the coverage test at
// the end checks that, and that this table plus two keys equals the readers' key set.
const KeyCase kEveryKey[] = {
    // system and global
    FLAG(system_misc_alt_reigeki),
    FLAG(system_movement_enable_airjump),
    FLAG(system_movement_disable_hard_landing),
    FLAG(system_movement_enable_dash_cancel),
    FLAG(system_movement_disable_up_flight),
    FLAG(system_proration_disable),
    FLAG(system_combo_limit_disable),
    FLAG(system_combo_correction_disable),
    FLAG(system_input_reader_enable_236_via_4136),
    FLAG(system_misc_force_max_skill_level),
    FLAG(system_misc_conditional_framestop),
    FLAG(system_misc_conditional_attack_stun),
    FLAG(system_misc_border_disable_counter),
    FLAG(system_weather_river_mist_qel_mode),
    FLAG(system_misc_enable_spirit_usage_handler),
    FLAG(system_enable_universal_interceptor),
    NUM(system_movement_air_motion_min_height, -7.25, 100.0),
    NUM(system_counter_hit_framestop, -70000, 0),
    NUM(system_airtech_global_untech_increment, -70000, 0),
    NUM(system_proration_main_scale, -7.25, 1.0),
    NUM(system_proration_difference_scale, -7.25, 0.0),
    NUM(system_proration_increment, -70000, 0),
    FLAG(system_weather_disable),
    NUM(global_max_health, -70000, 0),
    TEXT(system_ui_window_title, "k7"),
    TEXT(system_ui_window_title_append, "k7"),
    NUM(global_crushed_orb_regen_lv_1, -70000, 5),
    NUM(global_crushed_orb_regen_lv_2, -70000, 2),
    NUM(global_crushed_orb_regen_lv_3, -70000, 3),
    NUM(global_crushed_orb_regen_lv_4, -70000, 8),
    NUM(global_crushed_orb_regen_lv_5, -70000, 10),
    KEYED("system_weather_disable_timer_during_clear", system_weather_disable, true, false),
    ENUM(system_airtech_set_counter_hit_level, "dust_storm", 1, 0),

    // vorna
    FLAG(vorna_fja_enabled),
    FLAG(vorna_fja_activate_by_distance),
    FLAG(vorna_general_enable_whiff_cancel),
    FLAG(vorna_fa_retain_multihit_cancel),
    FLAG(vorna_dial_a_aaa_drop_fix),
    FLAG(vorna_dial_a_charge_reduce_startup),
    FLAG(vorna_dial_a_enable_alt_5a),
    FLAG(vorna_dial_a_enable_alt_4a),
    FLAG(vorna_da_graze),
    FLAG(vorna_da_bullet_cancelable),
    FLAG(vorna_db_graze),
    FLAG(vorna_b_series_enable_direct_5b),
    FLAG(vorna_b_series_enable_direct_j5b),
    FLAG(vorna_b_series_enable_fast_5b),
    FLAG(vorna_b_series_enable_fast_jb),
    FLAG(vorna_b_series_enable_j2b),
    FLAG(vorna_b_series_enable_j8b),
    FLAG(vorna_b_series_enable_5b_charge),
    FLAG(vorna_b_series_enable_j5b_charge),
    FLAG(vorna_b_series_return_on_spell_cancel),
    FLAG(vorna_b_series_qel_bullet_pattern),
    FLAG(vorna_b_series_enable_4b_j4b),
    FLAG(vorna_b_series_jb_bullets_while_landing),
    FLAG(vorna_b_series_extend_jb_recovery),
    FLAG(vorna_b_series_alt_6b_j6b),
    FLAG(vorna_b_series_faster_jb_j6b),
    FLAG(vorna_c_series_auto_turn),
    FLAG(vorna_c_series_early_turn),
    FLAG(vorna_c_series_manual_turn),
    FLAG(vorna_c_series_wall_bounce),
    FLAG(vorna_c_series_wall_bounce_turn),
    FLAG(vorna_c_series_explode_on_contact),
    FLAG(vorna_c_series_fire_when_off_screen),
    FLAG(vorna_c_series_alt_5c),
    FLAG(vorna_c_series_alt_j5c),
    FLAG(vorna_c_series_enable_j4c),
    FLAG(vorna_c_series_enable_j7c_j8c_j9c),
    FLAG(vorna_c_series_enable_1c_j1c),
    FLAG(vorna_c_series_alt_2c),
    FLAG(vorna_c_series_qel_bullet_pattern),
    FLAG(vorna_c_series_retain_momentum),
    FLAG(vorna_c_series_land_cancel_delay),
    FLAG(vorna_c_series_retain_on_win),
    FLAG(vorna_c_series_retain_on_lose),
    FLAG(vorna_c_series_j2c_bounce),
    FLAG(vorna_simulator_mode),
    FLAG(vorna_general_reverse_c_cancels),
    FLAG(vorna_doll_arrangement_b_sequential),
    FLAG(vorna_doll_arrangement_c_sequential),
    FLAG(vorna_doll_arrangement_guard_cancel),
    FLAG(vorna_1000_spear_dolls_reduce_b_recovery),
    FLAG(vorna_1000_spear_dolls_reduce_c_recovery),
    FLAG(vorna_1000_spear_dolls_cancelable_on_hit_b),
    FLAG(vorna_1000_spear_dolls_cancelable_on_hit_c),
    FLAG(vorna_1000_spear_dolls_skillcard_air_c_version),
    FLAG(vorna_doll_archers_faster_motion_cancel),
    FLAG(vorna_doll_placement_enable_236a),
    FLAG(vorna_doll_placement_multiple_instances),
    FLAG(vorna_returning_doll_specific_sp_delay),
    FLAG(vorna_returning_doll_reduce_startup_air),
    FLAG(vorna_doll_ambush_remove_limit),
    FLAG(vorna_doll_ambush_inv_hidden),
    FLAG(vorna_seeker_wire_set_air_usable),
    FLAG(vorna_seeker_wire_enable_graze_tolerance),
    FLAG(vorna_seeker_wire_reverse_b_version),
    FLAG(vorna_seeker_wire_reverse_c_version),
    FLAG(vorna_sp_dolls_raise_doll_limit),
    FLAG(vorna_sp_dolls_assist_recovery),
    FLAG(vorna_general_infinite_air_motions),
    FLAG(vorna_sp_dolls_c_fire_support),
    FLAG(vorna_volatile_doll_explode_on_contact),
    FLAG(vorna_volatile_doll_sticky_unblockable),
    FLAG(vorna_volatile_doll_stick_on_block),
    FLAG(vorna_volatile_doll_b_invincible),
    FLAG(vorna_qev_multiple_instances),
    FLAG(vorna_dp_skill_1_enable),
    FLAG(vorna_6a_charge_air_unblockable),
    FLAG(vorna_2a_enable_slide),
    FLAG(vorna_3a_fix_spirit_drain),
    FLAG(vorna_3a_air_unblockable),
    FLAG(vorna_6a_enable_close_version),
    FLAG(vorna_j6a_instant_land_cancel),
    FLAG(vorna_j6a_qel_height),
    FLAG(vorna_j6a_reduce_startup),
    FLAG(vorna_j6a_disable_wall_bounce),
    FLAG(vorna_j2a_reduce_startup),
    FLAG(vorna_j2a_retain_momentum),
    FLAG(vorna_j2a_alt_method),
    FLAG(vorna_j8a_instant_land_cancel),
    FLAG(vorna_seeker_dolls_set_eternal),
    FLAG(vorna_seeker_dolls_super_armor),
    FLAG(vorna_dolls_war_haste_1),
    FLAG(vorna_dolls_war_extended_recovery),
    FLAG(vorna_futuristic_puppet_fast_explosion_cancel),
    FLAG(vorna_futuristic_puppet_disable_initial_6a),
    FLAG(vorna_tillup_doll_motion_cancelable),
    FLAG(vorna_trip_wire_air_recovery_fix),
    FLAG(vorna_backdash_motion_cancelable),
    FLAG(vorna_backdash_attack_cancelable),
    FLAG(vorna_hangeki_forward_launch),
    NUM(vorna_fja_move_mapped_to_j4a, -70000, 0),
    NUM(vorna_fja_activation_distance, -7.25, 140.0),
    NUM(vorna_fja_h_multiplier, -7.25, 4.0),
    NUM(vorna_fja_v_multiplier, -7.25, 4.0),
    NUM(vorna_fja_initial_gravity_multiplier, -7.25, 4.0),
    NUM(vorna_fja_gravity_onset, -70000, 9),
    NUM(vorna_fa_activation_distance, -7.25, 140.0),
    NUM(vorna_fa_doll_speed_init, -7.25, 30.0),
    NUM(vorna_fa_doll_speed_decr, -7.25, 3.0),
    NUM(vorna_fa_doll_spawn_offset_x, -70000, 0),
    NUM(vorna_fa_doll_spawn_offset_y, -70000, 0),
    NUM(vorna_fa_doll_initial_subseq, -70000, 0),
    NUM(vorna_fa_hit_vector_y, 750, 1500),
    NUM(vorna_fa_card_gain, 137, 20),
    NUM(vorna_fa_untech, 5012, 25),
    NUM(vorna_dial_a_charge_motion_frame, -70000, 0),
    NUM(vorna_db_untech, 5012, 25),
    NUM(vorna_db_hit_vector_y, 750, 1500),
    NUM(vorna_spirit_sp_delay_b, 33, 45),
    FLAG(vorna_b_series_disable_return_on_cancel),
    NUM(vorna_b_series_expiration_delay, 77, 30),
    NUM(vorna_b_series_slow_bullet_speed, -7.25, 0.0),
    NUM(vorna_b_series_proration, 965, 980),
    NUM(vorna_b_series_damage, 5039, 100),
    NUM(vorna_c_series_number_of_bullets, -70000, 8),
    NUM(vorna_c_series_firing_interval, -70000, 3),
    NUM(vorna_c_series_firing_delay, -70000, 60),
    NUM(vorna_c_series_sp_damage_1, 77, 35),
    NUM(vorna_c_series_sp_damage_2, -70000, 35),
    NUM(vorna_spirit_sp_delay_c, 33, 60),
    NUM(vorna_c_series_card_gain, 142, 30),
    NUM(vorna_c_series_expiration_delay, 77, 60),
    NUM(vorna_c_series_doll_hp_base, 32767, 600),
    NUM(vorna_c_series_exploding_doll_hp_base, 32767, 300),
    NUM(vorna_c_series_initial_angle, -7.25, 18.0),
    NUM(vorna_c_series_angle_between_bullets, -7.25, 4.0),
    NUM(vorna_c_series_radius_4c, -7.25, 4.0),
    NUMX(vorna_c_series_angle_2c, 7.25, -7.25, -4.0),
    NUMX(vorna_c_series_angle_j2c, 7.25, -7.25, -4.0),
    NUM(vorna_c_series_distance, -7.25, 40.0),
    NUM(vorna_c_series_distance_4c, -7.25, 35.0),
    NUM(vorna_c_series_distance_alt_5c, -7.25, 23.5),
    NUM(vorna_c_series_offscreen_x_margin, 47.25, 40.0),
    NUM(vorna_c_series_alt_5c_spawn_frame, -70000, 3),
    NUM(vorna_doll_arrangement_faster_speed_level, -70000, 1),
    NUM(vorna_doll_arrangement_persist_on_hit, 1, 0),
    NUM(vorna_doll_arrangement_recovery_delay, 10, 20),
    NUM(vorna_1000_spear_dolls_b_delay_frames, 21, 43),
    NUM(vorna_1000_spear_dolls_c_delay_frames, 25, 50),
    NUMX(vorna_1000_spear_dolls_proration_multiplier, -7.25, 7.25, 0.14285715),
    NUM(vorna_doll_archers_persist_on_hit, 1, 0),
    NUM(vorna_returning_doll_persist_on_hit, 1, 0),
    NUM(vorna_returning_doll_double_hit_level, -70000, 3),
    NUM(vorna_returning_doll_sp_delay, -70000, 120),
    NUM(vorna_doll_ambush_doll_hp_base, -70000, 0),
    NUM(vorna_doll_ambush_doll_hp_gain, -70000, 0),
    NUM(vorna_seeker_wire_graze_constant, 64, 1),
    NUM(vorna_seeker_wire_graze_delta, 63, 2),
    NUM(vorna_spirit_sp_delay_skills, 77, 120),
    NUM(vorna_spirit_flight_cost, -70000, 10),
    NUM(vorna_sp_dolls_attack_cancel_onset, -70000, 0),
    NUM(vorna_sp_dolls_motion_cancel_onset, -70000, 0),
    NUM(vorna_volatile_doll_sticky_level, -70000, 2),
    NUM(vorna_volatile_doll_motion_cancel_frame, -70000, 5),
    NUM(vorna_volatile_doll_persist_on_hit, 1, 0),
    NUM(vorna_volatile_doll_reduce_startup, -70000, 0),
    NUM(vorna_doll_cremation_persist_on_hit, 1, 0),
    NUM(vorna_qev_doll_hp_base, -70000, 0),
    NUM(vorna_qev_doll_hp_gain, -70000, 0),
    NUM(vorna_qev_persist_on_hit, 1, 0),
    NUM(vorna_qev_persist_on_creation, 1, 0),
    NUM(vorna_6a_series_blockstop, 7, 0),
    NUMX(vorna_3a_angle_increment, -7.25, 7.25, 13.0),
    NUM(vorna_3a_angle_initial, -2.5, -10.0),
    NUMX(vorna_3a_projection, -25.5, 25.5, 20.0),
    NUM(vorna_6a_activation_distance, -7.25, 160.0),
    NUM(vorna_j6a_gravity_onset, -70000, 11),
    NUM(vorna_j6a_land_cancel_frame, -70000, 0),
    NUM(vorna_j6a_untech, 5029, 60),
    NUM(vorna_j6a_damage, 8617, 850),
    NUM(vorna_j2a_untech, 5019, 0),
    NUM(vorna_j8a_drop_frame, -70000, 4),
    NUM(vorna_seeker_dolls_hold_frames, 45, 90),
    NUM(vorna_dolls_war_reduce_startup, 1, 0),
    NUM(vorna_dolls_war_damage, -70000, 0),
    NUM(vorna_dolls_war_proration, -70000, 0),
    NUM(vorna_dolls_war_limit, -70000, 0),
    NUM(vorna_futuristic_puppet_lifetime, -70000, 0),
    NUM(vorna_tillup_doll_sp_damage, -70000, 20),
    NUM(vorna_tillup_doll_untech, -70000, 60),
    NUM(vorna_little_legion_sp_damage_1, -70000, 20),
    NUM(vorna_little_legion_sp_damage_2, -70000, 10),
    NUM(vorna_bennel_doll_sp_damage, -70000, 2),
    NUM(vorna_bennel_doll_untech, -70000, 60),
    NUM(vorna_fremmet_doll_sp_damage, -70000, 10),
    NUM(vorna_fremmet_doll_lifetime, -70000, 500),
    NUM(vorna_cutie_phalanx_duration_ground, -70000, 0),
    NUM(vorna_cutie_phalanx_duration_air, -70000, 0),
    NUM(vorna_cutie_phalanx_damage, -70000, 0),
    NUM(vorna_cutie_phalanx_proration, -70000, 0),
    NUM(vorna_lemmings_parade_damage, -70000, 600),
    NUM(vorna_lemmings_parade_proration, -70000, 930),
    FLAG(vorna_artful_sacrifice_haste_1),
    NUM(vorna_artful_sacrifice_damage, 5875, 2250),
    NUM(vorna_trip_wire_reduce_startup, 1, 0),
    NUMX(vorna_dash_speed_init, -7.25, 7.25, 10.0),
    NUMX(vorna_dash_speed_hold, -7.25, 7.25, 9.0),
    NUMX(vorna_backdash_init_vel_x, -7.25, 7.25, 10.0),
    NUMX(vorna_backdash_init_vel_y, -7.25, 7.25, 4.5),
    NUMX(vorna_jump_speed_y, -7.25, 7.25, 0.0),
    NUMX(vorna_jump_angled_speed_x, -7.25, 7.25, 0.0),
    NUMX(vorna_jump_angled_speed_y, -7.25, 7.25, 0.0),
    NUMX(vorna_highjump_speed_y, -7.25, 7.25, 19.0),
    NUMX(vorna_highjump_angled_speed_x, -7.25, 7.25, 9.0),
    NUMX(vorna_highjump_angled_speed_y, -7.25, 7.25, 15.0),
    NUMX(vorna_border_escape_up_speed_y, -7.25, 7.25, 19.0),
    NUMX(vorna_border_escape_forwards_speed_x, -7.25, 7.25, 5.0),
    OFF(vorna_crouch_adjust_hurtbox),
    FLAG(vorna_alt_3c_enable),
    NUMX(vorna_alt_3c_speed_init, -7.25, 7.25, 0.0),
    NUM(vorna_alt_3c_cprior_in, 77, 20),
    NUM(vorna_alt_3c_cprior_out, 77, 100),
    TEXT(vorna_patch_level, "k7"),
    KEYED("vorna_fja_gravity_frame_index", vorna_fja_gravity_onset, -70000, 9),
    KEYED("vorna_b_series_remain_on_cancel", vorna_b_series_disable_return_on_cancel, true, false),
    KEYED("vorna_volatile_doll_motion_cancel_onset", vorna_volatile_doll_motion_cancel_frame, -70000, 5),
    KEYED("vorna_artful_sacrifice_haste_2", vorna_artful_sacrifice_haste_2, true, false),
    KEYED("vorna_artful_sacrifice_make_faster", vorna_artful_sacrifice_haste_2, true, false),
    ENUM(vorna_b_series_bullet_colors, "palette", 3, 2),
    ENUM(vorna_c_series_bullet_sprite, "durn", 0, 2),
    ENUM(vorna_c_series_bullet_colors, "random", 4, 2),
    ENUM(vorna_c_series_bullet_pattern, "beam", 5, 3),

    // mabrun
    FLAG(mabrun_b_series_disable_b_jb),
    FLAG(mabrun_sky_attack_enable_airdash),
    FLAG(mabrun_sword_of_fate_disable_catch_animation),
    FLAG(mabrun_guardian_keystones_infinite_hold_time),
    FLAG(mabrun_guardian_keystones_infinite_graze_resistance),
    NUM(mabrun_b_series_drill_hit_count, -70000, 0),
    NUM(mabrun_sword_of_worry_and_joy_delay_1, -70000, 120),
    NUM(mabrun_sword_of_worry_and_joy_delay_2, -70000, 240),
    NUM(mabrun_sword_of_worry_and_joy_delay_3, -70000, 420),
    NUM(mabrun_sword_of_worry_and_joy_delay_4, -70000, 520),
    NUM(mabrun_heaven_and_earth_press_b_min_delay, -70000, 12),
    NUM(mabrun_heaven_and_earth_press_c_min_delay, -70000, 18),
    NUM(mabrun_guardian_keystones_setup_sp_delay, -70000, 0),

    // hobra
    FLAG(hobra_dial_a_aaa_drop_fix),
    FLAG(hobra_2a_enable_chain),
    FLAG(hobra_2a_enable_charge),
    FLAG(hobra_da_split_second_hit),
    FLAG(hobra_j6a_disable_recoil),
    FLAG(hobra_c_series_enable_bounce),
    FLAG(hobra_spectre_dense_c_disable_armor),
    FLAG(hobra_gnome_thin_cancelable_if_wisp_hits),
    NUM(hobra_j6a_recoil_x, -7.25, -12.5),
    NUM(hobra_j6a_recoil_y, -7.25, 6.0),
    NUM(hobra_j6a_recoil_gravity, -7.25, 0.5),
    NUM(hobra_c_series_explosion_delay, 63, 0),
    NUM(hobra_spectre_dense_b_delay, -70000, 14),
    NUM(hobra_spectre_dense_b_charge_delay, -70000, 30),
    NUM(hobra_spectre_dense_b_charge_suspend, -70000, 120),
    NUM(hobra_spectre_dense_c_delay, -70000, 20),
    NUM(hobra_spectre_dense_c_charge_delay, -70000, 30),
    NUM(hobra_spectre_dense_c_charge_suspend, -70000, 120),
    NUM(hobra_missing_purple_power_duration, -70000, 0),
    NUMX(hobra_missing_purple_power_walking_speed, -7.25, 7.25, 4.0),
    NUMX(hobra_missing_purple_power_jump_speed_x, -7.25, 7.25, 5.0),
    NUMX(hobra_missing_purple_power_jump_speed_y, -7.25, 7.25, 10.0),
    NUMX(hobra_missing_purple_power_jump_gravity, -7.25, 7.25, 0.3),

    // ostrel
    FLAG(ostrel_flight_force_soft_landing),
    FLAG(ostrel_ja_jaa_ground_bounce),
    NUM(ostrel_dial_a_aaaa_untech, -70000, 0),
    NUMX(ostrel_stigmatizer_b_jump_speed_y, -7.25, 7.25, 17.5),
    NUMX(ostrel_stigmatizer_c_jump_speed_y, -7.25, 7.25, 17.5),

    // nadro
    FLAG(nadro_dial_a_aaa_drop_fix),
    FLAG(nadro_2a_fix_multihit_cancel),
    FLAG(nadro_2a_disable_multihit),
    FLAG(nadro_2a_enable_chain),
    FLAG(nadro_3a_instant_landcancel_on_hit),
    FLAG(nadro_b_series_2b_unlimited_range),
    FLAG(nadro_c_series_enable_6c_j6c),
    FLAG(nadro_cautionary_border_infinite_graze_resistance),
    FLAG(nadro_remap_special_input_214_to_22),
    FLAG(nadro_remap_special_input_421_to_214),
    FLAG(nadro_remap_special_input_enable_for_nadro),
    FLAG(nadro_remap_special_input_enable_for_effra),
    NUM(nadro_db_init_speed_x, -7.25, 14.0),
    NUM(nadro_db_init_speed_y, -7.25, 3.5),
    NUM(nadro_db_init_gravity, -7.25, 0.75),
    OFF(nadro_c_series_jc_land_cancel_delay),
    NUM(nadro_velstra_amulet_b_distance, -1, 114),
    NUM(nadro_velstra_amulet_c_distance, -1, 114),
    NUM(nadro_velstra_amulet_jb_distance, -1, 50),
    NUM(nadro_velstra_amulet_jc_distance, -1, 50),
    NUM(nadro_ascension_kick_b_inv_level, 2, 4),
    OFF(nadro_rain_dance_whiff_cancel),
    NUM(nadro_flight_speed, -7.25, 10.0),
    NUM(nadro_dash_speed_hold, -7.25, 8.0),

    // pelvo
    FLAG(pelvo_j6a_charge_consume_spirit),
    FLAG(pelvo_j2a_charge_consume_spirit),
    NUM(pelvo_dash_speed_init, -7.25, 0.0),
    NUM(pelvo_dash_speed_hold, -7.25, 0.0),
    NUM(pelvo_da_speed_init, -7.25, 17.5),
    NUM(pelvo_c_series_x_offset_6c, -70000, 44),
    NUM(pelvo_c_series_x_offset_j6c, -70000, 48),
    NUM(pelvo_green_spread_active_on_creation_at_level, 2, 5),

    // lumeri
    FLAG(lumeri_fa_disable),
    FLAG(lumeri_6a_disable),
    FLAG(lumeri_3a_disable),
    FLAG(lumeri_j6a_disable),
    FLAG(lumeri_j2a_disable),
    FLAG(lumeri_sense_of_thrown_edge_set_default),
    FLAG(lumeri_parallel_brain_remain_on_cancel),
    FLAG(lumeri_dancing_star_sword_persist_on_cancel),
    OFF(lumeri_sense_of_thrown_motion_cancel_speedup_levle),
    NUM(lumeri_dancing_star_sword_persist_on_hit, -70000, 0),
    NUM(lumeri_dancing_star_sword_setup_sp_delay, -70000, 0),
    NUM(lumeri_killing_doll_hit_count, -70000, 0),
    NUM(lumeri_bind_2a, -70000, 0),
    NUM(lumeri_bind_b, -70000, 0),
    NUM(lumeri_bind_6b, -70000, 0),
    NUM(lumeri_bind_2b, -70000, 0),
    NUM(lumeri_bind_ja, -70000, 0),
    NUM(lumeri_bind_jb, -70000, 0),
    NUM(lumeri_bind_j2b, -70000, 0),

    // bessa
    FLAG(bessa_lotus_stance_cut_air_usable),
    FLAG(bessa_slashing_a_flower_air_usable),
    NUM(bessa_dash_speed, -7.25, 15.0),
    NUM(bessa_backdash_speed, -7.25, 0.0),
    NUM(bessa_backdash_accel, -7.25, 0.0),
    NUM(bessa_backdash_initial_displacement, -7.25, 50.0),
    NUM(bessa_flight_speed, -7.25, 14.5),
    NUM(bessa_dash_highjump_speed_x, -7.25, 0.0),
    NUM(bessa_dash_highjump_speed_y, -7.25, 0.0),
    NUM(bessa_highjump_speed_x, -7.25, 0.0),
    NUM(bessa_highjump_speed_x_back, -7.25, 0.0),
    NUM(bessa_highjump_speed_y, -7.25, 0.0),
    NUM(bessa_highjump_speed_y_diag, -7.25, 0.0),
    NUM(bessa_jump_speed_x, -7.25, 0.0),
    NUM(bessa_jump_speed_x_back, -7.25, 0.0),
    NUM(bessa_jump_speed_y, -7.25, 0.0),
    NUM(bessa_jump_speed_y_diag, -7.25, 0.0),
    NUM(bessa_flight_sp_cost, -70000, 12),
    NUM(bessa_lotus_stance_cut_double_hit_level, 2, 4),
    NUM(bessa_b_series_activation_delay, 63, 18),

    // gilmo
    FLAG(gilmo_f5a_gc_state_on_ch),
    FLAG(gilmo_j2a_enable_multihit),
    FLAG(gilmo_j2a_instant_landcancel),
    FLAG(gilmo_j2a_instant_landcancel_on_hit),
    FLAG(gilmo_c_series_retain_momentum),
    FLAG(gilmo_c_series_disable_recoil),
    FLAG(gilmo_gelkovan_manual_control),
    FLAG(gilmo_gelkovan_control_b_inc),
    FLAG(gilmo_gelkovan_control_b_dec),
    FLAG(gilmo_gelkovan_control_c_inc),
    FLAG(gilmo_gelkovan_control_c_dec),
    FLAG(gilmo_manji_parasol_active_while_holding),
    FLAG(gilmo_ride_the_waves_enable_jc_version),
    FLAG(gilmo_butterfly_in_the_zen_temple_skillcard_c_version),
    FLAG(gilmo_butterfly_in_the_zen_temple_cancelable_on_hit),
    FLAG(gilmo_j66_enable_turning),
    FLAG(gilmo_j44_enable_turning),
    NUM(gilmo_dash_speed_init, -7.25, 11.0),
    NUM(gilmo_dash_speed_hold, -7.25, 8.0),
    NUM(gilmo_flight_speed, -7.25, 10.0),
    OFF(gilmo_j2a_reset_movement_0_x),
    OFF(gilmo_j2a_reset_movement_0_y),
    OFF(gilmo_j2a_reset_movement_1_x),
    OFF(gilmo_j2a_reset_movement_1_y),
    NUM(gilmo_j2a_reset_0_multiplier_x, -7.25, 0.0),
    NUM(gilmo_j2a_reset_0_multiplier_y, -7.25, 0.0),
    NUM(gilmo_j2a_reset_1_speed_x, -7.25, 7.5),
    NUM(gilmo_j2a_reset_1_speed_y, -7.25, -7.5),
    NUM(gilmo_j2a_gravity, -7.25, 0.0),
    NUM(gilmo_b_series_bullet_speed_2b, -7.25, 10.0),
    NUM(gilmo_c_series_recoil_x, -7.25, -5.0),
    NUM(gilmo_c_series_recoil_y, -7.25, 7.5),
    NUM(gilmo_c_series_recoil_gravity, -7.25, 0.5),
    NUM(gilmo_gelkovan_b_distance, -70000, 300),
    NUM(gilmo_gelkovan_c_distance, -70000, 600),
    NUM(gilmo_ride_the_waves_bigger_gap_at_level, 1, 2),
    OFF(gilmo_eye_of_changes_multiple_c_instances),
    NUM(gilmo_border_between_brains_and_feet_c_delay_max, 63, 60),
    NUM(gilmo_border_between_brains_and_feet_c_delay_delta, 63, 10),
    NUM(gilmo_flesh_dismantler_b_underground_speed, -7.25, 6.0),
    NUM(gilmo_flesh_dismantler_c_delay_at_level_1, 63, 20),
    NUM(gilmo_flesh_dismantler_c_delay_at_level_2, 63, 16),
    NUM(gilmo_flesh_dismantler_c_delay_at_level_3, 63, 12),
    NUM(gilmo_flesh_dismantler_c_delay_at_level_4, 63, 5),
    NUM(gilmo_dosk_initial_vector_x, -7.25, 8.0),
    NUM(gilmo_dosk_initial_vector_y, -7.25, 20.0),
    NUM(gilmo_bewitching_bait_b_offset_x, -70000, 200),
    NUM(gilmo_bewitching_bait_b_offset_y, -70000, 120),
    NUM(gilmo_bewitching_bait_c_offset_x, -70000, 400),
    NUM(gilmo_bewitching_bait_c_offset_y, -70000, 360),

    // sotka
    FLAG(sotka_fragrant_wave_reduce_startup),
    FLAG(sotka_colorful_rain_enable_c_movement),
    NUM(sotka_dash_speed_init, -7.25, 15.0),
    NUM(sotka_dash_speed_hold, -7.25, 13.5),
    NUM(sotka_colorful_rain_c_movement_speed, -7.25, 7.0),
    NUM(sotka_red_cannon_inv_level, -70000, 5),
    NUM(sotka_red_energy_release_c_delay_at_level_1, 63, 50),
    NUM(sotka_red_energy_release_c_delay_at_level_2, 63, 45),
    NUM(sotka_red_energy_release_c_delay_at_level_3, 63, 40),
    NUM(sotka_red_energy_release_c_delay_at_level_4, 63, 30),

    // dervil
    FLAG(dervil_6a_pull_in_on_block),
    FLAG(dervil_c_series_c_graze_resistance),
    FLAG(dervil_c_series_c_multiple_instances),
    FLAG(dervil_j6a_instant_land_cancel),
    FLAG(dervil_c_series_jc_land_cancel_delay),
    FLAG(dervil_bound_spirits_active_on_creation),
    FLAG(dervil_flow_of_the_river_remove_landing_recovery),
    FLAG(dervil_scythe_of_final_judgement_proration_magic),
    NUM(dervil_6a_pull_in_min_distance, -7.25, 0.0),
    NUM(dervil_6a_pull_in_multiplier, -7.25, 1.0),
    NUM(dervil_c_series_6c_bullet_hp, 63, 3),
    NUM(dervil_scythe_of_exorcism_heal_amount, 63, 15),

    // korrish
    FLAG(korrish_phlogistic_pillar_haste_1),
    NUM(korrish_spirit_sp_delay_b, -70000, 40),
    NUM(korrish_spirit_sp_delay_c, -70000, 48),
    NUM(korrish_spirit_sp_delay_skills, -70000, 60),
    NUM(korrish_summer_red_jb_angle, -7.25, 45.0),
    NUM(korrish_summer_red_jc_angle, -7.25, 25.0),
    NUM(korrish_static_green_inv_level, -70000, 2),
    NUM(korrish_fall_slasher_stance_delay, -70000, 24),
    NUM(korrish_condensed_bubble_split_level, -70000, 2),
    NUM(korrish_autumn_edge_homing_level, -70000, 1),
    NUM(korrish_emerald_city_inv_level, -70000, 1),
    NUM(korrish_ja_hit_count, -70000, 3),
    NUM(korrish_bullet_speed_c, -7.25, 5.0),
    NUM(korrish_bullet_speed_6c, -7.25, 27.5),
    NUM(korrish_bullet_speed_j2c, -7.25, 20.0),

    // kembo
    FLAG(kembo_shooting_star_modify_angle),
    FLAG(kembo_vengeful_nuclear_spirits_aim_at_enemy),
    FLAG(kembo_vengeful_nuclear_spirits_delay_based_activation),
    FLAG(kembo_vengeful_nuclear_spirits_lv1_bullet_count_upgrade),
    FLAG(kembo_nuclear_blaze_geyser_early_motion),
    FLAG(kembo_ground_melt_disable_multiple_instances),
    NUM(kembo_j66_speed_init, -7.25, 18.5),
    NUM(kembo_j44_speed_init, -7.25, -18.5),
    NUM(kembo_dash_speed_init, -7.25, 18.5),
    NUM(kembo_dash_commitment_frames, 63, 20),
    NUM(kembo_vengeful_nuclear_spirits_lifetime, -70000, 420),

    // nillo
    FLAG(nillo_simulator_mode),
    FLAG(nillo_3a_reduce_startup),
    FLAG(nillo_ja_reduce_recovery),
    FLAG(nillo_flight_alt_method),
    FLAG(nillo_flight_disable_underground_dive),
    FLAG(nillo_backdash_enable_dash_attacks),
    FLAG(nillo_c_series_j6c_high_priority),
    FLAG(nillo_c_series_cancel_bullets_with_j2c),
    FLAG(nillo_ancient_geyser_modify_hit_parameters),
    FLAG(nillo_frog_god_instant_ground_trigger),
    FLAG(nillo_frog_god_instant_air_trigger),
    FLAG(nillo_rain_calling_frog_modify_hit_parameters),
    FLAG(nillo_toad_god_inv_enable),
    FLAG(nillo_toad_god_inv_active),
    FLAG(nillo_ms_longlimbs_active_on_creation),
    FLAG(nillo_ms_longlimbs_modify_hit_parameters),
    FLAG(nillo_ancient_jade_active_on_creation),
    FLAG(nillo_stone_frog_god_motion_cancelable),
    FLAG(nillo_stone_frog_god_cancelable_recovery),
    FLAG(nillo_pardun_god_reduce_startup),
    FLAG(nillo_horrid_river_jade_grab_on_startup),
    FLAG(nillo_snake_hears_and_eats_frog_reduce_recovery_on_hit),
    NUM(nillo_j6a_untech, 32767, 0),
    NUM(nillo_flight_speed_x, -7.25, 8.0),
    NUM(nillo_flight_speed_y, -7.25, 5.0),
    NUM(nillo_flight_speed_y_gain, -7.25, 2.1),
    NUM(nillo_flight_gravity, -7.25, 0.0),
    NUM(nillo_flight_sp_cost, 63, 50),
    NUM(nillo_flight_sp_regen_delay, 63, 60),
    NUM(nillo_frog_god_movement_delay, -70000, 45),
    NUM(nillo_toad_god_inv_level, -70000, 0),
    NUM(nillo_toad_god_inv_active_duration, -70000, 0),
    NUM(nillo_ancient_metal_ring_untech, 5029, 60),
    NUM(nillo_ancient_jade_activation_delay, -70000, 0),
    NUM(nillo_native_scourge_activation_delay, -70000, 20),
    NUM(nillo_native_scourge_growth_rate, -7.25, 0.05),
    OFF(nillo_snake_hears_and_eats_frog_ground_startup_delay),

    // wistel
    FLAG(wistel_earth_goddess_summon_trap_early_gauge_recovery),
    FLAG(wistel_c_series_fix_2c_j2c_charge),
    FLAG(wistel_c_series_4c_disable_gauge_consumption),
    FLAG(wistel_c_series_6c_disable_gauge_consumption),
    FLAG(wistel_c_series_j4c_reduce_startup),
    FLAG(wistel_sky_serpent_modify_c_version),
    NUM(wistel_sky_godess_summon_attack_cooldown_lv_0, -70000, 480),
    NUM(wistel_sky_goddess_summon_attack_cooldown_base, -70000, 14),
    NUM(wistel_sky_goddess_summon_attack_cooldown_delta, -70000, 30),
    NUM(wistel_sky_goddess_summon_wind_cooldown_lv_0, -70000, 390),
    NUM(wistel_sky_goddess_summon_wind_cooldown_base, -70000, 13),
    NUM(wistel_sky_goddess_summon_wind_cooldown_delta, -70000, 30),
    NUM(wistel_sky_goddess_summon_onbashira_cooldown_lv_0, -70000, 330),
    NUM(wistel_sky_goddess_summon_onbashira_cooldown_base, -70000, 11),
    NUM(wistel_sky_goddess_summon_onbashira_cooldown_delta, -70000, 30),
    NUM(wistel_earth_godess_summon_shield_cooldown_lv_0, -70000, 330),
    NUM(wistel_earth_goddess_summon_shield_cooldown_base, -70000, 14),
    NUM(wistel_earth_goddess_summon_shield_cooldown_multiplier, -70000, 20),
    NUM(wistel_earth_goddess_summon_iron_ring_cooldown_lv_0, -70000, 230),
    NUM(wistel_earth_goddess_summon_iron_ring_cooldown_base, -70000, 16),
    NUM(wistel_earth_goddess_summon_iron_ring_cooldown_multiplier, -70000, 20),
    NUM(wistel_earth_goddess_summon_trap_cooldown_lv_0, -70000, 390),
    NUM(wistel_earth_goddess_summon_trap_cooldown_base, -70000, 13),
    NUM(wistel_earth_goddess_summon_trap_cooldown_multiplier, -70000, 30),
    NUM(wistel_c_series_4c_cooldown, 127, 180),
    NUM(wistel_c_series_6c_cooldown, 127, 180),
    NUM(wistel_b_series_b_jb_spawn_x_radius, -7.25, 50.0),
    NUM(wistel_b_series_b_jb_spawn_y_radius, -7.25, 100.0),
    NUM(wistel_sky_serpent_b_activation_delay, 63, 20),
    NUM(wistel_sky_serpent_c_activation_delay, 63, 20),
    NUM(wistel_sky_serpent_c_spawn_x_offset, -70000, 0),
    NUM(wistel_charm_of_good_commerce_spawn_x_scale, -7.25, 0.5),

    // opik
    NUM(opik_maple_fan_b_distance, -70000, 275),
    NUM(opik_maple_fan_c_distance, -70000, 650),
    NUM(opik_wind_standing_gravity, -7.25, 0.75),
    NUM(opik_wind_standing_diag_speed_x, -7.25, 12.0),
    NUM(opik_wind_standing_diag_speed_y, -7.25, 12.0),
    NUM(opik_wind_standing_vert_speed_y, -7.25, 16.0),

    // zandu
    FLAG(zandu_grand_patriots_elixir_mutual_explosion),
    FLAG(zandu_quimbel_objects_expire_at_round_end),

    // jorvi
    FLAG(jorvi_j6a_retain_gravity),
    FLAG(jorvi_j6a_suspend_gravity),
    FLAG(jorvi_icicle_sword_variable_hit_vector),
    FLAG(jorvi_c_series_j2c_recoil),
    FLAG(jorvi_c_series_2c_j2c_damage_scaling),
    FLAG(jorvi_freezing_light_enable_c_version),
    FLAG(jorvi_freezing_light_enable_multihit),
    FLAG(jorvi_ice_kick_manual_control),
    FLAG(jorvi_enable_bugfixes),
    NUM(jorvi_j6a_initial_gravity, -7.25, 0.0),
    NUM(jorvi_j6a_slowdown_coefficient_x, -7.25, 0.2),
    NUM(jorvi_j6a_slowdown_coefficient_y, -7.25, 0.2),
    NUM(jorvi_j6a_gravity_onset, 63, 0),
    NUM(jorvi_c_series_6c_j6c_activation_delay, 63, 0),
    NUM(jorvi_c_series_j2c_recoil_gravity, -7.25, 0.6),
    NUM(jorvi_c_series_j2c_recoil_velocity_x, -7.25, 5.0),
    NUM(jorvi_frost_pillars_persist_on_hit, 1, 0),
    NUM(jorvi_freeze_touch_me_inv_level, -70000, 5),
    NUM(jorvi_freeze_touch_me_b_spin_duration, -70000, 40),
    NUM(jorvi_freeze_touch_me_c_spin_duration, -70000, 48),
    NUM(jorvi_freezing_light_b_angle, -7.25, 30.0),
    NUM(jorvi_freezing_light_c_angle, -7.25, 30.0),
    NUM(jorvi_freezing_light_multihit_delay, -70000, 3),
    NUM(jorvi_freezing_light_hit_count_at_level_0, -70000, 0),
    NUM(jorvi_freezing_light_hit_count_at_level_1, -70000, 0),
    NUM(jorvi_freezing_light_hit_count_at_level_2, -70000, 0),
    NUM(jorvi_freezing_light_hit_count_at_level_3, -70000, 0),
    NUM(jorvi_freezing_light_hit_count_at_level_4, -70000, 0),
    NUM(jorvi_ice_charge_air_usable_level, -70000, 2),
    NUMX(jorvi_ice_kick_manual_control_speed, -7.25, 7.25, 10.0),
    NUM(jorvi_cold_sprinkler_speed, -7.25, 4.5),
};

#undef FLAG
#undef OFF
#undef NUM
#undef NUMX
#undef TEXT
#undef ENUM
#undef KEYED

// Writes one value into the global option store under key, by the value's kind. It adds to the
// store and never clears it, so callers clear first.
void store(const char* key, const Given& value) {
    switch (value.kind) {
        case Given::Number: nextvesk::store_number_option(key, value.number); break;
        // Any non-zero number is true, which matches how flag() encoded the bool.
        case Given::Flag: nextvesk::store_bool_option(key, value.number != 0.0); break;
        case Given::Text: nextvesk::store_text_option(key, value.text); break;
    }
}

// The bytes of one field inside a record: the offset from the start of S and the field's sizeof.
struct ByteRange {
    size_t offset;
    size_t size;
};

// Finds the field through the member pointer and subtracts the record's address. The result
// depends only on the layout of S, so a range taken from one record applies to any other record.
ByteRange range_of(const S& s, const FieldRef& field) {
    return std::visit(
        [&](auto member) {
            const auto& value = s.*member;
            return ByteRange{static_cast<size_t>(reinterpret_cast<const char*>(&value) - reinterpret_cast<const char*>(&s)),
                             sizeof value};
        },
        field);
}

// Renders a field for failure messages. Strings are quoted; bools, integers and floats go through
// std::to_string, so a bool prints as 0 or 1 and a float with six decimals.
std::string describe(const S& s, const FieldRef& field) {
    return std::visit(
        [&](auto member) {
            const auto& value = s.*member;
            if constexpr (std::is_same_v<std::decay_t<decltype(value)>, std::string>)
                return "\"" + value + "\"";
            else
                return std::to_string(value);
        },
        field);
}

// Whether the field holds the expected value, compared in the field's own type. Each branch is
// chosen at compile time by the member's type.
bool holds(const S& s, const FieldRef& field, const Expected& e) {
    // Strings need a non-null text that is equal. A bool compares with e.number != 0. A float or
    // double compares with the expected value cast to its own type, so 0.14285715 cast to float
    // matches the stored float. Integers compare after a cast to int32_t.
    return std::visit(
        [&](auto member) {
            // This is a reference into s, so the comparison sees the record as filled and not a
            // copy.
            const auto& value = s.*member;
            using T = std::decay_t<decltype(value)>;
            // A null text never matches, so IS rows, which leave text null, cannot check a string
            // field.
            if constexpr (std::is_same_v<T, std::string>)
                return e.text != nullptr && value == e.text;
            else if constexpr (std::is_same_v<T, bool>)
                return value == (e.number != 0.0);
            else if constexpr (std::is_floating_point_v<T>)
                return std::isnan(e.number) ? std::isnan(value) : value == static_cast<T>(e.number);
            else
                return value == static_cast<T>(e.number);
        },
        field);
}

// A record as the module's own is at load (every byte zero, strings empty), filled from the store.
std::unique_ptr<S> filled_record() {
    // Each call makes a new record, so nothing from an earlier fill carries over. The second-run
    // tests reuse one record on purpose instead of calling this.
    auto s = std::make_unique<S>();
    // Reads whatever the global option store holds at this moment, so the store must be set before
    // the call.
    nextvesk::fill_balance_settings(*s);
    // The record is returned on the heap and owned by the caller.
    return s;
}

// The option store, the archive list and the folder are globals shared across tests, so each test
// starts and ends with them emptied.
class OptionKeys : public ::testing::Test {
protected:
    // Clears the store and the archive list before any key is stored, so a test sees only its own
    // keys.
    void SetUp() override {
        nextvesk::option_store().clear();
        nextvesk::dat_file_list.clear();
        // A fixed folder, so the patch-level rows can expect archive paths such as
        // "C:\\game\\mods\\config\\data\\i2.dat" exactly.
        nextvesk::nextvesk_folder = "C:\\game\\mods";
    }
    // Empties the globals again, so a later test does not start with this test's keys or archives.
    void TearDown() override {
        nextvesk::option_store().clear();
        nextvesk::dat_file_list.clear();
    }
};

// The string members hold pointers of their own; they are compared by value, every other byte
// as it is.
std::vector<ByteRange> string_members(const S& s) {
    // Holds one byte range per string field.
    std::vector<ByteRange> out;
    // Only string fields that have a row are found. A string field with no row is not excluded
    // from the byte comparison below, so the byte comparison would reach it too.
    for (const KeyCase& c : kEveryKey)
        if (std::holds_alternative<std::string S::*>(c.field)) out.push_back(range_of(s, c.field));
    // The ranges come from s, but since they depend only on the layout they also hold for every
    // other record.
    return out;
}

// The central check of the table: one key stored alone changes its own field and nothing else.
TEST_F(OptionKeys, EachKeySetAloneChangesItsOwnFieldAndNoOtherByte) {
    // The record filled from an empty store is the baseline every row is compared against.
    const auto defaults = filled_record();
    // Taken from the defaults, but valid for each record filled below, since offsets do not depend
    // on the instance.
    const std::vector<ByteRange> strings = string_members(*defaults);
    // True for any byte inside a std::string member. Those bytes hold the string's own pointer and
    // size, so they can differ between two records even when the texts are equal.
    auto in_string = [&](size_t at) {
        // This is a linear scan over the string ranges. It is called for every byte of every row,
        // which is cheap while there are only a few string fields.
        for (const ByteRange& r : strings)
            if (at >= r.offset && at < r.offset + r.size) return true;
        // Any byte outside the string ranges is compared exactly, padding included.
        return false;
    };
    // Each row: clear the store, store one key, fill a fresh record, check the field, then check
    // every other byte and every other string.
    for (const KeyCase& c : kEveryKey) {
        // The key names the failing row in every message the checks below give.
        SCOPED_TRACE(c.key);
        // A value that the defaults already hold would prove nothing.
        ASSERT_FALSE(holds(*defaults, c.field, c.expected)) << "pick a value other than the default";
        // Clears the keys left by the previous row, so each row's record reflects one key only.
        nextvesk::option_store().clear();
        // The key is stored by the kind of its given value; store() dispatches on it.
        store(c.key, c.given);
        // A fresh record per row, compared against the defaults record taken once before the loop.
        const auto s = filled_record();
        // The field must hold the expected value; on failure the message shows what it holds
        // instead.
        EXPECT_TRUE(holds(*s, c.field, c.expected)) << "field holds " << describe(*s, c.field);
        // The row's own field is the one range of bytes that is allowed to change.
        const ByteRange own = range_of(*s, c.field);
        // Both records are viewed as raw bytes of the same size, sizeof(S), from the same layout.
        const auto* before = reinterpret_cast<const unsigned char*>(defaults.get());
        // The row's record, read the same way, so byte at of one lines up with byte at of the
        // other.
        const auto* after = reinterpret_cast<const unsigned char*>(s.get());
        // Walks every byte of the record, padding included, so a key read into a neighbouring
        // field shows here.
        for (size_t at = 0; at < sizeof(S); ++at) {
            // Skips the row's own field and every string member; the strings are checked by value
            // in the loop below.
            if ((at >= own.offset && at < own.offset + own.size) || in_string(at)) continue;
            // A difference anywhere else means the key reached a second field or a neighbour's
            // bytes.
            if (before[at] != after[at]) {
                // The first stray byte is reported and the scan stops, so a row fails with one
                // message and not one per byte.
                ADD_FAILURE() << "byte " << at << " of the record changed as well";
                break;
            }
        }
        // String members are compared as text, since their bytes could not be compared.
        for (const KeyCase& other : kEveryKey) {
            // Comparing the two variants is true only for the same alternative holding the same
            // member pointer, so the row's own string field is skipped.
            if (std::holds_alternative<std::string S::*>(other.field) && other.field != c.field) {
                // Every other string field must still print as its default, for example "" for the
                // window title.
                EXPECT_EQ(describe(*s, other.field), describe(*defaults, other.field)) << other.key;
            }
        }
    }
}

// With no key stored, every row's field must equal its default_value.
TEST_F(OptionKeys, AnEmptyStoreGivesEveryFieldItsDefault) {
    // One record filled from the store the fixture left empty.
    const auto s = filled_record();
    for (const KeyCase& c : kEveryKey)
        EXPECT_TRUE(holds(*s, c.field, c.default_value)) << c.key << " holds " << describe(*s, c.field);
    // Without a patch level no archive is added to the list.
    EXPECT_TRUE(nextvesk::dat_file_list.empty());
}

// Every bounded key at and past both its bounds. Unsigned bounds send a negative value to the
// upper bound; signed ones keep it below.
struct BoundCase {
    // The key stored for this row, read back through field.
    const char* key;
    // Every bounded field is an int32_t, so a plain member pointer is enough here.
    int32_t S::*field;
    // The reader's inclusive bounds. A value between them is kept as it is.
    int32_t min, max;
    // Decides what a value below the lower bound becomes: signed bounds give min, and unsigned
    // bounds give max once the value is negative.
    bool is_signed;
};

// An unsigned bound: a negative value ends at max, not at min.
#define UNSIGNED(name, lo, hi) {#name, &S::name, lo, hi, false}
// A signed bound: any value below min ends at min.
#define SIGNED(name, lo, hi) {#name, &S::name, lo, hi, true}

// Every bounded key with its bounds. vorna_artful_sacrifice_delay appears here though it has no
// row in kEveryKey.
const BoundCase kBounds[] = {
    SIGNED(vorna_fa_hit_vector_y, 0, 1500),
    UNSIGNED(vorna_fa_card_gain, 20, 255),
    UNSIGNED(vorna_fa_untech, 25, 9999),
    UNSIGNED(vorna_db_untech, 25, 9999),
    SIGNED(vorna_db_hit_vector_y, 0, 1500),
    UNSIGNED(vorna_b_series_proration, 930, 1000),
    UNSIGNED(vorna_b_series_damage, 80, 9999),
    UNSIGNED(vorna_c_series_card_gain, 30, 255),
    UNSIGNED(vorna_c_series_doll_hp_base, 0, 65535),
    UNSIGNED(vorna_c_series_exploding_doll_hp_base, 0, 65535),
    UNSIGNED(vorna_doll_arrangement_persist_on_hit, 0, 2),
    UNSIGNED(vorna_doll_arrangement_recovery_delay, 0, 20),
    UNSIGNED(vorna_1000_spear_dolls_b_delay_frames, 0, 43),
    UNSIGNED(vorna_1000_spear_dolls_c_delay_frames, 0, 50),
    UNSIGNED(vorna_doll_archers_persist_on_hit, 0, 2),
    UNSIGNED(vorna_returning_doll_persist_on_hit, 0, 2),
    SIGNED(vorna_seeker_wire_graze_constant, 1, 127),
    SIGNED(vorna_seeker_wire_graze_delta, 0, 127),
    UNSIGNED(vorna_volatile_doll_persist_on_hit, 0, 2),
    UNSIGNED(vorna_doll_cremation_persist_on_hit, 0, 2),
    UNSIGNED(vorna_qev_persist_on_hit, 0, 2),
    UNSIGNED(vorna_qev_persist_on_creation, 0, 2),
    UNSIGNED(vorna_6a_series_blockstop, 2, 10),
    UNSIGNED(vorna_j6a_untech, 60, 9999),
    UNSIGNED(vorna_j6a_damage, 850, 16384),
    UNSIGNED(vorna_j2a_untech, 40, 9999),
    UNSIGNED(vorna_seeker_dolls_hold_frames, 0, 90),
    UNSIGNED(vorna_dolls_war_reduce_startup, 0, 2),
    UNSIGNED(vorna_artful_sacrifice_damage, 1750, 10000),
    UNSIGNED(vorna_artful_sacrifice_delay, 0, 39),
    UNSIGNED(vorna_trip_wire_reduce_startup, 0, 2),
    UNSIGNED(hobra_c_series_explosion_delay, 0, 127),
    SIGNED(nadro_velstra_amulet_b_distance, -128, 127),
    SIGNED(nadro_velstra_amulet_c_distance, -128, 127),
    SIGNED(nadro_velstra_amulet_jb_distance, -128, 127),
    SIGNED(nadro_velstra_amulet_jc_distance, -128, 127),
    SIGNED(nadro_ascension_kick_b_inv_level, 0, 4),
    UNSIGNED(pelvo_green_spread_active_on_creation_at_level, 0, 4),
    UNSIGNED(bessa_lotus_stance_cut_double_hit_level, 0, 5),
    UNSIGNED(bessa_b_series_activation_delay, 0, 127),
    UNSIGNED(gilmo_ride_the_waves_bigger_gap_at_level, 0, 4),
    UNSIGNED(gilmo_border_between_brains_and_feet_c_delay_max, 0, 127),
    UNSIGNED(gilmo_border_between_brains_and_feet_c_delay_delta, 0, 127),
    UNSIGNED(gilmo_flesh_dismantler_c_delay_at_level_1, 0, 127),
    UNSIGNED(gilmo_flesh_dismantler_c_delay_at_level_2, 0, 127),
    UNSIGNED(gilmo_flesh_dismantler_c_delay_at_level_3, 0, 127),
    UNSIGNED(gilmo_flesh_dismantler_c_delay_at_level_4, 0, 127),
    UNSIGNED(sotka_red_energy_release_c_delay_at_level_1, 0, 127),
    UNSIGNED(sotka_red_energy_release_c_delay_at_level_2, 0, 127),
    UNSIGNED(sotka_red_energy_release_c_delay_at_level_3, 0, 127),
    UNSIGNED(sotka_red_energy_release_c_delay_at_level_4, 0, 127),
    SIGNED(dervil_c_series_6c_bullet_hp, 0, 127),
    SIGNED(dervil_scythe_of_exorcism_heal_amount, 0, 127),
    SIGNED(kembo_dash_commitment_frames, 0, 127),
    UNSIGNED(nillo_j6a_untech, 0, 65535),
    SIGNED(nillo_flight_sp_cost, 0, 127),
    SIGNED(nillo_flight_sp_regen_delay, 0, 127),
    UNSIGNED(nillo_ancient_metal_ring_untech, 60, 9999),
    SIGNED(wistel_c_series_4c_cooldown, 0, 255),
    SIGNED(wistel_c_series_6c_cooldown, 0, 255),
    UNSIGNED(wistel_sky_serpent_b_activation_delay, 0, 127),
    UNSIGNED(wistel_sky_serpent_c_activation_delay, 0, 127),
    UNSIGNED(jorvi_j6a_gravity_onset, 0, 127),
    UNSIGNED(jorvi_c_series_6c_j6c_activation_delay, 0, 127),
    UNSIGNED(jorvi_frost_pillars_persist_on_hit, 0, 2),
};

#undef UNSIGNED
#undef SIGNED

// Each bounded key is tried at both bounds, just past each, and at a large negative number.
TEST_F(OptionKeys, EveryBoundedKeyStopsAtBothBounds) {
    // Each bound row is tried with five values, and each value is filled on its own.
    for (const BoundCase& b : kBounds) {
        // One value to store and the value the field must then hold.
        struct {
            // The number passed to store_number_option.
            double given;
            // The int32_t value the bounded field must hold after the fill.
            int32_t expected;
        } tries[] = {{double(b.min), b.min},
                     {double(b.max), b.max},
                     {double(b.max) + 1, b.max},
                     // Below an unsigned lower bound of 0 is a negative number, so the upper bound.
                     {double(b.min) - 1, !b.is_signed && b.min == 0 ? b.max : b.min},
                     {-1.0e6, b.is_signed ? b.min : b.max}};
        // For vorna_fa_untech (unsigned 25..9999) the five values 25, 9999, 10000, 24 and -1e6
        // give 25, 9999, 9999, 25 and 9999. For nadro_velstra_amulet_b_distance (signed
        // -128..127), -129 and -1e6 both give -128. For vorna_doll_arrangement_persist_on_hit
        // (unsigned 0..2), -1 gives 2.
        for (const auto& t : tries) {
            // Each value is tried alone, so an earlier try's key does not linger.
            nextvesk::option_store().clear();
            // Always stored as a number, even for keys whose table row gives a bool.
            nextvesk::store_number_option(b.key, t.given);
            // The temporary record lives until the end of this statement, which is long enough to
            // read the field through the member pointer.
            EXPECT_EQ(filled_record().get()->*b.field, t.expected) << b.key << " = " << t.given;
        }
    }
}

// Rules: keys set together, and what chosen fields then hold. Every other field is left to the
// table above; the archive list is checked in every row.
struct Setting {
    // Keys are stored in the order listed. Which key wins for a shared field is decided by the
    // reader's order, not by this order.
    const char* key;
    // The literal's type decides whether it goes in as a number, a flag or a text.
    Given given;
};

// One field that a rule row checks after its keys are filled.
struct FieldIs {
    // The member whose value is checked after the fill.
    FieldRef field;
    // Always a number here, so a FieldIs cannot check a string field.
    Expected value;
};

// One rule row: keys stored together, the fields they must give, and the exact archive list.
struct RuleCase {
    // An empty list checks what the readers give with nothing stored.
    std::vector<Setting> settings;
    // Only these fields are checked; the row says nothing about the others.
    std::vector<FieldIs> expected;
    // The expected dat_file_list, in order. It is empty by default, so a row that names no archive
    // expects none.
    std::vector<std::string> archives{};
};

// SET stores through given(), so SET(key, 4) and SET(key, "random") reach different store calls.
#define SET(name, v) Setting{#name, given(v)}
// double(v) turns true into 1 and keeps NAN as NaN. The text stays null, so IS checks only bool
// and numeric fields.
#define IS(name, v) FieldIs{&S::name, {double(v)}}

// Each row runs alone with the store and archive list emptied. Rows the table above cannot express
// are here. Among the post-read bounds, vorna_b_series_expiration_delay 200 and 168 must give 72
// and 40 (each less 128), and 10 must give 30. Among the shared-field rows,
// vorna_fja_gravity_onset 5 with vorna_fja_gravity_frame_index 7 must give 7.
const RuleCase kRules[] = {
    // Enumerations: every text, exactly and case-sensitively; any other text or a number leaves
    // the default.
    {{SET(vorna_b_series_bullet_colors, "durn")}, {IS(vorna_b_series_bullet_colors, 0)}},
    {{SET(vorna_b_series_bullet_colors, "qel")}, {IS(vorna_b_series_bullet_colors, 1)}},
    {{SET(vorna_b_series_bullet_colors, "vesk_110")}, {IS(vorna_b_series_bullet_colors, 2)}},
    {{SET(vorna_b_series_bullet_colors, "palette")}, {IS(vorna_b_series_bullet_colors, 3)}},
    {{SET(vorna_b_series_bullet_colors, "random")}, {IS(vorna_b_series_bullet_colors, 4)}},
    {{SET(vorna_b_series_bullet_colors, "Random")}, {IS(vorna_b_series_bullet_colors, 2)}},
    {{SET(vorna_b_series_bullet_colors, 4)}, {IS(vorna_b_series_bullet_colors, 2)}},
    {{SET(vorna_c_series_bullet_colors, "durn")}, {IS(vorna_c_series_bullet_colors, 0)}},
    {{SET(vorna_c_series_bullet_colors, "qel")}, {IS(vorna_c_series_bullet_colors, 1)}},
    {{SET(vorna_c_series_bullet_colors, "vesk_110")}, {IS(vorna_c_series_bullet_colors, 2)}},
    {{SET(vorna_c_series_bullet_colors, "palette")}, {IS(vorna_c_series_bullet_colors, 3)}},
    {{SET(vorna_c_series_bullet_colors, "random")}, {IS(vorna_c_series_bullet_colors, 4)}},
    {{SET(vorna_c_series_bullet_sprite, "durn")}, {IS(vorna_c_series_bullet_sprite, 0)}},
    {{SET(vorna_c_series_bullet_sprite, "qel")}, {IS(vorna_c_series_bullet_sprite, 1)}},
    {{SET(vorna_c_series_bullet_sprite, "vesk_110")}, {IS(vorna_c_series_bullet_sprite, 2)}},
    {{SET(vorna_c_series_bullet_sprite, "palette")}, {IS(vorna_c_series_bullet_sprite, 2)}},
    {{SET(vorna_c_series_bullet_pattern, "durn_spread")}, {IS(vorna_c_series_bullet_pattern, 0)}},
    {{SET(vorna_c_series_bullet_pattern, "qel_spread")}, {IS(vorna_c_series_bullet_pattern, 1)}},
    {{SET(vorna_c_series_bullet_pattern, "fixed_spread")}, {IS(vorna_c_series_bullet_pattern, 2)}},
    {{SET(vorna_c_series_bullet_pattern, "wave")}, {IS(vorna_c_series_bullet_pattern, 3)}},
    {{SET(vorna_c_series_bullet_pattern, "fan")}, {IS(vorna_c_series_bullet_pattern, 4)}},
    {{SET(vorna_c_series_bullet_pattern, "beam")}, {IS(vorna_c_series_bullet_pattern, 5)}},
    {{SET(vorna_c_series_bullet_pattern, "fan"), SET(vorna_c_series_bullet_colors, "Wave")},
     {IS(vorna_c_series_bullet_pattern, 4), IS(vorna_c_series_bullet_colors, 2)}},
    {{SET(system_airtech_set_counter_hit_level, "normal")}, {IS(system_airtech_set_counter_hit_level, 0)}},
    {{SET(system_airtech_set_counter_hit_level, "dust_storm")}, {IS(system_airtech_set_counter_hit_level, 1)}},

    // Getter bounds: unsigned ones send a negative value to max, signed ones to min; an _or
    // getter's default is not bounded.
    {{SET(vorna_fa_untech, 3)}, {IS(vorna_fa_untech, 25)}},
    {{SET(vorna_fa_untech, 10000)}, {IS(vorna_fa_untech, 9999)}},
    {{SET(vorna_fa_untech, -1)}, {IS(vorna_fa_untech, 9999)}},
    {{SET(vorna_fa_hit_vector_y, -1)}, {IS(vorna_fa_hit_vector_y, 0)}},
    {{SET(vorna_fa_hit_vector_y, 1501)}, {IS(vorna_fa_hit_vector_y, 1500)}},
    {{SET(nadro_velstra_amulet_b_distance, 200)}, {IS(nadro_velstra_amulet_b_distance, 127)}},
    {{SET(nadro_velstra_amulet_b_distance, -200)}, {IS(nadro_velstra_amulet_b_distance, -128)}},
    {{SET(vorna_b_series_proration, 900)}, {IS(vorna_b_series_proration, 930)}},
    {{SET(vorna_b_series_proration, -1)}, {IS(vorna_b_series_proration, 1000)}},
    {{SET(pelvo_green_spread_active_on_creation_at_level, 9)}, {IS(pelvo_green_spread_active_on_creation_at_level, 4)}},
    {{SET(pelvo_green_spread_active_on_creation_at_level, -1)}, {IS(pelvo_green_spread_active_on_creation_at_level, 4)}},
    {{}, {IS(pelvo_green_spread_active_on_creation_at_level, 5), IS(vorna_j2a_untech, 0)}},
    {{SET(vorna_j2a_untech, 5)}, {IS(vorna_j2a_untech, 40)}},
    {{SET(wistel_c_series_4c_cooldown, 256)}, {IS(wistel_c_series_4c_cooldown, 255)}},
    {{SET(nillo_ancient_metal_ring_untech, 0)}, {IS(nillo_ancient_metal_ring_untech, 60)}},
    // The blockstop's bounds are 2..10 (read crossed, every value became 10 or 2).
    {{SET(vorna_6a_series_blockstop, 1)}, {IS(vorna_6a_series_blockstop, 2)}},
    {{SET(vorna_6a_series_blockstop, 2)}, {IS(vorna_6a_series_blockstop, 2)}},
    {{SET(vorna_6a_series_blockstop, 5)}, {IS(vorna_6a_series_blockstop, 5)}},
    {{SET(vorna_6a_series_blockstop, 10)}, {IS(vorna_6a_series_blockstop, 10)}},
    {{SET(vorna_6a_series_blockstop, 15)}, {IS(vorna_6a_series_blockstop, 10)}},
    {{SET(vorna_6a_series_blockstop, -1)}, {IS(vorna_6a_series_blockstop, 10)}},

    // Bounds after the read.
    {{SET(vorna_spirit_sp_delay_b, 50)}, {IS(vorna_spirit_sp_delay_b, 45)}},
    {{SET(vorna_spirit_sp_delay_b, -1)}, {IS(vorna_spirit_sp_delay_b, 45)}},
    {{SET(vorna_spirit_sp_delay_c, 61)}, {IS(vorna_spirit_sp_delay_c, 60)}},
    {{SET(vorna_spirit_sp_delay_skills, 121)}, {IS(vorna_spirit_sp_delay_skills, 120)}},
    {{SET(vorna_b_series_expiration_delay, 200)}, {IS(vorna_b_series_expiration_delay, 72)}},
    {{SET(vorna_b_series_expiration_delay, 10)}, {IS(vorna_b_series_expiration_delay, 30)}},
    {{SET(vorna_b_series_expiration_delay, 128 + 40)}, {IS(vorna_b_series_expiration_delay, 40)}},
    {{SET(vorna_c_series_expiration_delay, 300)}, {IS(vorna_c_series_expiration_delay, 60)}},
    {{SET(vorna_c_series_expiration_delay, 511)}, {IS(vorna_c_series_expiration_delay, 255)}},
    {{SET(vorna_c_series_sp_damage_1, 10)}, {IS(vorna_c_series_sp_damage_1, 35)}},
    {{SET(vorna_c_series_sp_damage_1, 50)}, {IS(vorna_c_series_sp_damage_1, 50)}},
    {{SET(vorna_c_series_number_of_bullets, 3), SET(vorna_c_series_sp_damage_1, 10)},
     {IS(vorna_c_series_sp_damage_1, 93)}},
    {{SET(vorna_c_series_number_of_bullets, 3), SET(vorna_c_series_sp_damage_1, -1)},
     {IS(vorna_c_series_sp_damage_1, -1)}},
    // No bullets, or a negative count: no share to keep, and no division by zero.
    {{SET(vorna_c_series_number_of_bullets, 0), SET(vorna_c_series_sp_damage_1, 10)},
     {IS(vorna_c_series_sp_damage_1, 10), IS(vorna_c_series_number_of_bullets, 0)}},
    {{SET(vorna_c_series_number_of_bullets, -4), SET(vorna_c_series_sp_damage_1, 10)},
     {IS(vorna_c_series_sp_damage_1, 10)}},
    {{SET(vorna_c_series_offscreen_x_margin, 12.5)}, {IS(vorna_c_series_offscreen_x_margin, 40.0)}},
    {{SET(vorna_3a_angle_increment, -25.0)}, {IS(vorna_3a_angle_increment, 20.0)}},
    {{SET(vorna_3a_angle_increment, 2.0)}, {IS(vorna_3a_angle_increment, 5.0)}},
    {{SET(vorna_3a_angle_initial, 7.0)}, {IS(vorna_3a_angle_initial, 3.0)}},
    {{SET(vorna_3a_angle_initial, -12.0)}, {IS(vorna_3a_angle_initial, -10.0)}},
    {{SET(vorna_3a_angle_initial, NAN)}, {IS(vorna_3a_angle_initial, NAN)}},
    {{SET(vorna_3a_projection, 35.0)}, {IS(vorna_3a_projection, 30.0)}},
    {{SET(vorna_3a_projection, -10.0)}, {IS(vorna_3a_projection, 20.0)}},
    {{SET(vorna_alt_3c_speed_init, -12.0)}, {IS(vorna_alt_3c_speed_init, 10.0)}},
    {{SET(vorna_alt_3c_cprior_in, 5)}, {IS(vorna_alt_3c_cprior_in, 10)}},
    {{SET(vorna_alt_3c_cprior_in, -5)}, {IS(vorna_alt_3c_cprior_in, 10)}},
    {{SET(vorna_alt_3c_cprior_out, 150)}, {IS(vorna_alt_3c_cprior_out, 100)}},
    {{}, {IS(vorna_alt_3c_cprior_in, 20), IS(vorna_alt_3c_cprior_out, 100), IS(vorna_3a_projection, 20.0)}},
    // Signs: negated, absolute values, an _or default that keeps its sign.
    {{SET(vorna_c_series_angle_2c, 4.0)}, {IS(vorna_c_series_angle_2c, -4.0)}},
    {{SET(vorna_c_series_angle_j2c, -3.0)}, {IS(vorna_c_series_angle_j2c, 3.0)}},
    {{SET(jorvi_ice_kick_manual_control_speed, -6.5)}, {IS(jorvi_ice_kick_manual_control_speed, 6.5)}},
    {{SET(hobra_missing_purple_power_walking_speed, -4.0)}, {IS(hobra_missing_purple_power_walking_speed, 4.0)}},
    {{SET(vorna_dash_speed_init, -3.0)}, {IS(vorna_dash_speed_init, 3.0)}},
    {{}, {IS(hobra_j6a_recoil_x, -12.5), IS(dervil_6a_pull_in_multiplier, 1.0), IS(dervil_6a_pull_in_min_distance, 0.0)}},

    // Shared fields: the key read later wins when both are given.
    {{SET(vorna_fja_gravity_onset, 5), SET(vorna_fja_gravity_frame_index, 7)}, {IS(vorna_fja_gravity_onset, 7)}},
    {{SET(vorna_fja_gravity_onset, 5)}, {IS(vorna_fja_gravity_onset, 5)}},
    {{SET(vorna_b_series_disable_return_on_cancel, true), SET(vorna_b_series_remain_on_cancel, false)},
     {IS(vorna_b_series_disable_return_on_cancel, false)}},
    {{SET(vorna_volatile_doll_motion_cancel_frame, 8), SET(vorna_volatile_doll_motion_cancel_onset, 6)},
     {IS(vorna_volatile_doll_motion_cancel_frame, 6)}},
    {{SET(system_weather_disable, true), SET(system_weather_disable_timer_during_clear, false)},
     {IS(system_weather_disable, false)}},

    // Keys that only set other fields.
    {{SET(vorna_1000_spear_dolls_cancelable_on_hit, true), SET(vorna_1000_spear_dolls_cancelable_on_hit_b, false)},
     {IS(vorna_1000_spear_dolls_cancelable_on_hit_b, true), IS(vorna_1000_spear_dolls_cancelable_on_hit_c, true)}},
    {{SET(vorna_1000_spear_dolls_cancelable_on_hit, false), SET(vorna_1000_spear_dolls_cancelable_on_hit_b, true)},
     {IS(vorna_1000_spear_dolls_cancelable_on_hit_b, true), IS(vorna_1000_spear_dolls_cancelable_on_hit_c, false)}},
    {{SET(vorna_artful_sacrifice_make_faster, true), SET(vorna_artful_sacrifice_haste_2, false)},
     {IS(vorna_artful_sacrifice_haste_2, true)}},
    {{SET(vorna_artful_sacrifice_make_faster, false), SET(vorna_artful_sacrifice_haste_2, true)},
     {IS(vorna_artful_sacrifice_haste_2, true)}},

    // Artful sacrifice, in rule order.
    {{SET(vorna_artful_sacrifice_haste_1, true), SET(vorna_artful_sacrifice_delay, 0)},
     {IS(vorna_artful_sacrifice_delay, 29), IS(vorna_artful_sacrifice_haste_1, true)}},
    {{SET(vorna_artful_sacrifice_delay, 20)}, {IS(vorna_artful_sacrifice_delay, 20), IS(vorna_artful_sacrifice_haste_1, true)}},
    {{SET(vorna_artful_sacrifice_delay, 0)}, {IS(vorna_artful_sacrifice_delay, 0), IS(vorna_artful_sacrifice_haste_1, true)}},
    {{SET(vorna_artful_sacrifice_delay, 50)}, {IS(vorna_artful_sacrifice_delay, 39), IS(vorna_artful_sacrifice_haste_1, false)}},
    {{}, {IS(vorna_artful_sacrifice_delay, 39), IS(vorna_artful_sacrifice_haste_1, false), IS(vorna_artful_sacrifice_haste_2, false)}},

    // Patch level: a level beginning with a lower-case i, its archive, and the keys that follow it.
    {{SET(vorna_patch_level, "i2")},
     {IS(vorna_spirit_sp_delay_skills, 80), IS(vorna_c_series_patch_level_value, 9),
      IS(vorna_doll_arrangement_patch_level_value, 140)},
     {"C:\\game\\mods\\config\\data\\i2.dat"}},
    {{SET(vorna_patch_level, "i2"), SET(vorna_spirit_sp_delay_skills, 100)}, {IS(vorna_spirit_sp_delay_skills, 100)},
     {"C:\\game\\mods\\config\\data\\i2.dat"}},
    {{SET(vorna_patch_level, "i2"), SET(vorna_spirit_sp_delay_skills, 130)}, {IS(vorna_spirit_sp_delay_skills, 120)},
     {"C:\\game\\mods\\config\\data\\i2.dat"}},
    {{SET(vorna_patch_level, "I2")},
     {IS(vorna_spirit_sp_delay_skills, 120), IS(vorna_c_series_patch_level_value, 0),
      IS(vorna_doll_arrangement_patch_level_value, 0)},
     {"C:\\game\\mods\\config\\data\\I2.dat"}},
    {{}, {IS(vorna_c_series_patch_level_value, 0), IS(vorna_doll_arrangement_patch_level_value, 0)}},
    // A level given as a number is kept with empty text: no archive.
    {{SET(vorna_patch_level, 12)}, {IS(vorna_c_series_patch_level_value, 0)}},
};

#undef SET
#undef IS

// Runs every rule row, checking its chosen fields and the archive list.
TEST_F(OptionKeys, RulesBoundsEnumerationsAndPatchLevels) {
    // Each rule row runs against a freshly cleared store and archive list.
    for (const RuleCase& c : kRules) {
        // The row's keys joined with blanks, used only for the trace.
        std::string keys;
        // Each key is followed by a blank, so a row with keys never leaves this empty.
        for (const Setting& set : c.settings) keys += std::string(set.key) + " ";
        // A row with no keys is traced as "no keys" instead of an empty string.
        SCOPED_TRACE(keys.empty() ? "no keys" : keys);
        // Empties the store so only this row's settings are read.
        nextvesk::option_store().clear();
        // The archive list is cleared per row as well, since the patch-level rows add to it and
        // the check below is exact.
        nextvesk::dat_file_list.clear();
        // Settings are stored in the row's order before a single fill.
        for (const Setting& set : c.settings) store(set.key, set.given);
        // One fill reads all of the row's keys together, so rules that depend on several keys see
        // them at once.
        const auto s = filled_record();
        // Only the listed fields are checked, each with what it actually holds on failure.
        for (const FieldIs& e : c.expected) EXPECT_TRUE(holds(*s, e.field, e.value)) << "holds " << describe(*s, e.field);
        // The whole list must match, so an extra archive, a missing one or another path fails the
        // row.
        EXPECT_EQ(nextvesk::dat_file_list, c.archives);
    }
}

// A second run over the same record: fields with a non-zero default go back to it, the others
// keep what the first run gave.
TEST_F(OptionKeys, ASecondRunResetsOnlyTheNonZeroDefaults) {
    // One record reused by both fills, to see what a fill leaves from the one before.
    auto s = std::make_unique<S>();
    // Zero default: on the second fill, with the key gone, it must keep 5.
    nextvesk::store_number_option("vorna_fa_doll_spawn_offset_x", 5);
    // Non-zero default 25: the second fill must put 25 back.
    nextvesk::store_number_option("vorna_fa_untech", 100);
    // A patch level that begins with a lower-case i, so the first fill also sets the derived
    // patch-level value.
    nextvesk::store_text_option("vorna_patch_level", "i1");
    // The first fill reads all three keys.
    nextvesk::fill_balance_settings(*s);
    // Empties the store between the fills.
    nextvesk::option_store().clear();
    // The second fill sees an empty store but writes into the already filled record.
    nextvesk::fill_balance_settings(*s);
    // Nothing wrote this field on the second fill, so the first fill's 5 remains.
    EXPECT_EQ(s->vorna_fa_doll_spawn_offset_x, 5);
    // The second fill set the default back even though the key was absent.
    EXPECT_EQ(s->vorna_fa_untech, 25);
    // The patch-level text also survives the second fill.
    EXPECT_EQ(s->vorna_patch_level, "i1");
    // The derived value 9 from the first fill remains as well, even though the second fill had no
    // patch level.
    EXPECT_EQ(s->vorna_c_series_patch_level_value, 9);
}

// A second run with the store emptied: only an _or getter (or a rule) writes a field whose key is
// gone, so a field with a zero default keeps what the first run gave unless its key is read by
// one of those; every other field goes back to its default.
TEST_F(OptionKeys, ASecondRunWithoutTheKeyResetsOnlyWhatAnOrGetterOrARuleWrites) {
    // Keys whose field is zero by default but which their reader, or a rule, writes even when the
    // key is absent, so a second fill returns them to their default.
    const std::set<std::string> written_when_absent = {
        "vorna_6a_series_blockstop",      "vorna_alt_3c_enable",
        "vorna_alt_3c_speed_init",        "dervil_6a_pull_in_min_distance",
        "vorna_artful_sacrifice_haste_2", "vorna_artful_sacrifice_make_faster",
    };
    // Each row: fill once with its key, then fill the same record again from an empty store.
    for (const KeyCase& c : kEveryKey) {
        // Each row's failures name its key.
        SCOPED_TRACE(c.key);
        // Only this row's key goes into the store for the first fill.
        nextvesk::option_store().clear();
        // The key is stored by the kind of its given value, as in the first test.
        store(c.key, c.given);
        // The first fill, on a fresh record.
        const auto s = filled_record();
        // Empties the store between the two fills.
        nextvesk::option_store().clear();
        // The second fill writes into the record the first fill produced, not into a fresh one.
        nextvesk::fill_balance_settings(*s);
        // Flag and number rows whose default is 0 count as zero, and so do TEXT rows, whose
        // default is "". OFF rows have default 1 and do not.
        const bool zero_default =
            c.default_value.number == 0.0 && (c.default_value.text == nullptr || *c.default_value.text == '\0');
        // For example, vorna_fa_doll_spawn_offset_x given -70000 with default 0 keeps -70000.
        // vorna_fa_untech given 5012 with default 25 goes back to 25. system_ui_window_title keeps
        // "k7".
        const Expected& kept = zero_default && !written_when_absent.contains(c.key) ? c.expected : c.default_value;
        // The check passes only if the field holds the value this row expects after both fills.
        EXPECT_TRUE(holds(*s, c.field, kept)) << "field holds " << describe(*s, c.field);
    }
}

// Every key the readers know has its row above, so a key added to a reader without a row here
// fails; the two keys that set more than one field have rows of their own below.
TEST_F(OptionKeys, TheTableCoversEveryKeyOfEveryReader) {
    // Collects the table's keys; insert's second member is false for a key listed twice.
    std::set<std::string> listed;
    // A key listed twice is reported by name.
    for (const KeyCase& c : kEveryKey) EXPECT_TRUE(listed.insert(c.key).second) << "listed twice: " << c.key;
    // These two keys have no row in kEveryKey: the artful sacrifice delay is checked in kBounds
    // and kRules, and the cancelable-on-hit key sets both the b and c fields.
    listed.insert("vorna_artful_sacrifice_delay");
    // The second of those two keys; with both added, the set can equal the readers' set.
    listed.insert("vorna_1000_spear_dolls_cancelable_on_hit");
    // Every key from the three reader tables.
    std::set<std::string> read;
    // The union of the three reader tables. Since read is a set, a key found in two tables counts
    // once.
    for (auto table : {nextvesk::system_option_keys(), nextvesk::vorna_option_keys(), nextvesk::character_option_keys()})
        for (const nextvesk::OptionKey& row : table) read.insert(row.key);
    // Both directions at once: a reader key with no row, or a row the readers do not know, fails.
    EXPECT_EQ(read, listed);
    // The size must equal the sum of the three readers' counts, 585, which holds only when no key
    // appears twice within or across the readers.
    EXPECT_EQ(read.size(), 33u + 234u + 318u);
}

}  // namespace
