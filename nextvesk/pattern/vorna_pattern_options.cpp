// vorna's pattern-data option edits, one row per option in the order they run: later rows rely on
// earlier ones (16 before 18, 28 before 29).
#include <algorithm>

#include "nextvesk/pattern/pattern_edit_rows.h"
#include "nextvesk/pattern/pattern_option_edits.h"

namespace nextvesk {

namespace {

using namespace pattern_edits;
using S = BalanceSettings;

// Rounds half toward negative infinity. For example, 7 gives 3, -3 gives (3+1)/2 = 2 negated to
// -2, and -4 gives -2. The negation runs in 64 bits, so INT32_MIN cannot overflow and yields
// -1073741824.
int32_t floor_half(int32_t v) { return v >= 0 ? v / 2 : -((-static_cast<int64_t>(v) + 1) / 2); }

// Does nothing when no sequence matches seq and sub, so rows that call it need no check of their
// own.
void set_priorities(PatternData& d, int32_t seq, uint32_t sub, uint16_t a, uint16_t b) {
    if (SequenceEntry* e = d.find_sequence(seq, sub)) {
        e->priority_a = a;
        e->priority_b = b;
    }
}

// An index past the end is ignored. Erasing shifts every later frame down by one, so a caller
// removing several frames must work from the highest index down.
void remove_frame(SequenceEntry& e, uint32_t i) {
    if (i < e.frames.size()) e.frames.erase(e.frames.begin() + i);
}

// ---- rows with logic of their own

void row2_priorities(PatternData& d, const S&) { set_priorities(d, 201, 2, 5, 10); }

// Only the first hurtbox changes, with its y1 raised by one; frames without hurtboxes keep their
// data.
void row4_hurtbox(Frame& f, const S&) {
    if (!f.hurtbox.empty()) f.hurtbox[0].y1 += 1;
}

// Both sequences must exist; 305 then takes 302's second priority and keeps its own first one.
void row9_bullet_cancel(PatternData& d, const S&) {
    SequenceEntry* da = d.find_sequence(305, 0);
    const SequenceEntry* bullet = d.find_sequence(302, 0);
    if (da && bullet) da->priority_b = bullet->priority_b;
}

// Heights are fixed and symmetric about zero, and boxes past the second keep their values. When
// row 25 also runs, it doubles these to -160..160 and -220..220.
void row12_height(Frame& f, const S&) {
    if (f.attackbox.size() > 0) {
        f.attackbox[0].box.y1 = -80;
        f.attackbox[0].box.y2 = 80;
    }
    if (f.attackbox.size() > 1) {
        f.attackbox[1].box.y1 = -110;
        f.attackbox[1].box.y2 = 110;
    }
}

void row16_j2a_startup(PatternData& d, const S&) {
    SequenceEntry* e = d.find_sequence(308, 0);
    // Needs at least eight frames. Frame 8 goes before frame 7 so both indices name the original
    // frames; removing 7 first would shift old frame 8 into slot 7 and drop old frame 9 instead.
    if (!e || e->frames.size() <= 7) return;
    if (e->frames.size() > 8) remove_frame(*e, 8);
    remove_frame(*e, 7);
    // Frames 5 and 6 sit below the removals, so their indices still hold. Row 18's ranges on
    // sequence 308 index this shortened list.
    for (uint32_t i : {5u, 6u})
        if (i < e->frames.size()) e->frames[i].duration = 3;
}

void row17_j2a_alt(PatternData& d, const S&) {
    // The attackboxes are cleared before the copy below. When row 18 runs, it then finds these
    // frames empty and skips its box shift.
    each_frame(d, {{308, 1, 0, 3}}, [](Frame& f) { f.attackbox.clear(); });
    const Frame* source = d.find_frame(308, 1, 0);
    // When this frame is missing the target keeps its fields, but the clearing above has already
    // happened.
    if (!source) return;
    // The frame is copied by value, so the edits below never read through a pointer into data
    // being changed.
    const Frame from = *source;
    each_frame(d, {{849, 18, 0, 1}}, [&](Frame& f) {
        f.hit_ani_air = from.hit_ani_air;
        f.hit_ani_ground = from.hit_ani_ground;
        f.launch_vector_x = from.launch_vector_x;
        f.launch_vector_y = from.launch_vector_y;
        f.limit = from.limit;
    });
}

void row18_j2a_momentum(PatternData& d, const S&) {
    each_frame(d, {{308, 0, 7, 8}, {308, 1, 0, 3}}, [](Frame& f) {
        // Removes at most one hurtbox per frame and never takes a frame below two.
        if (f.hurtbox.size() > 2) f.hurtbox.pop_back();
    });
    each_frame(d, {{308, 1, 0, 3}}, [](Frame& f) {
        if (f.attackbox.empty()) return;
        // Only the box's first corner moves, by -60 on each axis; x2 and y2 stay.
        f.attackbox[0].box.x1 -= 60;
        f.attackbox[0].box.y1 -= 60;
    });
}

void row19_dial_a_charge(PatternData& d, const S&) {
    SequenceEntry* e = d.find_sequence(322, 1);
    if (!e) return;
    // Removes index 7 up to four times, taking what were frames 7 to 10. A nine-frame sequence
    // loses only two, since the loop stops once seven remain.
    for (int k = 0; k < 4; ++k)
        if (e->frames.size() > 7) remove_frame(*e, 7);
}

void row20_dial_a_alt(PatternData& d, const S&) {
    SequenceEntry* source = d.find_sequence(301, 0);
    if (!source) return;
    // Each target that exists is rebuilt from 301; a missing target is skipped without affecting
    // the other.
    for (int32_t target : {300, 320})
        if (SequenceEntry* t = d.find_sequence(target, 0)) rebuild_dial_frames(*source, *t);
}

void row21_alt_3c(PatternData& d, const S& s) {
    // The settings narrow to 16 bits by conversion, so 65536 becomes 0 and -1 becomes 65535.
    set_priorities(d, 418, 0, static_cast<uint16_t>(s.vorna_alt_3c_cprior_in), static_cast<uint16_t>(s.vorna_alt_3c_cprior_out));
    // The mapping is added even when sequence 418 is missing and the priorities were skipped.
    d.add_mapping(428, 418);
}

void row23_faster_jb(PatternData& d, const S&) {
    // Sequences 404 and 405 get identical edits: the first range takes duration 2, the second
    // duration 3.
    each_frame(d, {{404, 0, 0, 1}, {405, 0, 0, 1}}, [](Frame& f) { f.duration = 2; });
    each_frame(d, {{404, 0, 2, 3}, {405, 0, 2, 3}}, [](Frame& f) { f.duration = 3; });
}

// Simulator mode, its four steps in order.
void row25_simulator(PatternData& d, const S&) {
    // Four of the eight sequences get the pair reversed, so 412 gets a=39 and b=40 while 410 gets
    // a=40 and b=39.
    for (int32_t seq : {410, 411, 412, 414, 415, 416, 417, 419}) {
        const bool swapped = seq == 412 || seq == 414 || seq == 415 || seq == 417;
        set_priorities(d, seq, 0, swapped ? 39 : 40, swapped ? 40 : 39);
    }
    each_frame(d, {{806, 0, 0, 1}}, [](Frame& f) { f.proration = 1000; });
    each_frame(d, {{849, 16, 1, 1}}, [](Frame& f) {
        // Only the first two attackboxes scale, with each product formed in 64 bits before store.
        for (size_t k = 0; k < 2 && k < f.attackbox.size(); ++k) {
            Box& b = f.attackbox[k].box;
            // For example, after row 12, y1=-80 and y2=80 become -160 and 160, and an x2 of -45
            // gives -225/2 = -112.
            store(b.y1, static_cast<int64_t>(b.y1) * 2);
            store(b.x2, static_cast<int64_t>(b.x2) * 5 / 2);  // signed, toward zero
            store(b.y2, static_cast<int64_t>(b.y2) * 2);
        }
        // The OR keeps whatever attack flags the frame already had.
        f.aflags |= kUnblockable;
    });
    // Ten times the damage, held at the largest the field can show rather than wrapping.
    each_frame(d, {{853, 2, 0, 24}}, [](Frame& f) {
        // The int16 damage is promoted, so ten times it fits in 32 bits (at most 327670). For
        // example, 4000 becomes 40000, which the clamp then caps at 32767.
        const int32_t ten = f.damage * 10;
        f.damage = static_cast<int16_t>(std::clamp<int32_t>(ten, INT16_MIN, INT16_MAX));
    });
}

void row27_inv_hidden(Frame& f, const S&) { f.hurtbox.clear(); }

void row28_motion_cancel_frame(PatternData& d, const S& s) {
    const int32_t v = s.vorna_volatile_doll_motion_cancel_frame;
    // Only settings 0 to 4 act; any other value, negatives included, leaves every frame unchanged.
    if (v < 0 || v >= 5) return;
    // Sequences 520 to 523, at subs 2 and 6, get motion cancel from frame v up to 4. Row 29 runs
    // later and clears the cancel flags on 520 sub 2, so with both enabled that part is undone.
    for (int32_t seq = 520; seq <= 523; ++seq)
        for (uint32_t sub : {2u, 6u})
            each_frame(d, {{seq, sub, static_cast<uint32_t>(v), 4}}, [](Frame& f) { f.fflags |= kMotionCancel; });
}

// v != 0 and v <= 12 (signed): frames v-12, those below 0 not existing.
bool onset_applies(int32_t v) { return v != 0 && v <= 12; }
// The max keeps a negative setting from wrapping into a huge unsigned start. A setting of -5
// starts at frame 0 and covers the whole range, while 0 and 13 are already rejected by
// onset_applies.
Frames onset_frames(int32_t v) { return {568, 0, static_cast<uint32_t>(std::max(v, 0)), 12}; }

void row35_attack_cancel_onset(PatternData& d, const S& s) {
    const int32_t v = s.vorna_sp_dolls_attack_cancel_onset;
    // Rows 35 and 36 read separate settings but share one range rule, and each ORs its flag in.
    if (onset_applies(v)) each_frame(d, {onset_frames(v)}, [](Frame& f) { f.fflags |= kAttackCancel; });
}

void row36_motion_cancel_onset(PatternData& d, const S& s) {
    const int32_t v = s.vorna_sp_dolls_motion_cancel_onset;
    if (onset_applies(v)) each_frame(d, {onset_frames(v)}, [](Frame& f) { f.fflags |= kMotionCancel; });
}

void row41_trip_wire(PatternData& d, const S& s) {
    const int32_t v = s.vorna_trip_wire_reduce_startup;
    // The steps stack. A setting of 1 sets frame 2 of both sequences to 36; 2 does that and also
    // sets frames 5–6 of 659 to 2; 0 or below changes nothing.
    if (v >= 1) each_frame(d, {{609, 0, 2, 2}, {659, 0, 2, 2}}, [](Frame& f) { f.duration = 36; });
    if (v >= 2) each_frame(d, {{659, 0, 5, 6}}, [](Frame& f) { f.duration = 2; });
}

void row46_dolls_war_startup(PatternData& d, const S&) {
    // Both durations are fixed; the setting only switches the row on.
    each_frame(d, {{604, 0, 1, 1}}, [](Frame& f) { f.duration = 4; });
    each_frame(d, {{604, 0, 2, 2}}, [](Frame& f) { f.duration = 26; });
}

const std::vector<Row>& vorna_rows() {
    // Built once, on first use. Each entry holds its row number, the test on the settings, the
    // frame ranges with a per-frame edit (nullptr when none) and an optional whole-data edit. Rows
    // 29 and 40 appear as two entries each, kept in list order.
    static const std::vector<Row> rows = {
        {1, is_set<&S::vorna_backdash_motion_cancelable>, {{201, 2, 0, 1}}, set_fflags<kMotionCancel>},
        {2, is_set<&S::vorna_backdash_attack_cancelable>, {{201, 2, 0, 1}}, set_fflags<kAttackCancel>, row2_priorities},
        {3, always, {{849, 2, 1, 6}}, [](Frame& f, const S& s) {
             // The block gain is the hit gain halved with floor_half, so 7 yields 3 on block.
             store(f.untech, s.vorna_fa_untech);
             store(f.launch_vector_y, s.vorna_fa_hit_vector_y);
             store(f.card_gain_hit, s.vorna_fa_card_gain);
             store(f.card_gain_block, floor_half(s.vorna_fa_card_gain));
         }},
        {4, is_set<&S::vorna_crouch_adjust_hurtbox>, {{1, 0, 1, 3}, {3, 0, 0, 3}, {2, 0, 0, 0}}, row4_hurtbox},
        {5, is_set<&S::vorna_6a_charge_air_unblockable>, {{849, 26, 1, 1}}, clear_aflags<kUnblockableAir>},
        {6, non_zero<&S::vorna_6a_series_blockstop>, {{849, 8, 1, 1}, {849, 16, 1, 1}},
         [](Frame& f, const S& s) { store(f.blockstop_enemy, s.vorna_6a_series_blockstop); }},
        {7, is_set<&S::vorna_3a_air_unblockable>, {{849, 12, 0, 1}}, clear_aflags<kUnblockableAir>},
        {8, is_set<&S::vorna_da_graze>, {{305, 0, 1, 2}}, set_fflags<kGraze>},
        {9, is_set<&S::vorna_da_bullet_cancelable>, {}, nullptr, row9_bullet_cancel},
        {10, always, {{849, 20, 1, 6}}, [](Frame& f, const S& s) {
             store(f.untech, s.vorna_db_untech);
             store(f.launch_vector_y, s.vorna_db_hit_vector_y);
         }},
        {11, is_set<&S::vorna_db_graze>, {{408, 0, 1, 3}}, set_fflags<kGraze>},
        {12, is_set<&S::vorna_j6a_qel_height>, {{849, 16, 1, 1}}, row12_height},
        {13, is_set<&S::vorna_j6a_reduce_startup>, {{307, 0, 0, 1}}, set_duration<2>},
        {14, always, {{849, 16, 1, 1}}, [](Frame& f, const S& s) {
             // This frame is also edited by rows 6, 12, 15 and 25. Its damage comes from the
             // settings alone, since row 25 multiplies damage only on sequence 853.
             store(f.untech, s.vorna_j6a_untech);
             store(f.damage, s.vorna_j6a_damage);
         }},
        {15, is_set<&S::vorna_j6a_disable_wall_bounce>, {{849, 16, 1, 1}}, [](Frame& f, const S&) {
             // Air and ground take the same value, and nothing is read from the settings.
             f.hit_ani_air = 77;
             f.hit_ani_ground = 77;
         }},
        {16, is_set<&S::vorna_j2a_reduce_startup>, {}, nullptr, row16_j2a_startup},
        {17, is_set<&S::vorna_j2a_alt_method>, {}, nullptr, row17_j2a_alt},
        {18, is_set<&S::vorna_j2a_retain_momentum>, {}, nullptr, row18_j2a_momentum},
        {19, is_set<&S::vorna_dial_a_charge_reduce_startup>, {}, nullptr, row19_dial_a_charge},
        {20, [](const S& s) { return s.vorna_dial_a_enable_alt_5a || s.vorna_dial_a_enable_alt_4a; }, {}, nullptr,
         row20_dial_a_alt},
        {21, is_set<&S::vorna_alt_3c_enable>, {}, nullptr, row21_alt_3c},
        {22, is_set<&S::vorna_b_series_enable_fast_5b>, {{400, 0, 3, 3}}, set_duration<2>},
        {23, is_set<&S::vorna_b_series_faster_jb_j6b>, {}, nullptr, row23_faster_jb},
        {24, always,
         {{800, 0, 0, 0}, {800, 1, 0, 0}, {800, 2, 0, 0}, {800, 3, 0, 0}, {800, 4, 0, 0}, {800, 5, 0, 0}, {800, 6, 0, 0},
          {804, 0, 0, 0}, {804, 1, 0, 0}, {804, 2, 0, 0}, {804, 3, 0, 0}, {804, 4, 0, 0}, {804, 5, 0, 0}, {804, 6, 0, 0}},
         [](Frame& f, const S& s) {
             // Runs whatever the settings are, on sequences 800 and 804 at subs 0 to 6.
             store(f.proration, s.vorna_b_series_proration);
             store(f.damage, s.vorna_b_series_damage);
         }},
        {25, is_set<&S::vorna_simulator_mode>, {}, nullptr, row25_simulator},
        {26, is_set<&S::vorna_doll_ambush_remove_limit>, {{812, 8, 0, 1}, {812, 12, 0, 1}}, [](Frame& f, const S&) {
             // Fixed values replace the frame's own; the setting only switches the row on.
             f.damage = 250;
             f.proration = 1000;
             f.limit = 0;
         }},
        {27, is_set<&S::vorna_doll_ambush_inv_hidden>, {{812, 2, 0, 0}}, row27_inv_hidden},
        {28, always, {}, nullptr, row28_motion_cancel_frame},
        {29, is_set<&S::vorna_volatile_doll_b_invincible>, {{520, 0}, {520, 1}}, set_fflags<kInvincible>},
        {29, is_set<&S::vorna_volatile_doll_b_invincible>, {{520, 2}, {520, 3}}, clear_fflags<kMotionCancel | kAttackCancel>},
        {30, is_set<&S::vorna_volatile_doll_sticky_unblockable>, {{815, 0, 0, 1}}, set_aflags<kUnblockable>},
        {31, is_set<&S::vorna_doll_arrangement_guard_cancel>, {{540, 2, 0, 1}, {541, 2, 0, 1}, {542, 2, 0, 1}, {543, 2, 0, 1}},
         set_fflags<kGuardCancel>},
        {32, is_set<&S::vorna_1000_spear_dolls_reduce_b_recovery>, {{545, 3, 0, 3}}, set_duration<4>},
        {33, is_set<&S::vorna_1000_spear_dolls_reduce_c_recovery>, {{546, 2, 0, 5}}, set_duration<4>},
        {34, is_set<&S::vorna_doll_archers_faster_motion_cancel>, {{550, 1, 1, 3}, {551, 2, 0, 2}}, set_fflags<kMotionCancel>},
        {35, always, {}, nullptr, row35_attack_cancel_onset},
        {36, always, {}, nullptr, row36_motion_cancel_onset},
        {37, always, {{850, 2, 0, 0}}, [](Frame& f, const S& s) { store(f.damage, s.vorna_artful_sacrifice_damage); }},
        {38, is_set<&S::vorna_tillup_doll_motion_cancelable>, {{602, 3, 0, 3}, {652, 3, 0, 3}}, set_fflags<kMotionCancel>},
        {39, always, {{852, 6, 0, 14}}, [](Frame& f, const S& s) {
             store(f.sp_damage, s.vorna_tillup_doll_sp_damage);
             store(f.untech, s.vorna_tillup_doll_untech);
         }},
        {40, always, {{851, 0, 0, 3}}, [](Frame& f, const S& s) { store(f.sp_damage, s.vorna_little_legion_sp_damage_1); }},
        {40, always, {{851, 1, 0, 3}}, [](Frame& f, const S& s) { store(f.sp_damage, s.vorna_little_legion_sp_damage_2); }},
        {41, always, {}, nullptr, row41_trip_wire},
        {42, is_set<&S::vorna_seeker_dolls_super_armor>, {{606, 1, 0, 1}}, set_fflags<kSuperArmor>},
        {43, always, {{857, 2, 0, 1}}, [](Frame& f, const S& s) { store(f.sp_damage, s.vorna_fremmet_doll_sp_damage); }},
        {44, non_zero<&S::vorna_cutie_phalanx_damage>, {{860, 1, 0, 1}}, [](Frame& f, const S& s) {
             // The gate tests only the damage setting, so with damage 0 the proration setting is
             // ignored too.
             store(f.damage, s.vorna_cutie_phalanx_damage);
             store(f.proration, s.vorna_cutie_phalanx_proration);
         }},
        {45, non_zero<&S::vorna_dolls_war_damage>, {{854, 1, 0, 3}}, [](Frame& f, const S& s) {
             // This row is likewise gated on damage: limit and proration stay unchanged while the
             // damage setting is zero.
             store(f.damage, s.vorna_dolls_war_damage);
             store(f.proration, s.vorna_dolls_war_proration);
             store(f.limit, s.vorna_dolls_war_limit);
         }},
        {46, non_zero<&S::vorna_dolls_war_reduce_startup>, {}, nullptr, row46_dolls_war_startup},
        {47, is_set<&S::vorna_dolls_war_extended_recovery>, {{604, 0, 10, 10}}, set_duration<60>},
        {48, always, {{855, 6, 0, 14}}, [](Frame& f, const S& s) {
             store(f.sp_damage, s.vorna_bennel_doll_sp_damage);
             store(f.untech, s.vorna_bennel_doll_untech);
         }},
        {49, always, {{861, 2, 0, 0}}, [](Frame& f, const S& s) {
             store(f.damage, s.vorna_lemmings_parade_damage);
             store(f.proration, s.vorna_lemmings_parade_proration);
         }},
        {50, is_set<&S::vorna_hangeki_forward_launch>, {{696, 0, 11, 11}}, [](Frame& f, const S&) {
             // Every value here is fixed; nothing is read from the settings.
             f.hit_ani_air = 74;
             f.hit_ani_ground = 74;
             f.combo_correction = 2;
             f.launch_vector_x = 2450;
             f.launch_vector_y = 1250;
         }},
    };
    // Every call returns the same vector.
    return rows;
}

}  // namespace

bool apply_vorna_pattern_options(PatternData& data) {
    // Runs the rows against the global settings. The result is always true, whatever the rows
    // changed.
    run_rows(data, balance_settings, vorna_rows());
    return true;
}

}  // namespace nextvesk
