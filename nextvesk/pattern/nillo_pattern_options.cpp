// nillo's pattern-data option edits, one row per option in the order they run.
#include "nextvesk/pattern/pattern_edit_rows.h"
#include "nextvesk/pattern/pattern_option_edits.h"

namespace nextvesk {

namespace {

using namespace pattern_edits;
using S = BalanceSettings;

// Simulator mode, its four steps in order.
void row5_simulator(PatternData& d, const S&) {
    // Makes the frames unblockable, draws them at scale 250 and enlarges every attack box.
    each_frame(d, {{989, 8, 0, 14}}, [](Frame& f) {
        f.aflags |= kUnblockable;
        f.scale_x = 250;
        f.scale_y = 250;
        for (AttackBox& a : f.attackbox) {
            Box& b = a.box;
            // The factor is chosen from y2, which stays unchanged: y2 = -10 and x2 = 40 give x2 =
            // 120; with y2 = 5, 80.
            const int64_t factor = b.y2 < 0 ? 3 : 2;
            store(b.x2, b.x2 * factor);
            store(b.x1, b.x1 * factor);
            // Widened before the multiply so that times 3 cannot overflow; y1 = -5 gives -7.
            store(b.y1, static_cast<int64_t>(b.y1) * 3 / 2);  // signed, toward zero
        }
    });
    each_frame(d, {{306, 0, 4, 10}, {321, 1, 4, 10}}, [](Frame& f) { f.hitstop_enemy = 10; });
    each_frame(d, {{404, 0, 3, 3}}, [](Frame& f) { f.duration = 3; });
    each_frame(d, {{404, 0, 6, 6}}, [](Frame& f) { f.duration = 5; });
    each_frame(d, {{800, 0, 0, 0}}, [](Frame& f) { f.hitstop_enemy = 15; });
}

const std::vector<Row>& nillo_rows() {
    // Built once on first call; row 5 has no frame targets and no frame edit, only a whole-data
    // function.
    static const std::vector<Row> rows = {
        {1, is_set<&S::nillo_stone_frog_god_cancelable_recovery>, {{550, 2}, {550, 3}, {550, 4}}, set_fflags<kAttackCancel>},
        {2, is_set<&S::nillo_stone_frog_god_motion_cancelable>, {{550, 3, 0, 0}}, set_fflags<kMotionCancel>},
        {3, is_set<&S::nillo_horrid_river_jade_grab_on_startup>, {{605, 0, 6, 6}}, set_aflags<kGrab>},
        {4, always, {{606, 0, 3, 3}}, [](Frame& f, const S& s) {
             // Row 4 runs always, so this duration is always overwritten: 1 with the delay
             // setting, 0 without.
             f.duration = s.nillo_snake_hears_and_eats_frog_ground_startup_delay ? 1 : 0;
         }},
        {5, is_set<&S::nillo_simulator_mode>, {}, nullptr, row5_simulator},
    };
    return rows;
}

}  // namespace

// Reads the global balance_settings as they are when called.
void apply_nillo_pattern_options(PatternData& data) { run_rows(data, balance_settings, nillo_rows()); }

}  // namespace nextvesk
