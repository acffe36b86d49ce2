// The vorna option keys: the block's table in reader order, its rules, and the patch-level archive.
#include "nextvesk/extra_archives.h"
#include "nextvesk/module_paths.h"
#include "nextvesk/options/option_getters.h"
#include "nextvesk/options/option_keys.h"
#include "nextvesk/options/settings_readers.h"

namespace nextvesk {

namespace {

using S = BalanceSettings;

// Name-to-number pairs for bullet colors. Both the B-series and the C-series color keys use this
// one table, so renaming or renumbering an entry changes what both keys accept.
constexpr EnumText kBulletColors[] = {{"durn", 0}, {"qel", 1}, {"vesk_110", 2}, {"palette", 3}, {"random", 4}};
// The sprite names repeat the first three color names with the same numbers. It is still a
// separate table, so adding a color here or there does not add it to the other.
constexpr EnumText kBulletSprites[] = {{"durn", 0}, {"qel", 1}, {"vesk_110", 2}};
// Pattern numbers run 0 to 5 in order. In this file only the C-series bullet pattern key uses this
// table.
constexpr EnumText kBulletPatterns[] = {{"durn_spread", 0}, {"qel_spread", 1}, {"fixed_spread", 2},
                                        {"wave", 3},        {"fan", 4},        {"beam", 5}};

bool level_begins_with_i(const S& s) { return !s.vorna_patch_level.empty() && s.vorna_patch_level[0] == 'i'; }

// Rules that bound or reshape a field right after its key is read; whether the key was given or
// not, the field ends inside what the hooks expect.
template <int32_t S::*Field, uint32_t Max>
void at_most(S& s, const char*) {
    // The pointer-to-member parameter gives one instantiation per field, each with the (settings,
    // key) shape that every rule takes; the key name goes unused. The table entries describe the
    // compare as unsigned, so a negative value reads as a huge number and ends at Max: -5 with Max
    // 45 gives 45.
    s.*Field = at_most_unsigned(s.*Field, Max);
}

// Masks first and bounds second, so the lower bound applies to the masked value and not to the
// value read. No upper bound is needed, since the masked value can never exceed Mask.
template <int32_t S::*Field, int32_t Mask, int32_t Min>
void low_bits_at_least(S& s, const char*) {
    // A negative value keeps its low bits as well: -1 with mask 0x7F gives 127, which already
    // passes the bound.
    int32_t low = s.*Field & Mask;
    // Example with mask 0x7F and Min 30: 130 masks to 2 and becomes 30, while 158 masks to exactly
    // 30 and stays 30.
    s.*Field = low < Min ? Min : low;
}

// This is the int32 counterpart of between. The stored result is whatever bounded_signed returns,
// which the table entries describe as bounded Min .. Max.
template <int32_t S::*Field, int32_t Min, int32_t Max>
void between_signed(S& s, const char*) {
    // The rule is attached after int_or for the alt 3C priority keys, so a default of 20 or 100
    // also passes through the bound. Both defaults lie inside 10 .. 100 and come out unchanged.
    s.*Field = bounded_signed(s.*Field, Min, Max);
}

// Float template parameters need C++20. Each field and bound pair yields its own instantiation
// with the common rule shape.
template <float S::*Field, float Min, float Max>
void between(S& s, const char*) {
    // For the 3A increment and projection, the read has already taken the size, so the value is
    // non-negative before this bound. The initial angle is read signed and may stay as low as -10.
    s.*Field = bounded_float(s.*Field, Min, Max);
}

// Only an upper bound is applied. Nothing here raises a small value, and negatives have already
// been turned positive by the abs read that precedes it in the table.
template <float S::*Field, float Max>
void float_at_most(S& s, const char*) {
    // A NaN compares false and is kept as read. Example: alt 3C speed given as -12 becomes 12
    // through the read's size step, then is cut to 10.
    if (s.*Field > Max) s.*Field = Max;
}

// Runs once, right after the read. The field therefore holds the negation of whatever the key or
// its default supplied.
template <double S::*Field>
void negated(S& s, const char*) {
    // A given 4, or the default 4, is stored as -4, and a given -6 is stored as 6. Only the 2C and
    // j2C angle entries attach this rule, and nothing later in this file negates them again.
    s.*Field = -(s.*Field);
}

// The default 40 sits exactly on the bound, so only a smaller given value changes: 25 becomes 40,
// while 60 stays 60.
void offscreen_margin_at_least_40(S& s, const char*) {
    // The test is done in double. A NaN fails it and is kept as read.
    if (s.vorna_c_series_offscreen_x_margin < 40.0) s.vorna_c_series_offscreen_x_margin = 40.0;
}

// Every bullet deals at least its share of 280, compared unsigned. With no bullets (or a negative
// count) there is no share to keep, and the bound is left out rather than divide by zero.
void sp_damage_per_bullet(S& s, const char*) {
    // The bullet count key comes earlier in the table, so its given value, not only its default,
    // sets the share used here.
    int32_t bullets = s.vorna_c_series_number_of_bullets;
    // A negative count cast to unsigned would become a huge divisor and a share of 0, and a zero
    // count would divide by zero. Returning early covers both cases and leaves the damage as read.
    if (bullets <= 0) return;
    // Unsigned division cuts toward zero. The default 8 bullets gives 35, equal to the default
    // damage; 3 bullets gives 93; more than 280 bullets gives 0, which bounds nothing.
    uint32_t share = 280u / static_cast<uint32_t>(bullets);
    // The damage is cast to unsigned too, so a negative damage reads as a huge number and is kept
    // as read. A damage of 20 with 8 bullets is raised to 35.
    if (static_cast<uint32_t>(s.vorna_c_series_sp_damage_1) < share)
        s.vorna_c_series_sp_damage_1 = static_cast<int32_t>(share);
}

// A level beginning with i reads the key again with a default of its own, then both are bounded.
void skills_sp_delay(S& s, const char* key) {
    // This works only because vorna_patch_level is the first key in the table, so the level is
    // already stored when this rule runs. The second read replaces what the first read stored, and
    // an absent key gives the entry's stated default of 80.
    if (level_begins_with_i(s)) get_int_or(key, s.vorna_spirit_sp_delay_skills, 80);
    // Runs for every level, so a given 200 ends as 120 whether or not the level begins with i. The
    // non-i default of 120 sits exactly on the bound.
    s.vorna_spirit_sp_delay_skills = at_most_unsigned(s.vorna_spirit_sp_delay_skills, 120);
}

// In this order, right after the delay is read: haste 1 with a delay of 0 makes the delay 29, and
// any delay other than 39 turns haste 1 on.
void artful_sacrifice_delay_rules(S& s, const char*) {
    // The haste 1 key comes earlier in the table, so its given value is seen here. Example: haste
    // 1 true with delay 0 turns the delay into 29.
    if (s.vorna_artful_sacrifice_haste_1 && s.vorna_artful_sacrifice_delay == 0) s.vorna_artful_sacrifice_delay = 29;
    // Runs after the line above, so a delay just turned into 29 also counts as not 39. With haste
    // 1 false and delay 0, the delay stays 0 but still turns haste 1 on. Only a delay of exactly
    // 39 leaves haste 1 as read.
    if (s.vorna_artful_sacrifice_delay != 39) s.vorna_artful_sacrifice_haste_1 = true;
}

// Haste 2 is on when either of its two keys is true: its own key sets it, the second can only add.
void haste_2_from_key(S& s, const char* key) {
    // on starts false, so the field ends false unless get_bool sets it to true.
    bool on = false;
    get_bool(key, on);
    // Assigns outright and overwrites any earlier value. This rule must run before
    // haste_2_from_make_faster, as the table order has it, or a true from that key would be lost.
    s.vorna_artful_sacrifice_haste_2 = on;
}

// Attached to the make_faster key, which the table places right after the haste 2 key.
void haste_2_from_make_faster(S& s, const char* key) {
    bool on = false;
    // on starts false, so an absent key leaves the field as the haste 2 key set it.
    get_bool(key, on);
    // This only raises the flag. A false or absent make_faster cannot undo a true from the haste 2
    // key.
    if (on) s.vorna_artful_sacrifice_haste_2 = true;
}

// Sets both per-version keys when true; when false or absent they keep what their own keys gave.
void both_cancelable_on_hit(S& s, const char* key) {
    bool on = false;
    // An absent key leaves on false, so the per-version flags keep their own reads.
    get_bool(key, on);
    // The _b and _c flags sit earlier in the table, so this rule runs after them and its true
    // wins. If it were placed before them, their reads would overwrite it.
    if (on) {
        // Both fields are set together. This key offers no way to turn on just one of them, and no
        // way to turn either off.
        s.vorna_1000_spear_dolls_cancelable_on_hit_b = true;
        s.vorna_1000_spear_dolls_cancelable_on_hit_c = true;
    }
}

// Adapts add_patch_level_archive to the rule shape and ignores the key name. Attached to the level
// key, it appends the archive as soon as the level is read, ahead of every other vorna key.
void patch_level_archive(S& s, const char*) { add_patch_level_archive(s); }

// Reader order: the patch level first (its archive is added at once, and a later key depends on
// it), then the flags, then every other key, each list in record order.
constexpr OptionKey kVornaKeys[] = {
    string_key("vorna_patch_level", &S::vorna_patch_level)
        .then(patch_level_archive,
              "adds the archive `config\\data\\<level>.dat`; while empty, none of vorna's hooks is installed; a level "
              "beginning with `i` changes `vorna_spirit_sp_delay_skills` and the C-series and doll-arrangement hooks"),
    flag("vorna_fja_enabled", &S::vorna_fja_enabled),
    flag("vorna_fja_activate_by_distance", &S::vorna_fja_activate_by_distance),
    flag("vorna_general_enable_whiff_cancel", &S::vorna_general_enable_whiff_cancel),
    flag("vorna_fa_retain_multihit_cancel", &S::vorna_fa_retain_multihit_cancel),
    flag("vorna_dial_a_aaa_drop_fix", &S::vorna_dial_a_aaa_drop_fix),
    flag("vorna_dial_a_charge_reduce_startup", &S::vorna_dial_a_charge_reduce_startup),
    flag("vorna_dial_a_enable_alt_5a", &S::vorna_dial_a_enable_alt_5a),
    flag("vorna_dial_a_enable_alt_4a", &S::vorna_dial_a_enable_alt_4a),
    flag("vorna_da_graze", &S::vorna_da_graze),
    flag("vorna_da_bullet_cancelable", &S::vorna_da_bullet_cancelable),
    flag("vorna_db_graze", &S::vorna_db_graze),
    flag("vorna_b_series_enable_direct_5b", &S::vorna_b_series_enable_direct_5b),
    flag("vorna_b_series_enable_direct_j5b", &S::vorna_b_series_enable_direct_j5b),
    flag("vorna_b_series_enable_fast_5b", &S::vorna_b_series_enable_fast_5b),
    flag("vorna_b_series_enable_fast_jb", &S::vorna_b_series_enable_fast_jb),
    flag("vorna_b_series_enable_j2b", &S::vorna_b_series_enable_j2b),
    flag("vorna_b_series_enable_j8b", &S::vorna_b_series_enable_j8b),
    flag("vorna_b_series_enable_5b_charge", &S::vorna_b_series_enable_5b_charge),
    flag("vorna_b_series_enable_j5b_charge", &S::vorna_b_series_enable_j5b_charge),
    flag("vorna_b_series_return_on_spell_cancel", &S::vorna_b_series_return_on_spell_cancel),
    flag("vorna_b_series_qel_bullet_pattern", &S::vorna_b_series_qel_bullet_pattern),
    enumeration("vorna_b_series_bullet_colors", &S::vorna_b_series_bullet_colors, 2, kBulletColors),
    flag("vorna_b_series_enable_4b_j4b", &S::vorna_b_series_enable_4b_j4b),
    flag("vorna_b_series_jb_bullets_while_landing", &S::vorna_b_series_jb_bullets_while_landing),
    flag("vorna_b_series_extend_jb_recovery", &S::vorna_b_series_extend_jb_recovery),
    flag("vorna_b_series_alt_6b_j6b", &S::vorna_b_series_alt_6b_j6b),
    flag("vorna_b_series_faster_jb_j6b", &S::vorna_b_series_faster_jb_j6b),
    flag("vorna_c_series_auto_turn", &S::vorna_c_series_auto_turn),
    flag("vorna_c_series_early_turn", &S::vorna_c_series_early_turn),
    flag("vorna_c_series_manual_turn", &S::vorna_c_series_manual_turn),
    flag("vorna_c_series_wall_bounce", &S::vorna_c_series_wall_bounce),
    flag("vorna_c_series_wall_bounce_turn", &S::vorna_c_series_wall_bounce_turn),
    flag("vorna_c_series_explode_on_contact", &S::vorna_c_series_explode_on_contact),
    flag("vorna_c_series_fire_when_off_screen", &S::vorna_c_series_fire_when_off_screen),
    flag("vorna_c_series_alt_5c", &S::vorna_c_series_alt_5c),
    flag("vorna_c_series_alt_j5c", &S::vorna_c_series_alt_j5c),
    flag("vorna_c_series_enable_j4c", &S::vorna_c_series_enable_j4c),
    flag("vorna_c_series_enable_j7c_j8c_j9c", &S::vorna_c_series_enable_j7c_j8c_j9c),
    flag("vorna_c_series_enable_1c_j1c", &S::vorna_c_series_enable_1c_j1c),
    flag("vorna_c_series_alt_2c", &S::vorna_c_series_alt_2c),
    flag("vorna_c_series_qel_bullet_pattern", &S::vorna_c_series_qel_bullet_pattern),
    flag("vorna_c_series_retain_momentum", &S::vorna_c_series_retain_momentum),
    flag("vorna_c_series_land_cancel_delay", &S::vorna_c_series_land_cancel_delay),
    flag("vorna_c_series_retain_on_win", &S::vorna_c_series_retain_on_win),
    flag("vorna_c_series_retain_on_lose", &S::vorna_c_series_retain_on_lose),
    flag("vorna_c_series_j2c_bounce", &S::vorna_c_series_j2c_bounce),
    flag("vorna_simulator_mode", &S::vorna_simulator_mode),
    flag("vorna_general_reverse_c_cancels", &S::vorna_general_reverse_c_cancels),
    flag("vorna_doll_arrangement_b_sequential", &S::vorna_doll_arrangement_b_sequential),
    flag("vorna_doll_arrangement_c_sequential", &S::vorna_doll_arrangement_c_sequential),
    flag("vorna_doll_arrangement_guard_cancel", &S::vorna_doll_arrangement_guard_cancel),
    flag("vorna_1000_spear_dolls_reduce_b_recovery", &S::vorna_1000_spear_dolls_reduce_b_recovery),
    flag("vorna_1000_spear_dolls_reduce_c_recovery", &S::vorna_1000_spear_dolls_reduce_c_recovery),
    flag("vorna_1000_spear_dolls_cancelable_on_hit_b", &S::vorna_1000_spear_dolls_cancelable_on_hit_b),
    flag("vorna_1000_spear_dolls_cancelable_on_hit_c", &S::vorna_1000_spear_dolls_cancelable_on_hit_c),
    rule_only("vorna_1000_spear_dolls_cancelable_on_hit", both_cancelable_on_hit,
              "true turns on `vorna_1000_spear_dolls_cancelable_on_hit_b` and `_c`; false leaves them as their own "
              "keys set them"),
    flag("vorna_1000_spear_dolls_skillcard_air_c_version", &S::vorna_1000_spear_dolls_skillcard_air_c_version),
    flag("vorna_doll_archers_faster_motion_cancel", &S::vorna_doll_archers_faster_motion_cancel),
    flag("vorna_doll_placement_enable_236a", &S::vorna_doll_placement_enable_236a),
    flag("vorna_doll_placement_multiple_instances", &S::vorna_doll_placement_multiple_instances),
    flag("vorna_returning_doll_specific_sp_delay", &S::vorna_returning_doll_specific_sp_delay),
    flag("vorna_returning_doll_reduce_startup_air", &S::vorna_returning_doll_reduce_startup_air),
    flag("vorna_doll_ambush_remove_limit", &S::vorna_doll_ambush_remove_limit),
    flag("vorna_doll_ambush_inv_hidden", &S::vorna_doll_ambush_inv_hidden),
    flag("vorna_seeker_wire_set_air_usable", &S::vorna_seeker_wire_set_air_usable),
    flag("vorna_seeker_wire_enable_graze_tolerance", &S::vorna_seeker_wire_enable_graze_tolerance),
    flag("vorna_seeker_wire_reverse_b_version", &S::vorna_seeker_wire_reverse_b_version),
    flag("vorna_seeker_wire_reverse_c_version", &S::vorna_seeker_wire_reverse_c_version),
    flag("vorna_sp_dolls_raise_doll_limit", &S::vorna_sp_dolls_raise_doll_limit),
    flag("vorna_sp_dolls_assist_recovery", &S::vorna_sp_dolls_assist_recovery),
    flag("vorna_general_infinite_air_motions", &S::vorna_general_infinite_air_motions),
    flag("vorna_sp_dolls_c_fire_support", &S::vorna_sp_dolls_c_fire_support),
    flag("vorna_volatile_doll_explode_on_contact", &S::vorna_volatile_doll_explode_on_contact),
    flag("vorna_volatile_doll_sticky_unblockable", &S::vorna_volatile_doll_sticky_unblockable),
    flag("vorna_volatile_doll_stick_on_block", &S::vorna_volatile_doll_stick_on_block),
    flag("vorna_volatile_doll_b_invincible", &S::vorna_volatile_doll_b_invincible),
    flag("vorna_qev_multiple_instances", &S::vorna_qev_multiple_instances),
    flag("vorna_dp_skill_1_enable", &S::vorna_dp_skill_1_enable),
    flag("vorna_6a_charge_air_unblockable", &S::vorna_6a_charge_air_unblockable),
    flag("vorna_2a_enable_slide", &S::vorna_2a_enable_slide),
    flag("vorna_3a_fix_spirit_drain", &S::vorna_3a_fix_spirit_drain),
    flag("vorna_3a_air_unblockable", &S::vorna_3a_air_unblockable),
    flag("vorna_6a_enable_close_version", &S::vorna_6a_enable_close_version),
    flag("vorna_j6a_instant_land_cancel", &S::vorna_j6a_instant_land_cancel),
    flag("vorna_j6a_qel_height", &S::vorna_j6a_qel_height),
    flag("vorna_j6a_reduce_startup", &S::vorna_j6a_reduce_startup),
    flag("vorna_j6a_disable_wall_bounce", &S::vorna_j6a_disable_wall_bounce),
    flag("vorna_j2a_reduce_startup", &S::vorna_j2a_reduce_startup),
    flag("vorna_j2a_retain_momentum", &S::vorna_j2a_retain_momentum),
    flag("vorna_j2a_alt_method", &S::vorna_j2a_alt_method),
    flag("vorna_j8a_instant_land_cancel", &S::vorna_j8a_instant_land_cancel),
    flag("vorna_seeker_dolls_set_eternal", &S::vorna_seeker_dolls_set_eternal),
    flag("vorna_seeker_dolls_super_armor", &S::vorna_seeker_dolls_super_armor),
    flag("vorna_dolls_war_haste_1", &S::vorna_dolls_war_haste_1),
    flag("vorna_dolls_war_extended_recovery", &S::vorna_dolls_war_extended_recovery),
    flag("vorna_futuristic_puppet_fast_explosion_cancel", &S::vorna_futuristic_puppet_fast_explosion_cancel),
    flag("vorna_futuristic_puppet_disable_initial_6a", &S::vorna_futuristic_puppet_disable_initial_6a),
    flag("vorna_tillup_doll_motion_cancelable", &S::vorna_tillup_doll_motion_cancelable),
    flag("vorna_trip_wire_air_recovery_fix", &S::vorna_trip_wire_air_recovery_fix),
    flag("vorna_backdash_motion_cancelable", &S::vorna_backdash_motion_cancelable),
    flag("vorna_backdash_attack_cancelable", &S::vorna_backdash_attack_cancelable),
    flag("vorna_hangeki_forward_launch", &S::vorna_hangeki_forward_launch),
    int_key("vorna_fja_move_mapped_to_j4a", &S::vorna_fja_move_mapped_to_j4a, 0),
    double_key("vorna_fja_activation_distance", &S::vorna_fja_activation_distance, 140.0),
    float_key("vorna_fja_h_multiplier", &S::vorna_fja_h_multiplier, 4.0f),
    float_key("vorna_fja_v_multiplier", &S::vorna_fja_v_multiplier, 4.0f),
    float_key("vorna_fja_initial_gravity_multiplier", &S::vorna_fja_initial_gravity_multiplier, 4.0f),
    int_key("vorna_fja_gravity_onset", &S::vorna_fja_gravity_onset, 9),
    // Shares its field with the key above; read second, so it wins.
    int_key("vorna_fja_gravity_frame_index", &S::vorna_fja_gravity_onset, 9),
    float_key("vorna_fa_activation_distance", &S::vorna_fa_activation_distance, 140.0f),
    float_key("vorna_fa_doll_speed_init", &S::vorna_fa_doll_speed_init, 30.0f),
    float_key("vorna_fa_doll_speed_decr", &S::vorna_fa_doll_speed_decr, 3.0f),
    int_key("vorna_fa_doll_spawn_offset_x", &S::vorna_fa_doll_spawn_offset_x, 0),
    int_key("vorna_fa_doll_spawn_offset_y", &S::vorna_fa_doll_spawn_offset_y, 0),
    int_key("vorna_fa_doll_initial_subseq", &S::vorna_fa_doll_initial_subseq, 0),
    int_clamped("vorna_fa_hit_vector_y", &S::vorna_fa_hit_vector_y, 1500, 0, 1500),
    uint_clamped("vorna_fa_card_gain", &S::vorna_fa_card_gain, 20, 20, 255),
    uint_clamped("vorna_fa_untech", &S::vorna_fa_untech, 25, 25, 9999),
    int_key("vorna_dial_a_charge_motion_frame", &S::vorna_dial_a_charge_motion_frame, 0),
    uint_clamped("vorna_db_untech", &S::vorna_db_untech, 25, 25, 9999),
    int_clamped("vorna_db_hit_vector_y", &S::vorna_db_hit_vector_y, 1500, 0, 1500),
    int_key("vorna_spirit_sp_delay_b", &S::vorna_spirit_sp_delay_b, 45)
        .then(at_most<&S::vorna_spirit_sp_delay_b, 45>, "then at most 45, compared unsigned"),
    bool_key("vorna_b_series_disable_return_on_cancel", &S::vorna_b_series_disable_return_on_cancel, false),
    // Shares its field with the key above; read second, so it wins.
    bool_key("vorna_b_series_remain_on_cancel", &S::vorna_b_series_disable_return_on_cancel, false),
    int_key("vorna_b_series_expiration_delay", &S::vorna_b_series_expiration_delay, 30)
        .then(low_bits_at_least<&S::vorna_b_series_expiration_delay, 0x7F, 30>,
              "only its low 7 bits count, then at least 30 (200 gives 72)"),
    float_key("vorna_b_series_slow_bullet_speed", &S::vorna_b_series_slow_bullet_speed, 0.0f),
    int_or_clamped("vorna_b_series_proration", &S::vorna_b_series_proration, 980, 930, 1000),
    int_or_clamped("vorna_b_series_damage", &S::vorna_b_series_damage, 100, 80, 9999),
    int_key("vorna_c_series_number_of_bullets", &S::vorna_c_series_number_of_bullets, 8),
    int_key("vorna_c_series_firing_interval", &S::vorna_c_series_firing_interval, 3),
    int_key("vorna_c_series_firing_delay", &S::vorna_c_series_firing_delay, 60),
    int_key("vorna_c_series_sp_damage_1", &S::vorna_c_series_sp_damage_1, 35)
        .then(sp_damage_per_bullet,
              "then at least 280 / `vorna_c_series_number_of_bullets` (cut toward zero), compared unsigned; no "
              "bound while that count is 0 or less"),
    int_key("vorna_c_series_sp_damage_2", &S::vorna_c_series_sp_damage_2, 35),
    int_key("vorna_spirit_sp_delay_c", &S::vorna_spirit_sp_delay_c, 60)
        .then(at_most<&S::vorna_spirit_sp_delay_c, 60>, "then at most 60, compared unsigned"),
    uint_clamped("vorna_c_series_card_gain", &S::vorna_c_series_card_gain, 30, 30, 255),
    int_key("vorna_c_series_expiration_delay", &S::vorna_c_series_expiration_delay, 60)
        .then(low_bits_at_least<&S::vorna_c_series_expiration_delay, 0xFF, 60>,
              "only its low 8 bits count, then at least 60 (300 counts as 44, so it gives 60)"),
    enumeration("vorna_c_series_bullet_sprite", &S::vorna_c_series_bullet_sprite, 2, kBulletSprites),
    enumeration("vorna_c_series_bullet_colors", &S::vorna_c_series_bullet_colors, 2, kBulletColors),
    enumeration("vorna_c_series_bullet_pattern", &S::vorna_c_series_bullet_pattern, 3, kBulletPatterns),
    uint_clamped("vorna_c_series_doll_hp_base", &S::vorna_c_series_doll_hp_base, 600, 0, 65535),
    uint_clamped("vorna_c_series_exploding_doll_hp_base", &S::vorna_c_series_exploding_doll_hp_base, 300, 0, 65535),
    double_key("vorna_c_series_initial_angle", &S::vorna_c_series_initial_angle, 18.0),
    double_key("vorna_c_series_angle_between_bullets", &S::vorna_c_series_angle_between_bullets, 4.0),
    double_key("vorna_c_series_radius_4c", &S::vorna_c_series_radius_4c, 4.0),
    double_key("vorna_c_series_angle_2c", &S::vorna_c_series_angle_2c, 4.0)
        .then(negated<&S::vorna_c_series_angle_2c>, "used negated (the default too)"),
    double_key("vorna_c_series_angle_j2c", &S::vorna_c_series_angle_j2c, 4.0)
        .then(negated<&S::vorna_c_series_angle_j2c>, "used negated (the default too)"),
    double_key("vorna_c_series_distance", &S::vorna_c_series_distance, 40.0),
    double_key("vorna_c_series_distance_4c", &S::vorna_c_series_distance_4c, 35.0),
    double_key("vorna_c_series_distance_alt_5c", &S::vorna_c_series_distance_alt_5c, 23.5),
    double_key("vorna_c_series_offscreen_x_margin", &S::vorna_c_series_offscreen_x_margin, 40.0)
        .then(offscreen_margin_at_least_40, "then at least 40"),
    int_or("vorna_c_series_alt_5c_spawn_frame", &S::vorna_c_series_alt_5c_spawn_frame, 3),
    int_key("vorna_doll_arrangement_faster_speed_level", &S::vorna_doll_arrangement_faster_speed_level, 1),
    uint_clamped("vorna_doll_arrangement_persist_on_hit", &S::vorna_doll_arrangement_persist_on_hit, 0, 0, 2),
    uint_clamped("vorna_doll_arrangement_recovery_delay", &S::vorna_doll_arrangement_recovery_delay, 20, 0, 20),
    uint_clamped("vorna_1000_spear_dolls_b_delay_frames", &S::vorna_1000_spear_dolls_b_delay_frames, 43, 0, 43),
    uint_clamped("vorna_1000_spear_dolls_c_delay_frames", &S::vorna_1000_spear_dolls_c_delay_frames, 50, 0, 50),
    // The default is 1/7 as f32.
    abs_float_or("vorna_1000_spear_dolls_proration_multiplier", &S::vorna_1000_spear_dolls_proration_multiplier, 0.14285715f),
    uint_clamped("vorna_doll_archers_persist_on_hit", &S::vorna_doll_archers_persist_on_hit, 0, 0, 2),
    uint_clamped("vorna_returning_doll_persist_on_hit", &S::vorna_returning_doll_persist_on_hit, 0, 0, 2),
    int_key("vorna_returning_doll_double_hit_level", &S::vorna_returning_doll_double_hit_level, 3),
    int_key("vorna_returning_doll_sp_delay", &S::vorna_returning_doll_sp_delay, 120),
    int_key("vorna_doll_ambush_doll_hp_base", &S::vorna_doll_ambush_doll_hp_base, 0),
    int_key("vorna_doll_ambush_doll_hp_gain", &S::vorna_doll_ambush_doll_hp_gain, 0),
    int_clamped("vorna_seeker_wire_graze_constant", &S::vorna_seeker_wire_graze_constant, 1, 1, 127),
    int_clamped("vorna_seeker_wire_graze_delta", &S::vorna_seeker_wire_graze_delta, 2, 0, 127),
    int_key("vorna_spirit_sp_delay_skills", &S::vorna_spirit_sp_delay_skills, 120)
        .then(skills_sp_delay,
              "the default is 80 when `vorna_patch_level` begins with `i`; then at most 120, compared unsigned"),
    int_key("vorna_spirit_flight_cost", &S::vorna_spirit_flight_cost, 10),
    int_key("vorna_sp_dolls_attack_cancel_onset", &S::vorna_sp_dolls_attack_cancel_onset, 0),
    int_key("vorna_sp_dolls_motion_cancel_onset", &S::vorna_sp_dolls_motion_cancel_onset, 0),
    int_key("vorna_volatile_doll_sticky_level", &S::vorna_volatile_doll_sticky_level, 2),
    int_key("vorna_volatile_doll_motion_cancel_frame", &S::vorna_volatile_doll_motion_cancel_frame, 5),
    // Shares its field with the key above; read second, so it wins.
    int_key("vorna_volatile_doll_motion_cancel_onset", &S::vorna_volatile_doll_motion_cancel_frame, 5),
    uint_clamped("vorna_volatile_doll_persist_on_hit", &S::vorna_volatile_doll_persist_on_hit, 0, 0, 2),
    int_key("vorna_volatile_doll_reduce_startup", &S::vorna_volatile_doll_reduce_startup, 0),
    uint_clamped("vorna_doll_cremation_persist_on_hit", &S::vorna_doll_cremation_persist_on_hit, 0, 0, 2),
    int_key("vorna_qev_doll_hp_base", &S::vorna_qev_doll_hp_base, 0),
    int_key("vorna_qev_doll_hp_gain", &S::vorna_qev_doll_hp_gain, 0),
    uint_clamped("vorna_qev_persist_on_hit", &S::vorna_qev_persist_on_hit, 0, 0, 2),
    uint_clamped("vorna_qev_persist_on_creation", &S::vorna_qev_persist_on_creation, 0, 0, 2),
    // Bounded to 2..10: read with the bounds crossed (10..2), every value ended as 10 or 2.
    int_or_clamped("vorna_6a_series_blockstop", &S::vorna_6a_series_blockstop, 0, 2, 10),
    abs_float_or("vorna_3a_angle_increment", &S::vorna_3a_angle_increment, 13.0f)
        .then(between<&S::vorna_3a_angle_increment, 5.0f, 20.0f>, "its size, then bounded 5 .. 20"),
    float_or("vorna_3a_angle_initial", &S::vorna_3a_angle_initial, -10.0f)
        .then(between<&S::vorna_3a_angle_initial, -10.0f, 3.0f>, "then bounded -10 .. 3"),
    abs_float_or("vorna_3a_projection", &S::vorna_3a_projection, 20.0f)
        .then(between<&S::vorna_3a_projection, 20.0f, 30.0f>, "its size, then bounded 20 .. 30"),
    double_key("vorna_6a_activation_distance", &S::vorna_6a_activation_distance, 160.0),
    int_key("vorna_j6a_gravity_onset", &S::vorna_j6a_gravity_onset, 11),
    int_key("vorna_j6a_land_cancel_frame", &S::vorna_j6a_land_cancel_frame, 0),
    uint_clamped("vorna_j6a_untech", &S::vorna_j6a_untech, 60, 60, 9999),
    uint_clamped("vorna_j6a_damage", &S::vorna_j6a_damage, 850, 850, 16384),
    uint_clamped("vorna_j2a_untech", &S::vorna_j2a_untech, 0, 40, 9999),
    int_key("vorna_j8a_drop_frame", &S::vorna_j8a_drop_frame, 4),
    uint_clamped("vorna_seeker_dolls_hold_frames", &S::vorna_seeker_dolls_hold_frames, 90, 0, 90),
    uint_clamped("vorna_dolls_war_reduce_startup", &S::vorna_dolls_war_reduce_startup, 0, 0, 2),
    int_key("vorna_dolls_war_damage", &S::vorna_dolls_war_damage, 0),
    int_key("vorna_dolls_war_proration", &S::vorna_dolls_war_proration, 0),
    int_key("vorna_dolls_war_limit", &S::vorna_dolls_war_limit, 0),
    int_key("vorna_futuristic_puppet_lifetime", &S::vorna_futuristic_puppet_lifetime, 0),
    int_key("vorna_tillup_doll_sp_damage", &S::vorna_tillup_doll_sp_damage, 20),
    int_key("vorna_tillup_doll_untech", &S::vorna_tillup_doll_untech, 60),
    int_key("vorna_little_legion_sp_damage_1", &S::vorna_little_legion_sp_damage_1, 20),
    int_key("vorna_little_legion_sp_damage_2", &S::vorna_little_legion_sp_damage_2, 10),
    int_key("vorna_bennel_doll_sp_damage", &S::vorna_bennel_doll_sp_damage, 2),
    int_key("vorna_bennel_doll_untech", &S::vorna_bennel_doll_untech, 60),
    int_key("vorna_fremmet_doll_sp_damage", &S::vorna_fremmet_doll_sp_damage, 10),
    int_key("vorna_fremmet_doll_lifetime", &S::vorna_fremmet_doll_lifetime, 500),
    int_key("vorna_cutie_phalanx_duration_ground", &S::vorna_cutie_phalanx_duration_ground, 0),
    int_key("vorna_cutie_phalanx_duration_air", &S::vorna_cutie_phalanx_duration_air, 0),
    int_key("vorna_cutie_phalanx_damage", &S::vorna_cutie_phalanx_damage, 0),
    int_key("vorna_cutie_phalanx_proration", &S::vorna_cutie_phalanx_proration, 0),
    int_key("vorna_lemmings_parade_damage", &S::vorna_lemmings_parade_damage, 600),
    int_key("vorna_lemmings_parade_proration", &S::vorna_lemmings_parade_proration, 930),
    bool_key("vorna_artful_sacrifice_haste_1", &S::vorna_artful_sacrifice_haste_1, false),
    uint_clamped("vorna_artful_sacrifice_damage", &S::vorna_artful_sacrifice_damage, 2250, 1750, 10000),
    int_or_clamped("vorna_artful_sacrifice_delay", &S::vorna_artful_sacrifice_delay, 39, 0, 39)
        .then(artful_sacrifice_delay_rules,
              "with `vorna_artful_sacrifice_haste_1` true, 0 becomes 29; then any delay but 39 turns "
              "`vorna_artful_sacrifice_haste_1` on"),
    rule_only("vorna_artful_sacrifice_haste_2", haste_2_from_key,
              "haste 2 is on when this key or `vorna_artful_sacrifice_make_faster` is true"),
    rule_only("vorna_artful_sacrifice_make_faster", haste_2_from_make_faster,
              "true turns haste 2 on, as `vorna_artful_sacrifice_haste_2` does"),
    uint_clamped("vorna_trip_wire_reduce_startup", &S::vorna_trip_wire_reduce_startup, 0, 0, 2),
    abs_float("vorna_dash_speed_init", &S::vorna_dash_speed_init, 10.0f),
    abs_float("vorna_dash_speed_hold", &S::vorna_dash_speed_hold, 9.0f),
    abs_float("vorna_backdash_init_vel_x", &S::vorna_backdash_init_vel_x, 10.0f),
    abs_float("vorna_backdash_init_vel_y", &S::vorna_backdash_init_vel_y, 4.5f),
    abs_float("vorna_jump_speed_y", &S::vorna_jump_speed_y, 0.0f),
    abs_float("vorna_jump_angled_speed_x", &S::vorna_jump_angled_speed_x, 0.0f),
    abs_float("vorna_jump_angled_speed_y", &S::vorna_jump_angled_speed_y, 0.0f),
    abs_float("vorna_highjump_speed_y", &S::vorna_highjump_speed_y, 19.0f),
    abs_float("vorna_highjump_angled_speed_x", &S::vorna_highjump_angled_speed_x, 9.0f),
    abs_float("vorna_highjump_angled_speed_y", &S::vorna_highjump_angled_speed_y, 15.0f),
    abs_float("vorna_border_escape_up_speed_y", &S::vorna_border_escape_up_speed_y, 19.0f),
    abs_float("vorna_border_escape_forwards_speed_x", &S::vorna_border_escape_forwards_speed_x, 5.0f),
    bool_or("vorna_crouch_adjust_hurtbox", &S::vorna_crouch_adjust_hurtbox, true),
    bool_or("vorna_alt_3c_enable", &S::vorna_alt_3c_enable, false),
    abs_float_or("vorna_alt_3c_speed_init", &S::vorna_alt_3c_speed_init, 0.0f)
        .then(float_at_most<&S::vorna_alt_3c_speed_init, 10.0f>, "its size, then at most 10"),
    int_or("vorna_alt_3c_cprior_in", &S::vorna_alt_3c_cprior_in, 20)
        .then(between_signed<&S::vorna_alt_3c_cprior_in, 10, 100>, "then bounded 10 .. 100"),
    int_or("vorna_alt_3c_cprior_out", &S::vorna_alt_3c_cprior_out, 100)
        .then(between_signed<&S::vorna_alt_3c_cprior_out, 10, 100>, "then bounded 10 .. 100"),
};

}  // namespace

// Returns a view over the table in static storage, so the span stays valid for the program's life.
// It lists the keys in the same order that read_keys uses.
std::span<const OptionKey> vorna_option_keys() { return kVornaKeys; }

// Builds a backslash-separated relative path from the level. A level of abc gives
// config\data\abc.dat, which resolve_mod_path turns into the path handed to append_dat_path.
void add_patch_level_archive(BalanceSettings& s) {
    // An empty level adds nothing. Any non-empty level is inserted into the path as given.
    if (!s.vorna_patch_level.empty())
        append_dat_path(resolve_mod_path("config\\data\\" + s.vorna_patch_level + ".dat"));
}

// Reads every vorna key through its rules, then writes the values that depend on the level.
void read_vorna_options(BalanceSettings& s) {
    // read_keys follows table order. The level, skills delay, haste 2 and cancel-on-hit rules all
    // depend on that order.
    read_keys(kVornaKeys, s);
    // After the last vorna key: the values a level beginning with i gives the C-series and the doll
    // arrangement hooks; any other level keeps 0 from the defaults.
    if (level_begins_with_i(s)) {
        // These fields are set after read_keys, and no key in the table writes them, so nothing
        // read from the options can override them.
        s.vorna_c_series_patch_level_value = 9;
        s.vorna_doll_arrangement_patch_level_value = 140;
    }
}

}  // namespace nextvesk
