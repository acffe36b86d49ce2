// Vorna's C series, player side and the table: which rows each gate writes, the immediates the
// options are clamped into, the cells the installer fills, and every player-side stub and handler
// (and the stub shapes around the doll's bodies) run from its host site with the stack 4, 8 and
// 12 bytes off 16.
#include <algorithm>
#include <cmath>

#include "balance_byte_map.h"
#include "balance_test_support.h"
#include "host/balance_sites.h"
#include "host/characters/vorna.h"
#include "nextvesk/balance/characters/vorna/c_series_doll_bodies.h"
#include "nextvesk/balance/characters/vorna/c_series_hooks.h"
#include "nextvesk/balance/characters/vorna/vorna_shared.h"
#include "nextvesk/balance/dispatch_tables.h"
#include "set_gates.h"
#include "sim/host/fake_host.h"
#include "sim/host/host_character_routines.h"
#include "vorna_test_support.h"

namespace {

using namespace balance_test;
using nextvesk::balance_settings;
using S = nextvesk::BalanceSettings;
namespace nb = nextvesk::balance;
namespace off = host::offsets;
namespace vo = host::offsets::vorna;
namespace own = host::offsets::vorna::c_series;
namespace ds = host::dispatch_sites;
namespace fl = hook::flags;

// Only the low byte of `v` is written, so a value above 255 or below 0 gets cut down here. The
// computed immediates therefore depend on the installer having clamped them first, which
// ComputedImmediatesAreClampedAtInstall checks.
Expect imm8(uint32_t site, uint32_t v) { return fixed(site, {static_cast<uint8_t>(v)}); }
template <class T>
Expect points_to(uint32_t site, const T& cell) {
    // The site must hold the address of `cell` itself, so `cell` has to be the live object the
    // installer points at, never a copy of it.
    return pointer(site, &cell);
}

// The rows the C series writes for `s`, as its gates let them through.
std::vector<Expect> vorna_c_series_writes(const S& s) {
    // Any non-empty patch level turns on the whole series. With no level set, the series writes
    // nothing, gated or ungated.
    if (s.vorna_patch_level.empty()) return {};
    std::vector<Expect> w;
    // add_group keeps the rows only when the gate is true, so a closed gate adds nothing and the
    // list matches what install_balance_patches leaves.
    auto add = [&](bool gate, std::vector<Expect> rows) { add_group(w, gate, std::move(rows)); };
    // These first rows are ungated. The two angle rows take field addresses from the global
    // balance_settings rather than from `s`, because the host operand is pointed at the live
    // settings whichever `s` is passed.
    add(true, {fixed(0x529025, le16(nb::vorna_c_doll_hp_immediate(s))), fixed(0x5293D9, le32(s.vorna_c_series_firing_interval)),
               imm8(0x5293EE, nb::vorna_c_last_bullet_index(s)), imm8(0x52920E, s.vorna_c_series_firing_delay),
               imm8(0x5295ED, nb::vorna_c_firing_time(s)), points_to(0x5294FF, balance_settings.vorna_c_series_angle_between_bullets),
               points_to(0x5294E4, balance_settings.vorna_c_series_initial_angle), jump(0x529423)});
    // The colour gate is inverted. Value 2 keeps the host's 16 bytes at 0x5299B8, and every other
    // value nops them.
    add(s.vorna_c_series_bullet_colors != 2, {nop_run(0x5299B8, 16)});
    add(true, {jump(0x5299EA)});
    // A value of 0 leaves the host's byte at 0x5154D5 in place. Any other value is written as that
    // byte.
    add(s.vorna_c_series_patch_level_value != 0, {imm8(0x5154D5, s.vorna_c_series_patch_level_value)});
    // The launch distance, angle and value operands are redirected at every level. The host's
    // launch code reads these cells, and the launch handlers fill them in per sequence.
    for (uint32_t site : {0x514A2Cu, 0x514BCAu, 0x514E86u, 0x514D62u, 0x515073u, 0x515297u, 0x515466u})
        w.push_back(points_to(site, nb::vorna_c_launch_distance));
    for (uint32_t site : {0x514A16u, 0x514E70u, 0x514D4Cu, 0x51505Du, 0x515450u}) w.push_back(points_to(site, nb::vorna_c_launch_angle));
    for (uint32_t site : {0x514BEFu, 0x514EACu, 0x514D88u, 0x514A52u, 0x5152BCu, 0x51548Cu})
        w.push_back(points_to(site, nb::vorna_c_launch_value));
    // Four ungated jumps: 0x526CD5 is the ground C choice site, and 0x526F32, 0x526E78 and
    // 0x526DB9 are the air choice sites.
    add(true, {jump(0x526F32), jump(0x526E78), jump(0x526CD5), jump(0x526DB9)});
    // 420 does not fit a signed byte, so it is written as a full dword. The push test runs this
    // site for 5 bytes rather than 2.
    add(s.vorna_c_series_alt_5c, {fixed(0x526E18, le32(420))});
    // The spawn-frame byte at 0x514D47 is ungated even though its option carries the alternative
    // 5C's name.
    add(true, {jump(0x529222), jump(0x5150AE), jump(0x514D90), imm8(0x514D47, s.vorna_c_series_alt_5c_spawn_frame), jump(0x529162)});
    // Four sites take the spirit delay and three take the card gain. imm8 cuts both options to one
    // byte.
    for (uint32_t site : {0x514A9Bu, 0x514C37u, 0x5150E6u, 0x515312u}) w.push_back(imm8(site, s.vorna_spirit_sp_delay_c));
    for (uint32_t site : {0x514AA9u, 0x514C4Fu, 0x514372u}) w.push_back(imm8(site, s.vorna_c_series_card_gain));
    // The six off-screen cells go in together: two bounds, plus far-left and far-right values read
    // once as f32 and once as f64.
    add(s.vorna_c_series_fire_when_off_screen,
        {points_to(0x5293F7, nb::vorna_c_offscreen_min), points_to(0x52940E, nb::vorna_c_offscreen_max),
         points_to(0x529A3E, nb::vorna_c_f32_far_left), points_to(0x5299F9, nb::vorna_c_f32_far_right),
         points_to(0x529A16, nb::vorna_c_f64_far_left), points_to(0x529A2D, nb::vorna_c_f64_far_right)});
    add(s.vorna_c_series_early_turn, {jump(0x52920F)});
    // Either retain option opens the one jump at 0x5297A1, which is why the two retain groups
    // below share that site.
    add(s.vorna_c_series_retain_on_win || s.vorna_c_series_retain_on_lose, {jump(0x5297A1)});
    add(s.vorna_c_series_explode_on_contact, {jump(0x52901E)});
    // Three nop runs of 6, 6 and 34 bytes. The gate group lists only their start sites.
    add(s.vorna_c_series_retain_momentum, {nop_run(0x523986, 6), nop_run(0x52398E, 6), nop_run(0x52399A, 34)});
    add(s.vorna_c_series_land_cancel_delay, {nop_run(0x514FEC, 5), nop_run(0x51521C, 5), nop_run(0x5153EB, 5)});
    // Both turn jumps share one gate. TurnJumpsTurnTheDollAndLoadItsTarget runs each of them.
    add(s.vorna_c_series_auto_turn, {jump(0x529436), jump(0x52929B)});
    add(s.vorna_c_series_wall_bounce, {jump(0x52907C)});
    return w;
}
// The constant exists only to run the registration during static initialisation, under the series'
// name.
const bool vorna_c_series_registered = register_set_writes("vorna C series", vorna_c_series_writes);

// The series' handler-table entries for `s`.
struct Entry {
    // expect_entries compares the table by address, so this must point at the installed table
    // itself.
    nb::SequenceHandlerTable* table;
    uint32_t index;
    nb::SequenceHandlerFn handler;
};
std::vector<Entry> entries_for(const S& s) {
    // Once the series is on, every entry in this list is ungated. player_handlers_b maps 420 and
    // 421 to the ground end handler and 417, 423 and 424 to the air one. Index 421 of
    // player_handlers_a gets the alternative 2C routine instead of a launch handler.
    std::vector<Entry> e = {
        {&nb::object_handlers_a, 806, nb::vorna_c_bullet_damage_handler},
        {&nb::object_handlers_b, 805, nb::vorna_remember_owner_sequence},
        {&nb::object_handlers_b, 870, nb::noop_handler},
        {&nb::object_handlers_b, 874, nb::noop_handler},
        {&nb::object_handlers_b, 876, nb::noop_handler},
        {&nb::object_handlers_a, 870, nb::vorna_c_object_870},
        {&nb::object_handlers_a, 874, nb::vorna_c_object_874},
        {&nb::object_handlers_a, 876, nb::vorna_c_object_876},
        {&nb::player_handlers_a, 410, nb::vorna_c_launch_410},
        {&nb::player_handlers_a, 411, nb::vorna_c_launch_411},
        {&nb::player_handlers_a, 412, nb::vorna_c_launch_412},
        {&nb::player_handlers_a, 414, nb::vorna_c_launch_414},
        {&nb::player_handlers_a, 415, nb::vorna_c_launch_415},
        {&nb::player_handlers_a, 416, nb::vorna_c_launch_416},
        {&nb::player_handlers_a, 417, nb::vorna_c_launch_417},
        {&nb::player_handlers_a, 419, nb::vorna_c_launch_419},
        {&nb::player_handlers_a, 420, nb::vorna_c_launch_420},
        {&nb::player_handlers_a, 423, nb::vorna_c_launch_423},
        {&nb::player_handlers_a, 424, nb::vorna_c_launch_424},
        {&nb::player_handlers_a, 421, nb::vorna_c_alt_2c_routine},
        {&nb::player_handlers_b, 420, nb::vorna_c_end_ground},
        {&nb::player_handlers_b, 421, nb::vorna_c_end_ground},
        {&nb::player_handlers_b, 417, nb::vorna_c_end_air},
        {&nb::player_handlers_b, 423, nb::vorna_c_end_air},
        {&nb::player_handlers_b, 424, nb::vorna_c_end_air},
    };
    // The alternative 3C adds its start and end handlers at 428 in both player tables. With the
    // option closed, those cells must stay empty.
    if (s.vorna_alt_3c_enable) {
        e.push_back({&nb::player_handlers_a, 428, nb::vorna_alt_3c_handler});
        e.push_back({&nb::player_handlers_b, 428, nb::vorna_alt_3c_end_handler});
    }
    return e;
}

// The check walks a fixed list of 18 indices in all four tables, not just the wanted list. That
// way a missing handler and a stray one at any of these indices are both caught.
void expect_entries(const S& s) {
    const auto want = entries_for(s);
    for (auto* table : {&nb::player_handlers_a, &nb::player_handlers_b, &nb::object_handlers_a, &nb::object_handlers_b})
        for (uint32_t i : {410u, 411u, 412u, 414u, 415u, 416u, 417u, 419u, 420u, 421u, 423u, 424u, 428u, 805u, 806u, 870u, 874u, 876u}) {
            auto it = std::find_if(want.begin(), want.end(), [&](const Entry& e) { return e.table == table && e.index == i; });
            // Other groups' entries at these indices are not this series' to check.
            if (it == want.end() && (*table)[i].handler == nullptr) continue;
            ASSERT_NE(it, want.end()) << "unexpected entry " << i;
            // Handlers are compared as plain addresses. A wanted entry left null fails here.
            EXPECT_EQ(reinterpret_cast<const void*>((*table)[i].handler), reinterpret_cast<const void*>(it->handler)) << i;
            // Every entry the series installs carries flag 0.
            EXPECT_EQ((*table)[i].flag, 0);
        }
}

// Every gate of the series closed or open, with values that differ from the host's bytes.
void c_series_options(S& s, bool open) {
    // Any non-empty level enables the series.
    s.vorna_patch_level = "i";
    // 0 is this gate's closed value, so the open run uses 7.
    // HostInstructionsTakeTheInstalledValues reads 7 back from the host's push.
    s.vorna_c_series_patch_level_value = open ? 7 : 0;
    s.vorna_c_series_alt_5c = open;
    // Because the colour gate is inverted, closed is 2, which keeps the host's code, and open is
    // 0.
    s.vorna_c_series_bullet_colors = open ? 0 : 2;
    s.vorna_c_series_fire_when_off_screen = open;
    s.vorna_c_series_early_turn = open;
    s.vorna_c_series_retain_on_win = open;
    s.vorna_c_series_retain_on_lose = open;
    s.vorna_c_series_explode_on_contact = open;
    s.vorna_c_series_retain_momentum = open;
    s.vorna_c_series_land_cancel_delay = open;
    s.vorna_c_series_auto_turn = open;
    s.vorna_c_series_wall_bounce = open;
    s.vorna_alt_3c_enable = open;
    // The numeric options are the same in both runs, so only the gates differ. Six bullets give
    // last index 5, the value the bullet compare is checked against later.
    s.vorna_c_series_number_of_bullets = 6;
    s.vorna_c_series_firing_interval = 5;
    s.vorna_c_series_firing_delay = 45;
    s.vorna_c_series_doll_hp_base = 500;
    s.vorna_c_series_alt_5c_spawn_frame = 4;
    s.vorna_spirit_sp_delay_c = 50;
    s.vorna_c_series_card_gain = 40;
}

// This list must equal the sites vorna_c_series_writes adds with gate true or outside any gate.
// The byte-map test compares the sorted lists, so a row added to one list must be added to the
// other.
const std::vector<uint32_t> kUngated = {0x529025, 0x5293D9, 0x5293EE, 0x52920E, 0x5295ED, 0x5294FF, 0x5294E4, 0x529423,
                                        0x5299EA, 0x514A2C, 0x514BCA, 0x514E86, 0x514D62, 0x515073, 0x515297, 0x515466,
                                        0x514A16, 0x514E70, 0x514D4C, 0x51505D, 0x515450, 0x514BEF, 0x514EAC, 0x514D88,
                                        0x514A52, 0x5152BC, 0x51548C, 0x526F32, 0x526E78, 0x526CD5, 0x526DB9, 0x529222,
                                        0x5150AE, 0x514D90, 0x514D47, 0x529162, 0x514A9B, 0x514C37, 0x5150E6, 0x515312,
                                        0x514AA9, 0x514C4F, 0x514372};

// Ties the option setter, the row builder and the ungated sites together with one group per gate.
// Each group names the option it opens and the sites only that option adds. The colour group opens
// with 4, any value but 2. The two retain groups both list 0x5297A1. The alternative 3C group
// lists no sites, because its effect is only in the handler tables.
const SetGates kVornaCSeries = {
    c_series_options,
    vorna_c_series_writes,
    kUngated,
    {
        {"patch level value", [](S& s) { s.vorna_c_series_patch_level_value = 3; }, {0x5154D5}},
        {"alt 5C", [](S& s) { s.vorna_c_series_alt_5c = true; }, {0x526E18}},
        {"own colours", [](S& s) { s.vorna_c_series_bullet_colors = 4; }, {0x5299B8}},
        {"off screen", [](S& s) { s.vorna_c_series_fire_when_off_screen = true; },
         {0x5293F7, 0x52940E, 0x529A3E, 0x5299F9, 0x529A16, 0x529A2D}},
        {"early turn", [](S& s) { s.vorna_c_series_early_turn = true; }, {0x52920F}},
        {"retain on win", [](S& s) { s.vorna_c_series_retain_on_win = true; }, {0x5297A1}},
        {"retain on lose", [](S& s) { s.vorna_c_series_retain_on_lose = true; }, {0x5297A1}},
        {"explode on contact", [](S& s) { s.vorna_c_series_explode_on_contact = true; }, {0x52901E}},
        {"retain momentum", [](S& s) { s.vorna_c_series_retain_momentum = true; }, {0x523986, 0x52398E, 0x52399A}},
        {"land cancel delay", [](S& s) { s.vorna_c_series_land_cancel_delay = true; }, {0x514FEC, 0x51521C, 0x5153EB}},
        {"auto turn", [](S& s) { s.vorna_c_series_auto_turn = true; }, {0x529436, 0x52929B}},
        {"wall bounce", [](S& s) { s.vorna_c_series_wall_bounce = true; }, {0x52907C}},
        {"alt 3C", [](S& s) { s.vorna_alt_3c_enable = true; }, {}},
    },
};

// With every gate closed only the ungated rows, with each gate alone exactly its rows besides them,
// and with every gate open all of them; the vorna block's shared writes beside them in each run.
TEST(VornaCSeriesByteMap, EachGateWritesItsOwnRows) {
    // Sorted to match the order sorted_sites returns. Each check then installs for real and
    // compares the vorna block's whole byte map, so the site list and the actual writes are
    // checked together.
    auto check = [](std::vector<uint32_t> want) {
        std::sort(want.begin(), want.end());
        EXPECT_EQ(sorted_sites(vorna_c_series_writes(balance_settings)), want);
        nextvesk::install_balance_patches();
        // A fault during install would leave rows unwritten, so the check requires the fault list
        // to be empty first.
        EXPECT_TRUE(nb::install_faults().empty());
        expect_byte_map(vorna_test::vorna_run_writes());
    };
    {
        SCOPED_TRACE("every gate closed");
        // Every gate closed: only the kUngated sites may appear.
        prepare_set(kVornaCSeries, false);
        check(kUngated);
    }
    {
        SCOPED_TRACE("every gate open");
        // The all-open run checks only the byte map. Its site list is the union of kUngated and
        // every group's sites, which the single-gate runs below already cover one by one.
        prepare_set(kVornaCSeries, true);
        nextvesk::install_balance_patches();
        expect_byte_map(vorna_test::vorna_run_writes());
    }
    for (const GateGroup& g : kVornaCSeries.groups) {
        SCOPED_TRACE(g.name);
        // Each group starts again from every gate closed. Its sites are then the only ones added
        // to kUngated, so a row that another option also opens would show up as a mismatch.
        prepare_set(kVornaCSeries, false);
        // open changes only its own option, on the global settings that install reads.
        g.open(balance_settings);
        std::vector<uint32_t> want = kUngated;
        want.insert(want.end(), g.sites.begin(), g.sites.end());
        check(want);
    }
    // Restores the shared settings and patch state for the tests that follow.
    reset_balance_world();
}

// The handler entries follow their gate too; the alternative 3C's two are its only gated ones.
TEST(VornaCSeriesByteMap, HandlerEntriesFollowTheirGates) {
    // Both states use the same options as the byte-map test, so the entries and the rows are
    // checked under identical settings.
    for (bool open : {false, true}) {
        prepare_set(kVornaCSeries, open);
        nextvesk::install_balance_patches();
        EXPECT_TRUE(nb::install_faults().empty());
        expect_entries(balance_settings);
        // player_handlers_a[428] is the one cell in these tables whose presence follows a gate.
        EXPECT_EQ(nb::player_handlers_a[428].handler != nullptr, open);
    }
    reset_balance_world();
}

// The immediates computed from options stay inside what the host's instructions hold: the bullet
// index and firing time are bytes the host sign-extends against a word and a dword, so the host's
// own compares must see the number written.
TEST(VornaCSeriesImmediates, ComputedImmediatesAreClampedAtInstall) {
    // For each case: the three option values, then the byte and word the installer must write for
    // them.
    struct Case {
        int32_t bullets, interval, hp_base;
        uint8_t last_index, firing_time;
        uint16_t hp;
    };
    // The expected values fit three rules. Last index = clamp(bullets − 1, 0, 127). Firing time =
    // clamp(max(bullets, 1) × interval + 8, 0, 127). The hp immediate = −hp_base, floored at
    // −32768. For example, 8 bullets at interval 3 give index 7 and time 8×3+8 = 32. An interval
    // of −5 gives 8×−5+8 = −32, which clamps to 0.
    const Case cases[] = {
        {8, 3, 600, 7, 32, static_cast<uint16_t>(-600)},
        {0, 3, 0, 0, 11, 0},            // no bullets fires one, not 255
        {-4, 3, 32768, 0, 11, 0x8000},  // the lowest the 16-bit compare holds
        {100, 3, 40000, 99, 127, 0x8000},  // 308 would wrap to 52; a base above 32768 would turn positive
        {300, 1, 1, 127, 127, 0xFFFF},     // 0xFF would be -1 to the host
        {40, 3, 1, 39, 127, 0xFFFF},       // 128 is the first time past a sign-extended byte
        {8, -5, 600, 7, 0, static_cast<uint16_t>(-600)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bullets << " x " << c.interval << ", hp " << c.hp_base);
        // With every gate closed, only ungated rows go in, and all three sites read here are
        // ungated.
        prepare_set(kVornaCSeries, false);
        balance_settings.vorna_c_series_number_of_bullets = c.bullets;
        balance_settings.vorna_c_series_firing_interval = c.interval;
        balance_settings.vorna_c_series_doll_hp_base = c.hp_base;
        nextvesk::install_balance_patches();
        EXPECT_EQ(hook::read_bytes(0x5293EE, 1)[0], c.last_index);
        EXPECT_EQ(hook::read_bytes(0x5295ED, 1)[0], c.firing_time);
        // The hp immediate is two bytes, little-endian.
        EXPECT_EQ(hook::read_bytes(0x529025, 2), le16(c.hp));
        // cmp word [bullets fired], imm8 and cmp dword [sequence tick], imm8 meet the counts written.
        HostObject doll;
        // The doll holds exactly the numbers expected. The host's compare sets the zero flag only
        // if it sign-extends the written byte to that same number.
        doll.set<uint16_t>(vo::bullets_fired, c.last_index);
        doll.set<uint32_t>(off::sequence_tick, c.firing_time);
        for (uint32_t start : {0x5293E7u, 0x5295E7u}) {
            // The word compare is one byte longer than the dword compare because of its
            // operand-size prefix. So the run ends 8 bytes past 0x5293E7 but 7 bytes past
            // 0x5295E7.
            auto r = run_from(start, start + (start == 0x5293E7u ? 8 : 7), {.esi = doll.address()});
            ASSERT_TRUE(r.reached) << std::hex << start << r.describe();
            // Zero flag set means the host saw equal values.
            EXPECT_NE(r.flags() & fl::zero, 0u) << std::hex << start;
        }
    }
    reset_balance_world();
}

// The host's own instructions take the installed immediates: the pushed spirit delay, card gain,
// C patch level and alternative 5C sequence, and the compares of the spawn frame and bullet count.
TEST(VornaCSeriesImmediates, HostInstructionsTakeTheInstalledValues) {
    prepare_set(kVornaCSeries, true);
    nextvesk::install_balance_patches();  // delay 50, card gain 40, level 7, 6 bullets, spawn frame 4
    // Each start is one byte before the written immediate, where the push opcode sits. A byte push
    // is 2 bytes long; 420 needs the 5-byte dword push.
    for (auto [start, pushed] : {std::pair{0x514A9Au, 50u}, {0x515311u, 50u}, {0x514C4Eu, 40u}, {0x5154D4u, 7u}, {0x526E17u, 420u}}) {
        auto r = run_from(start, start + (pushed == 420 ? 5 : 2), {});
        ASSERT_TRUE(r.reached) << std::hex << start << r.describe();
        // After the single push, the top stack word is the pushed value.
        EXPECT_EQ(r.stack_word(0), pushed) << std::hex << start;
    }
    HostObject doll;
    // Frame 4 meets spawn frame 4, and 5 bullets fired meets last index 5, which comes from the 6
    // bullets set in c_series_options.
    doll.set<uint16_t>(off::frame_index, 4);
    doll.set<uint16_t>(vo::bullets_fired, 5);
    for (uint32_t start : {0x514D40u, 0x5293E7u}) {
        auto r = run_from(start, start + 8, {.esi = doll.address()});
        ASSERT_TRUE(r.reached) << std::hex << start << r.describe();
        EXPECT_NE(r.flags() & fl::zero, 0u) << std::hex << start;  // frame 4 = 4, bullet 5 = the last index 5
    }
    reset_balance_world();
}

// The cells the installer fills, and what the host's own code then reads through them.
TEST(VornaCSeriesCells, InstallerFillsTheDistanceBoundsAndFunctionCells) {
    prepare_set(kVornaCSeries, true);
    S& s = balance_settings;
    // None of these distances is exact in binary, so each cell must hold the f32 rounding of the
    // option. The compares against 41.1f and the others check that.
    s.vorna_c_series_distance = 41.1;
    s.vorna_c_series_distance_4c = 36.3;
    s.vorna_c_series_distance_alt_5c = 23.7;
    // Summed in f64 the bound rounds up to 1320 + 2^-13; the margin rounded to f32 first would tie
    // at 1320 + 2^-14 and round down to 1320.
    s.vorna_c_series_offscreen_x_margin = 40.0 + 0x1p-14 + 0x1p-20;
    s.vorna_c_series_expiration_delay = 75;
    s.vorna_c_series_bullet_pattern = 5;  // "beam": the fixed spread
    s.vorna_c_series_bullet_colors = 3;
    nextvesk::install_balance_patches();
    EXPECT_EQ(nb::vorna_c_distance_f, 41.1f);
    EXPECT_EQ(nb::vorna_c_distance_4c_f, 36.3f);
    EXPECT_EQ(nb::vorna_c_distance_alt_5c_f, 23.7f);
    // After install, the launch distance cell starts out equal to the plain distance.
    EXPECT_EQ(nb::vorna_c_launch_distance, 41.1f);
    // The expiration delay is stored as the integer 75.
    EXPECT_EQ(nb::vorna_c_expiration_cell, 75);
    // Pattern 5 selects the fixed-spread function and colours 3 the palette function. Both are
    // checked by function address.
    EXPECT_EQ(nb::vorna_c_pattern_function, &nb::vorna_c_pattern_fixed);
    EXPECT_EQ(nb::vorna_c_colour_function, &nb::vorna_c_colour_palette);
    // The host's fld at each kind of operand reads the cells.
    const std::pair<uint32_t, double> reads[] = {{0x514A2C, 41.1f}, {0x5293F7, -(40.0 + 0x1p-14)},
                                                 {0x52940E, 1320.0 + 0x1p-13}, {0x5299F9, 2000.0}, {0x529A16, -1000.0}};
    for (auto [operand, value] : reads) {
        // An fld with an absolute memory operand is two opcode bytes followed by a four-byte
        // address. So each run starts 2 bytes before the operand and ends 4 bytes after it.
        auto r = run_from(operand - 2, operand + 4, {});
        ASSERT_TRUE(r.reached && r.st0) << std::hex << operand << r.describe();
        EXPECT_EQ(static_cast<double>(*r.st0), value) << std::hex << operand;
    }
    reset_balance_world();
}

// "vesk_110" colours: the host's own 16 bytes stay and no colour function is called.
TEST(VornaCSeriesCells, HostColoursKeepTheHostsCodeAndNoFunction) {
    prepare_set(kVornaCSeries, true);
    // 2 is the value that keeps the host's colour code.
    balance_settings.vorna_c_series_bullet_colors = 2;
    // Nulled first, so any function the installer set would show as non-null afterwards.
    nb::vorna_c_colour_function = nullptr;
    // The bytes are read before install so they can be compared with the bytes afterwards.
    const auto host_bytes = hook::read_bytes(0x5299B8, 16);
    nextvesk::install_balance_patches();
    EXPECT_EQ(hook::read_bytes(0x5299B8, 16), host_bytes);
    // Guards the compare above. If the host's bytes were already all nops, an install that nopped
    // them would go unnoticed.
    EXPECT_NE(host_bytes, std::vector<uint8_t>(16, 0x90));
    EXPECT_EQ(nb::vorna_c_colour_function, nullptr);
    reset_balance_world();
}

// Every gate open, ready to run the stubs and handlers.
class VornaCSeries : public BalanceHookTest {
protected:
    // Whole-number distances make the launch cells exact for the float compares in
    // LaunchHandlersLeaveTheLaunchCells. The expiration delay of 100 is the option
    // ExpiryComparesTheTickWithTheOption compares ticks against.
    void SetUp() override {
        prepare_set(kVornaCSeries, true);
        balance_settings.vorna_c_series_distance = 41.0;
        balance_settings.vorna_c_series_distance_4c = 36.0;
        balance_settings.vorna_c_series_distance_alt_5c = 24.0;
        balance_settings.vorna_c_series_expiration_delay = 100;
        nextvesk::install_balance_patches();
        ASSERT_TRUE(nb::install_faults().empty()) << nb::install_faults().front();
    }
    // Builds a player with a facing and the two horizontal and two vertical input words that the
    // choice code reads.
    static HostObject player(int8_t d, int32_t h, int32_t h2, int32_t v = 0, int32_t v2 = 0) {
        HostObject p;
        p.set<int8_t>(off::direction, d);
        p.set<int32_t>(vo::input_horizontal_1, h);
        p.set<int32_t>(vo::input_horizontal_2, h2);
        p.set<int32_t>(vo::input_vertical_1, v);
        p.set<int32_t>(vo::input_vertical_2, v2);
        return p;
    }
};
BALANCE_MISALIGNED(VornaCSeries);

// One choice case: facing, the four input words, an option tweak, and the pushed sequence and
// variant it must produce.
struct Choice {
    const char* name;
    int8_t d;
    int32_t h, h2, v, v2;
    void (*set)(S&);
    uint32_t pushed, variant;
};
// Used by cases that need no option change.
void none(S&) {}
// Back to the fixture's options after a case changed some.
void reopen() {
    // Rebuilds the settings from defaults plus the open gates, undoing whatever option a case's
    // `set` changed. It does not reinstall the patches.
    balance_settings = S{};
    nextvesk::set_default_settings(balance_settings);
    c_series_options(balance_settings, true);
}

// The ground C: the body starts the move itself through slot 2 and goes on past the host's call.
TEST_P(VornaCSeries, GroundChoiceStartsTheMoveTheInputsPick) {
    // Forward and backward are judged against the facing: when facing left, a negative horizontal
    // input is forward. In these cases a forward input gives 410 while the alternative 5C is open.
    // With 5C closed, forward gives the alternative 3C's 428, and with both closed it falls back
    // to neutral's 412. Backward wins when the two horizontal words disagree. The 1C option
    // changes only the variant, to 422, and the pushed sequence stays 419.
    const Choice cases[] = {
        {"neutral", 1, 0, 0, 0, 0, [](S& s) { s.vorna_c_series_alt_2c = false; }, 412, 412},
        {"neutral alt 2C", 1, 0, 0, 0, 0, [](S& s) { s.vorna_c_series_alt_2c = true; }, 421, 421},
        {"forward by the second input", 1, 0, 1, 0, 0, none, 410, 410},
        {"forward, facing left", -1, -3, 0, 0, 0, none, 410, 410},
        {"forward, facing left, the lowest input", -1, INT32_MIN, 0, 0, 0, none, 410, 410},  // no wrap to backward
        {"forward alt 3C", 1, 2, 0, 0, 0, [](S& s) { s.vorna_c_series_alt_5c = false; }, 428, 428},
        {"forward plain", 1, 2, 0, 0, 0, [](S& s) { s.vorna_c_series_alt_5c = s.vorna_alt_3c_enable = false; }, 412, 412},
        {"backward", 1, -1, 0, 0, 0, none, 419, 419},
        {"backward down 1C", 1, 0, -1, 0, 1, [](S& s) { s.vorna_c_series_enable_1c_j1c = true; }, 419, 422},
        {"backward down 1C by the first vertical", 1, -1, 0, 1, 0, [](S& s) { s.vorna_c_series_enable_1c_j1c = true; }, 419, 422},
        {"backward down without 1C", 1, -1, 0, 1, 0, [](S& s) { s.vorna_c_series_enable_1c_j1c = false; }, 419, 419},
        {"backward wins over forward", 1, -1, 1, 0, 0, none, 419, 419},
    };
    for (const Choice& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared so calls_to sees only this case's calls.
        sim::fake_host().reset();
        c.set(balance_settings);
        HostObject p = player(c.d, c.h, c.h2, c.v, c.v2);
        // Set to 9 so that the body clearing it to 0 is visible.
        p.set<uint32_t>(own::choice_state, 9);
        // The registers get distinct marked values around the player's address, so
        // expect_registers_kept can tell if any register was clobbered.
        const auto in = marked_registers(p.address());
        // Runs from the ground C's site to 0x52653D, past the host's call. The slot 2 call counted
        // below must therefore be the body's own.
        auto r = run(0x526CD5, 0x52653D, in);
        ASSERT_TRUE(r.reached) << r.describe();
        EXPECT_EQ(nb::vorna_pushed_sequence, c.pushed);
        EXPECT_EQ(nb::vorna_variant_sequence, c.variant);
        EXPECT_EQ(p.get<uint32_t>(own::choice_state), 0u);
        auto slot2 = sim::fake_host().calls_to("game_object_base_slot2");
        // Exactly one slot 2 call, on the player, with the pushed sequence as its argument.
        ASSERT_EQ(slot2.size(), 1u);
        EXPECT_EQ(slot2[0].self, p.address());
        EXPECT_EQ(slot2[0].args, std::vector<uint32_t>{c.pushed});
        expect_registers_kept(r, in);
        // Resets the options before the next case, since `set` changed the global settings.
        reopen();
    }
}

// The air C inputs: the stub pushes the chosen sequence where the host pushed its own.
TEST_P(VornaCSeries, AirChoicesPushTheSequenceTheInputsPick) {
    // Each air case also names the host site it runs from and the resume address 5 bytes later.
    struct AirChoice {
        Choice c;
        uint32_t site, resume;
    };
    auto j789 = [](S& s) { s.vorna_c_series_enable_j7c_j8c_j9c = true; };
    // The up cases need the j7C–j9C option. With it, the pushed sequence is 416, 417 or 423, and
    // the variant (426, 425 or 427) records which up C it was. Without it, up pushes the plain
    // 414. In the cases run at 0x526E78, down back gives 424 only with j1C and otherwise 416. With
    // alt j5C, one forward input gives 416 but two give 414.
    const AirChoice cases[] = {
        {{"up, neutral", 1, 0, 0, -1, 0, j789, 416, 426}, 0x526F32, 0x526F37},
        {{"up back", 1, -1, 0, 0, -1, j789, 417, 425}, 0x526F32, 0x526F37},
        {{"up forward", -1, 0, -2, -1, 0, j789, 423, 427}, 0x526F32, 0x526F37},
        {{"up without j7C-j9C", 1, 0, 0, -1, 0, [](S& s) { s.vorna_c_series_enable_j7c_j8c_j9c = false; }, 414, 414}, 0x526F32, 0x526F37},
        {{"back j4C", 1, -1, 0, 0, 0, [](S& s) { s.vorna_c_series_enable_j4c = true; }, 417, 417}, 0x526F32, 0x526F37},
        {{"neutral alt j5C", 1, 0, 0, 0, 0, [](S& s) { s.vorna_c_series_alt_j5c = true; }, 423, 423}, 0x526F32, 0x526F37},
        {{"neutral", 1, 0, 0, 0, 0, none, 414, 414}, 0x526F32, 0x526F37},
        {{"down back j1C", 1, -1, 0, 0, 0, [](S& s) { s.vorna_c_series_enable_1c_j1c = true; }, 424, 424}, 0x526E78, 0x526E7D},
        {{"down both forward alt j5C", 1, 1, 1, 0, 0, [](S& s) { s.vorna_c_series_alt_j5c = true; }, 414, 414}, 0x526E78, 0x526E7D},
        {{"down one forward alt j5C", 1, 1, 0, 0, 0, [](S& s) { s.vorna_c_series_alt_j5c = true; }, 416, 416}, 0x526E78, 0x526E7D},
        {{"down back without j1C", 1, -1, 0, 0, 0, none, 416, 416}, 0x526E78, 0x526E7D},
    };
    for (const AirChoice& a : cases) {
        SCOPED_TRACE(a.c.name);
        a.c.set(balance_settings);
        HostObject p = player(a.c.d, a.c.h, a.c.h2, a.c.v, a.c.v2);
        const auto in = marked_registers(p.address());
        auto r = run(a.site, a.resume, in);
        ASSERT_TRUE(r.reached) << r.describe();
        // Exactly one word is left pushed, in the place of the host's own push.
        EXPECT_EQ(r.regs.esp, r.entry_esp - 4);
        EXPECT_EQ(r.stack_word(0), a.c.pushed);
        EXPECT_EQ(nb::vorna_variant_sequence, a.c.variant);
        EXPECT_EQ(r.regs.eax, in.eax);
        EXPECT_EQ(r.regs.edx, in.edx);
        // The arithmetic flags come out exactly as they went in.
        EXPECT_EQ(r.flags() & kArithmetic, in.eflags & kArithmetic);
        reopen();
    }
    // The back C of the host's own input path pushes 419 and names it as the variant.
    nb::vorna_variant_sequence = 0;
    // This site reads no object, so no object address is passed.
    const auto in = marked_registers(0);
    // 0x526DB9 pushes 419 without reading any input.
    auto r = run(0x526DB9, 0x526DBE, in);
    ASSERT_TRUE(r.reached) << r.describe();
    EXPECT_EQ(r.stack_word(0), 419u);
    EXPECT_EQ(nb::vorna_variant_sequence, 419u);
    EXPECT_EQ(r.flags() & kArithmetic, in.eflags & kArithmetic);
}

// The launch handlers leave value, distance and angle for the host's launch code, and some send
// its routine on elsewhere.
TEST_P(VornaCSeries, LaunchHandlersLeaveTheLaunchCells) {
    // For each case: the sequence and variant on entry, the three launch cells expected, and the
    // address the handler resumes at.
    struct Launch {
        int16_t sequence;
        uint32_t variant;
        double value;
        float distance, angle;
        uint32_t resume;
    };
    // Handlers that go on into the host's own routine resume right after the bytes displaced at
    // the player dispatch site. The others resume at 0x514F9A or 0x514CFA.
    const uint32_t own_routine = ds::player_a + ds::displaced_length;
    // The variant picks between angles of one sequence: 416 gives −225 for variant 424, −92 for
    // 426 and 80 for 416 itself. Value is 108 for 410–412, 419, 420 and 423, and 100 for 414–417
    // and 424. Distance is 36 (the 4C distance) for 424, for 419 and for 417 outside variant 425.
    // It is 24 (the alternative 5C distance) for 420 and for 423 with variant 423.
    const Launch cases[] = {
        {410, 0, 108.0, 41.0f, -45.0f, own_routine},      {411, 0, 108.0, 41.0f, 0.0f, own_routine},
        {412, 0, 108.0, 41.0f, -80.0f, own_routine},      {414, 0, 100.0, 41.0f, 45.0f, own_routine},
        {415, 0, 100.0, 41.0f, 0.0f, own_routine},        {416, 424, 100.0, 41.0f, -225.0f, own_routine},
        {416, 426, 100.0, 41.0f, -92.0f, own_routine},    {416, 416, 100.0, 41.0f, 80.0f, own_routine},
        {417, 425, 100.0, 41.0f, -135.0f, 0x514F9A}, {417, 424, 100.0, 36.0f, -225.0f, 0x514F9A},
        {417, 417, 100.0, 36.0f, -180.0f, 0x514F9A}, {419, 422, 108.0, 36.0f, -135.0f, own_routine},
        {419, 419, 108.0, 36.0f, -180.0f, own_routine},   {420, 0, 108.0, 24.0f, -180.0f, 0x514CFA},
        {423, 427, 108.0, 41.0f, -45.0f, 0x514F9A},  {423, 423, 108.0, 24.0f, -180.0f, 0x514F9A},
        {424, 0, 100.0, 36.0f, -225.0f, 0x514F9A},
    };
    // Keeps the 416 handler's j2C bounce out of these runs; J2CBounceHopsFallsAndStops tests it
    // separately.
    balance_settings.vorna_c_series_j2c_bounce = false;
    for (const Launch& c : cases) {
        SCOPED_TRACE(testing::Message() << c.sequence << " variant " << c.variant);
        // The handlers read the variant global, so it is set before each run.
        nb::vorna_variant_sequence = c.variant;
        nb::vorna_c_launch_value = 0;
        // The cells are poisoned with 1234, so a handler that skips a write shows up as a
        // mismatch.
        nb::vorna_c_launch_distance = nb::vorna_c_launch_angle = 1234.0f;
        HostObject p;
        p.sequence(c.sequence);
        auto r = run(ds::player_a, c.resume, {.esi = p.address()});
        ASSERT_TRUE(r.reached) << r.describe();
        EXPECT_EQ(nb::vorna_c_launch_value, c.value);
        EXPECT_EQ(nb::vorna_c_launch_distance, c.distance);
        EXPECT_EQ(nb::vorna_c_launch_angle, c.angle);
    }
    // The host's launch code reads them through its redirected operands.
    // (the cells of the last case, 424).
    for (auto [operand, want] : {std::pair{0x514D62u, 36.0}, {0x515450u, -225.0}, {0x514D88u, 100.0}}) {
        // These reads see the cells left by the last case in the loop above, so that loop must end
        // with 424.
        auto r = run_from(operand - 2, operand + 4, {});
        ASSERT_TRUE(r.reached && r.st0) << r.describe();
        EXPECT_EQ(static_cast<double>(*r.st0), want);
    }
}

// The upward air C with no horizontal input becomes sequence 416 with variant 426, whose launch
// angle is -92.
TEST_P(VornaCSeries, UpwardAirCLaunchesAtMinus92) {
    balance_settings.vorna_c_series_enable_j7c_j8c_j9c = true;
    // Up on both vertical words with no horizontal input.
    HostObject p = player(1, 0, 0, -1, -1);
    auto r = run(0x526F32, 0x526F37, {.esi = p.address()});
    ASSERT_TRUE(r.reached) << r.describe();
    ASSERT_EQ(r.stack_word(0), 416u);
    // Gives the player the pushed sequence, the way the host starts it, before running the launch
    // handler.
    p.sequence(static_cast<int16_t>(r.stack_word(0)));
    ASSERT_TRUE(run(ds::player_a, ds::player_a + ds::displaced_length, {.esi = p.address()}).reached);
    EXPECT_EQ(nb::vorna_c_launch_angle, -92.0f);
}

// j2C's bounce in the 416 handler: the hop on the first tick, gravity every pass off the ground,
// the drift stopped at frame 12.
TEST_P(VornaCSeries, J2CBounceHopsFallsAndStops) {
    struct Bounce {
        bool option;
        uint16_t subsequence, frame;
        uint32_t tick;
        float speed_x, speed_y, gravity;
    };
    // Falling subtracts gravity from speed_y on each pass: 2.0 − 0.25 = 1.75. Subsequence 1 counts
    // as landed and leaves every value alone. At frame 12, tick 0 stops the drift (speed_x 0), but
    // tick 1 of the same frame leaves it. The hop sets speed_x −4.5 and gravity 0.5, and its
    // speed_y already has one fall applied. With the option off, nothing changes.
    const Bounce cases[] = {
        {true, 0, 0, 0, -4.5f, 4.0f, 0.5f},   // the hop, then its first fall
        {true, 0, 3, 2, 3.0f, 1.75f, 0.25f},  // falling
        {true, 1, 0, 0, 3.0f, 2.0f, 0.25f},   // landed: no fall
        {true, 0, 12, 0, 0.0f, 1.75f, 0.25f}, // the drift stops
        {true, 0, 12, 1, 3.0f, 1.75f, 0.25f},
        {false, 0, 0, 0, 3.0f, 2.0f, 0.25f},
    };
    // Every case uses variant 424, so the launch angle must be −225 whether the bounce runs or
    // not.
    nb::vorna_variant_sequence = 424;
    for (const Bounce& c : cases) {
        SCOPED_TRACE(testing::Message() << c.subsequence << "/" << c.frame << "/" << c.tick);
        balance_settings.vorna_c_series_j2c_bounce = c.option;
        HostObject p;
        p.sequence(416);
        p.set<uint16_t>(off::subsequence, c.subsequence);
        p.set<uint16_t>(off::frame_index, c.frame);
        p.set<uint32_t>(off::sequence_tick, c.tick);
        p.set<float>(off::speed_x, 3.0f);
        p.set<float>(off::speed_y, 2.0f);
        p.set<float>(off::gravity, 0.25f);
        ASSERT_TRUE(run(ds::player_a, ds::player_a + ds::displaced_length, {.esi = p.address()}).reached);
        EXPECT_EQ(p.get<float>(off::speed_x), c.speed_x);
        EXPECT_EQ(p.get<float>(off::speed_y), c.speed_y);
        EXPECT_EQ(p.get<float>(off::gravity), c.gravity);
        EXPECT_EQ(nb::vorna_c_launch_angle, -225.0f);
    }
}

// At frame 3 of sequence 421 the alternative 2C routine makes its doll, an object 805. The player
// is at 300, 10 facing left, and the doll is created at 295, 100. The routine also consumes spirit
// with 200 and the 50 delay and passes on the 40 card gain.
TEST_P(VornaCSeries, AltTwoCMakesItsDollOnFrameThree) {
    // Cleared so the call order below is this run's alone.
    sim::fake_host().reset();
    balance_settings.vorna_spirit_sp_delay_c = 50;
    balance_settings.vorna_c_series_card_gain = 40;
    HostObject p;
    p.sequence(421);
    p.set<int8_t>(off::direction, -1);
    p.set<float>(off::position_x, 300.0f);
    p.set<float>(off::position_y, 10.0f);
    p.set<uint16_t>(off::frame_index, 3);
    // Held input 0 means the button is released, which is why flag 7f4 must come out cleared.
    p.set<uint8_t>(own::held_input, 0);
    p.set<uint8_t>(vo::move_flag_7f4, 1);
    ASSERT_TRUE(run(ds::player_a, ds::player_a + ds::displaced_length, {.esi = p.address()}).reached);
    EXPECT_EQ(p.get<uint8_t>(vo::move_flag_7f4), 0);  // the button let go
    EXPECT_EQ(p.get<uint32_t>(off::object_state), 1u);
    // The exact order of host routines the routine calls; any extra, missing or reordered call
    // fails the check.
    const std::vector<std::string> order = {"game_routine_487ca0", "game_routine_438c60", "game_create_object",
                                            "game_routine_464980", "game_consume_spirit", "game_routine_487870"};
    std::vector<std::string> seen;
    for (const auto& c : sim::fake_host().calls) seen.push_back(c.routine);
    EXPECT_EQ(seen, order);
    auto made = sim::fake_host().calls_to("game_create_object");
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0].self, p.address());
    EXPECT_EQ(made[0].args[0], 805u);
    EXPECT_EQ(made[0].f32(1), 295.0f);
    EXPECT_EQ(made[0].f32(2), 100.0f);
    EXPECT_EQ(made[0].args[3], static_cast<uint32_t>(-1));
    EXPECT_EQ(made[0].args[4], 1u);
    EXPECT_EQ(made[0].args[6], 3u);
    EXPECT_EQ(made[0].f32(7), 0.0f);
    EXPECT_EQ(made[0].f32(8), 32.5f);
    EXPECT_EQ(made[0].f32(9), 0.0f);
    EXPECT_EQ(sim::fake_host().calls_to("game_routine_464980")[0].args, std::vector<uint32_t>{2});
    EXPECT_EQ(sim::fake_host().calls_to("game_consume_spirit")[0].args, (std::vector<uint32_t>{200, 50}));
    EXPECT_EQ(sim::fake_host().calls_to("game_routine_487870")[0].args, std::vector<uint32_t>{40});
}

// Slot 2 with 2 ends the move: on the host's signal (and nothing else happens), or once the button
// is let go after the first subsequence.
TEST_P(VornaCSeries, AltTwoCEndsOnTheHostsSignalOrTheLetGoButton) {
    // For each case: the host routine's answer, the subsequence, the held input and flag, and
    // whether the move must end.
    struct End {
        bool host_signal;
        uint16_t subsequence;
        uint8_t held, flag;
        bool ends;
    };
    // With the host's signal, the move ends whatever the other values are. Without it, subsequence
    // 1 ends once either the held input or the flag is 0. Subsequence 0 does not end, even with
    // both at 0.
    for (End c : {End{true, 0, 1, 1, true}, End{false, 1, 0, 1, true}, End{false, 1, 1, 0, true}, End{false, 1, 1, 1, false},
                  End{false, 0, 0, 0, false}}) {
        sim::fake_host().reset();
        // Sets what the fake host's routine_438c60 returns to the routine.
        sim::character_host_answers().routine_438c60 = c.host_signal;
        HostObject p;
        p.sequence(421);
        p.set<uint16_t>(off::subsequence, c.subsequence);
        p.set<uint16_t>(off::frame_index, 3);
        p.set<uint8_t>(own::held_input, c.held);
        p.set<uint8_t>(vo::move_flag_7f4, c.flag);
        ASSERT_TRUE(run(ds::player_a, ds::player_a + ds::displaced_length, {.esi = p.address()}).reached);
        auto slot2 = sim::fake_host().calls_to("game_object_base_slot2");
        EXPECT_EQ(slot2.size(), c.ends ? 1u : 0u) << c.subsequence << " " << int(c.held) << int(c.flag);
        if (c.ends) {
            EXPECT_EQ(slot2[0].args, std::vector<uint32_t>{2});
        }
        // On the host's signal no doll is made, even though this is frame 3.
        if (c.host_signal) {
            EXPECT_TRUE(sim::fake_host().calls_to("game_create_object").empty());
        }
    }
}

// Ground 420 and 421 keep their speeds and call game_routine_4636b0 once. Air 417, 423 and 424 set
// speed 1, −2 and gravity 0.5 and skip that call. All of them clear the object state and both
// move-end words.
TEST_P(VornaCSeries, EndHandlersSettleThePlayer) {
    for (int16_t sequence : {420, 421, 417, 423, 424}) {
        SCOPED_TRACE(sequence);
        sim::fake_host().reset();
        const bool air = sequence != 420 && sequence != 421;
        HostObject p;
        p.sequence(sequence);
        p.set<uint32_t>(off::object_state, 3);
        p.set<float>(off::speed_x, 5.0f);
        p.set<float>(off::speed_y, -10.0f);
        p.set<float>(off::gravity, 0.75f);
        p.set<uint32_t>(vo::move_end_7d0, 7);
        p.set<uint32_t>(vo::move_end_7d6, 7);
        // The end handlers run from the second player dispatch site to its handled address.
        ASSERT_TRUE(run(ds::player_b, ds::player_b_handled, {.esi = p.address()}).reached);
        EXPECT_EQ(p.get<uint32_t>(off::object_state), 0u);
        EXPECT_EQ(p.get<uint32_t>(vo::move_end_7d0), 0u);
        EXPECT_EQ(p.get<uint32_t>(vo::move_end_7d6), 0u);
        EXPECT_EQ(p.get<float>(off::speed_x), air ? 1.0f : 5.0f);
        EXPECT_EQ(p.get<float>(off::speed_y), air ? -2.0f : -10.0f);
        EXPECT_EQ(p.get<float>(off::gravity), air ? 0.5f : 0.75f);
        EXPECT_EQ(sim::fake_host().calls_to("game_routine_4636b0").size(), air ? 0u : 1u);
    }
}

// The start handler at 428 starts sequence 418 through slot 2 at the configured speed. The end
// handler in player_handlers_b settles the same state and speed.
TEST_P(VornaCSeries, AltThreeCStartsSequence418AtItsSpeed) {
    balance_settings.vorna_alt_3c_speed_init = 6.5f;
    HostObject p;
    p.sequence(428);
    p.set<uint32_t>(off::object_state, 2);
    p.set<uint8_t>(own::slide, 1);
    // The start handler goes on at 0x51552F rather than at the dispatch site's own resume.
    ASSERT_TRUE(run(ds::player_a, 0x51552F, {.esi = p.address()}).reached);
    EXPECT_EQ(sim::fake_host().calls_to("game_object_base_slot2")[0].args, std::vector<uint32_t>{418});
    EXPECT_EQ(p.get<uint32_t>(off::object_state), 0u);
    EXPECT_EQ(p.get<uint8_t>(own::slide), 0);
    EXPECT_EQ(p.get<float>(off::speed_x), 6.5f);
    HostObject q;
    q.sequence(428);
    q.set<uint32_t>(off::object_state, 2);
    q.set<uint8_t>(own::slide, 1);
    ASSERT_TRUE(run(ds::player_b, ds::player_b_handled, {.esi = q.address()}).reached);
    EXPECT_EQ(q.get<uint32_t>(off::object_state), 0u);
    EXPECT_EQ(q.get<uint8_t>(own::slide), 0);
    EXPECT_EQ(q.get<float>(off::speed_x), 6.5f);
}

// Each object handler must send the host's routine on to its own address for that sequence.
TEST_P(VornaCSeries, ObjectRoutinesOf870To876ResumeAtTheirHostAddresses) {
    for (auto [sequence, resume] : {std::pair{870, 0x5272B7u}, {874, 0x528BEDu}, {876, 0x52998Fu}}) {
        HostObject o;
        o.sequence(static_cast<int16_t>(sequence));
        EXPECT_TRUE(run(ds::object_a, resume, {.esi = o.address()}).reached) << sequence;
    }
}

// The offsets in edx, with the host's sub esp, 8 replayed (its flags included).
TEST_P(VornaCSeries, OffsetStubsLeaveTheOffsetInEdxAndReserveTheFrame) {
    // For each case: site and resume address, the sequence and variant read, the facing, and the
    // offset expected in edx.
    struct Offset {
        uint32_t site, resume;
        int16_t sequence;
        uint32_t variant;
        int8_t d;
        int32_t edx;
    };
    // 0x514D90 reads the variant: 422 facing right gives 20, and 410 facing left gives −45.
    // 0x5150AE reads the sequence instead: 417 facing left gives −45, and 415 facing right gives
    // 20.
    const Offset cases[] = {
        {0x514D90, 0x514D96, 0, 422, 1, 20},  {0x514D90, 0x514D96, 0, 410, -1, -45},
        {0x5150AE, 0x5150B5, 417, 0, -1, -45}, {0x5150AE, 0x5150B5, 415, 0, 1, 20},
    };
    for (const Offset& c : cases) {
        nb::vorna_variant_sequence = c.variant;
        HostObject p;
        p.sequence(c.sequence);
        p.set<int8_t>(off::direction, c.d);
        const auto in = marked_registers(p.address());
        auto r = run(c.site, c.resume, in);
        ASSERT_TRUE(r.reached) << r.describe();
        EXPECT_EQ(static_cast<int32_t>(r.regs.edx), c.edx) << std::hex << c.site;
        // Eight bytes are reserved, as the host's sub esp, 8 would do.
        EXPECT_EQ(r.regs.esp, r.entry_esp - 8);
        const uint32_t result = r.entry_esp - 8;
        // The sign flag follows the result of that subtraction. Zero and carry stay clear because
        // esp starts far above 8.
        EXPECT_EQ((r.flags() & fl::sign) != 0, (result >> 31) != 0);
        EXPECT_EQ(r.flags() & (fl::zero | fl::carry), 0u);
        EXPECT_EQ(r.regs.eax, in.eax);
        EXPECT_EQ(r.regs.ecx, in.ecx);
        EXPECT_EQ(r.regs.ebx, in.ebx);
        EXPECT_EQ(r.regs.edi, in.edi);
    }
}

// The doll limit in edx: 2 from level 2 of any counted skill, 3 from level 4; the SP dolls' skill
// counts only with its option; levels are signed.
TEST_P(VornaCSeries, DollLimitFollowsTheOwnersSkills) {
    // For each case: the owner's three skill levels, whether the SP dolls' skill counts, and the
    // limit expected in edx.
    struct Limit {
        int8_t a, b, c;
        bool raise;
        uint32_t limit;
    };
    // Level 5 of skill b counts only when raise_doll_limit is on: the limit is 1 without it and 3
    // with it. Levels 3 and 1 give 2. A level of −128 is read as signed, so it is below 2 and
    // leaves the limit at 1.
    const Limit cases[] = {{0, 0, 0, true, 1}, {2, 0, 0, false, 2}, {0, 0, 4, false, 3}, {0, 5, 0, false, 1},
                           {0, 5, 0, true, 3}, {0, 3, 1, true, 2},  {-128, -1, 1, true, 1}};
    for (const Limit& c : cases) {
        balance_settings.vorna_sp_dolls_raise_doll_limit = c.raise;
        HostObject doll, owner;
        // The doll finds the skills through its owner link.
        doll.set<uint32_t>(off::owner, owner.address());
        owner.set<int8_t>(own::doll_limit_skill_a, c.a);
        owner.set<int8_t>(own::doll_limit_skill_b, c.b);
        owner.set<int8_t>(own::doll_limit_skill_c, c.c);
        const auto in = marked_registers(doll.address());
        auto r = run(0x529162, 0x5291A3, in);
        ASSERT_TRUE(r.reached) << r.describe();
        EXPECT_EQ(r.regs.edx, c.limit) << int(c.a) << " " << int(c.b) << " " << int(c.c);
        // edx is the only register allowed to change.
        expect_registers_kept(r, in, {&sim::Registers::edx});
    }
    // A doll with no owner set still gets the base limit of 1.
    HostObject orphan;
    auto r = run(0x529162, 0x5291A3, marked_registers(orphan.address()));
    ASSERT_TRUE(r.reached) << r.describe();
    EXPECT_EQ(r.regs.edx, 1u);
}

// The doll's sequence switch reads ax: the C sequences that fire go on at 0x52924A, any other at
// 0x529117; registers as they were. The host code at either address reads the flags of the
// sequence compares (equal, not equal), whatever flags it had before the site.
TEST_P(VornaCSeries, DollSequenceSwitchReadsAx) {
    // Only ax is compared. 0xABCD0000 + 414 fires as 414, and 0x00030000 + 419 does not fire
    // because 419 is not a firing sequence, so eax's upper half must play no part.
    for (auto [eax, fires] : {std::pair{420u, true}, {423u, true}, {410u, true}, {411u, true}, {412u, true}, {415u, true},
                              {416u, true}, {0xABCD0000u + 414u, true}, {413u, false}, {417u, false}, {421u, false},
                              {0x00030000u + 419u, false}}) {
        // Each starting flag state is tried, so any flags left over from before the site cannot
        // decide the branch.
        for (uint32_t flags : kEntryFlagStates) {
            auto in = marked_registers(0, flags);
            in.eax = eax;
            // The run goes kFlagReaderSize bytes beyond the landing address, so the host's
            // flag-reading code there executes too.
            auto r = run(0x529222, (fires ? 0x52924A : 0x529117) + sim::kFlagReaderSize, in);
            ASSERT_TRUE(r.reached) << std::hex << eax << " " << flags << r.describe();
            expect_registers_kept(r, in, {}, true);
        }
    }
}

// The expiry compare: the tick against the option, signed; eax holds the option and the
// compare's flags go on with the host.
TEST_P(VornaCSeries, ExpiryComparesTheTickWithTheOption) {
    // 101 is the first tick past the delay of 100 set in SetUp. 0xFFFFFFFF is −1 and 0x80000000 is
    // the lowest int32, so both are below 100 when read signed and neither has expired.
    for (auto [tick, expired] : {std::pair{100u, false}, {101u, true}, {0xFFFFFFFFu, false}, {0x80000000u, false}}) {
        HostObject doll;
        doll.set<uint32_t>(off::sequence_tick, tick);
        const auto in = marked_registers(doll.address());
        auto r = run(0x5299EA, expired ? 0x529AB6 : 0x5299F7, in);
        ASSERT_TRUE(r.reached) << tick << r.describe();
        // eax is left holding the delay option of 100.
        EXPECT_EQ(r.regs.eax, 100u);
        EXPECT_EQ((r.flags() & fl::zero) != 0, tick == 100);
        // Carry is the unsigned below of the same compare, so 0xFFFFFFFF and 0x80000000 leave it
        // clear even though the signed branch treats them as below.
        EXPECT_EQ((r.flags() & fl::carry) != 0, tick < 100);
        expect_registers_kept(r, in, {&sim::Registers::eax}, true);
    }
    // The expired doll's code reads those flags, whatever flags the host had before the site.
    for (uint32_t flags : kEntryFlagStates) {
        HostObject doll;
        doll.set<uint32_t>(off::sequence_tick, 101);
        // Only reaching the address past the flag reader is checked, for each starting flag state.
        auto r = run(0x5299EA, 0x529AB6 + sim::kFlagReaderSize, {.esi = doll.address(), .eflags = flags});
        EXPECT_TRUE(r.reached) << flags << r.describe();
    }
}

// From the host's delay compare: greater or equal waits (no turn); before the delay the doll turns
// toward its target on the first tick only.
TEST_P(VornaCSeries, EarlyTurnBranchesOnTheHostsCompareFirst) {
    struct Turn {
        uint32_t tick;
        uint32_t resume;
        int8_t direction;
    };
    // The compare is signed: a tick with its top bit set lies before the delay.
    for (Turn c : {Turn{45, 0x5287D5, 1}, Turn{50, 0x5287D5, 1}, Turn{0, 0x529215, -1}, Turn{3, 0x529215, 1},
                   Turn{0x80000000, 0x529215, 1}}) {
        // The doll is at 500 facing right and its target at 100, to its left, so a turn sets the
        // direction to −1. Ticks 45 and 50 are at or past the delay of 45 and wait at 0x5287D5
        // without turning. Tick 0 turns. Ticks 3 and 0x80000000 go on at 0x529215 without turning.
        HostObject doll, target;
        doll.set<uint32_t>(off::sequence_tick, c.tick);
        doll.set<int8_t>(off::direction, 1);
        doll.set<float>(off::position_x, 500.0f);
        doll.set<uint32_t>(vo::attacks::target, target.address());
        target.set<float>(off::position_x, 100.0f);
        const auto in = marked_registers(doll.address());
        auto r = run(0x529208, c.resume, in);
        ASSERT_TRUE(r.reached) << c.tick << r.describe();
        EXPECT_EQ(doll.get<int8_t>(off::direction), c.direction) << c.tick;
        EXPECT_EQ((r.flags() & fl::zero) != 0, c.tick == 45);  // the compare's flags, through the stub
        expect_registers_kept(r, in, {}, true);
    }
}

// The turn jumps keep every register and replay eax := the doll's target.
TEST_P(VornaCSeries, TurnJumpsTurnTheDollAndLoadItsTarget) {
    // Each turn jump replaces 6 host bytes; the run ends right after them.
    for (auto [site, resume] : {std::pair{0x529436u, 0x52943Cu}, {0x52929Bu, 0x5292A1u}}) {
        HostObject doll, target;
        doll.set<int8_t>(off::direction, -1);
        doll.set<float>(off::position_x, 100.0f);
        doll.set<uint32_t>(vo::attacks::target, target.address());
        target.set<float>(off::position_x, 500.0f);
        const auto in = marked_registers(doll.address());
        auto r = run(site, resume, in);
        ASSERT_TRUE(r.reached) << r.describe();
        // The target is to the right, so a doll facing left must turn to 1.
        EXPECT_EQ(doll.get<int8_t>(off::direction), 1);
        EXPECT_EQ(r.regs.eax, target.address());
        expect_registers_kept(r, in, {&sim::Registers::eax});
    }
}

// A doll at x −3 moving left bounces: speed_x flips to 2 and the second float of its parameter
// block is negated. ecx is left holding the block's address and is the only register allowed to
// change.
TEST_P(VornaCSeries, WallBounceTurnsTheDollBackAndReplaysItsParameters) {
    float parameters[4] = {0, 12.5f, 0, 0};
    HostObject doll;
    doll.set<int8_t>(off::direction, 1);
    doll.set<float>(off::position_x, -3.0f);
    doll.set<float>(off::speed_x, -2.0f);
    // The parameter block is a local array whose address is stored in the doll, so the negation
    // shows in `parameters`.
    doll.set<uint32_t>(vo::parameters, u32(parameters));
    const auto in = marked_registers(doll.address());
    auto r = run(0x52907C, 0x529082, in);
    ASSERT_TRUE(r.reached) << r.describe();
    EXPECT_EQ(doll.get<float>(off::speed_x), 2.0f);
    EXPECT_EQ(parameters[1], -12.5f);
    EXPECT_EQ(r.regs.ecx, u32(parameters));
    expect_registers_kept(r, in, {&sim::Registers::ecx});
}

TEST_P(VornaCSeries, RetainStubSendsTheDollAwayAndGoesOn) {
    // Win retention stays open from SetUp and lose retention is closed. The owner at 0 hp with a
    // live target must then be sent away.
    balance_settings.vorna_c_series_retain_on_lose = false;
    HostObject doll, owner, target;
    doll.set<uint32_t>(off::owner, owner.address());
    doll.set<uint32_t>(vo::attacks::target, target.address());
    owner.set<int16_t>(off::hp, 0);
    target.set<int16_t>(off::hp, 100);
    const auto in = marked_registers(doll.address());
    auto r = run(0x5297A1, 0x5297C1, in);
    ASSERT_TRUE(r.reached) << r.describe();
    auto away = sim::fake_host().calls_to("game_object_base_slot3");
    ASSERT_EQ(away.size(), 1u);
    EXPECT_EQ(away[0].self, doll.address());
    // The doll is sent away through slot 3 with argument 6.
    EXPECT_EQ(away[0].args, std::vector<uint32_t>{6});
    expect_registers_kept(r, in);
}

// The explosion stub's tail: a doll that goes reaches the host's call of its vtable entry 3 with
// edx and eax loaded; any other goes on at 0x529043 with the host's registers and flags.
TEST_P(VornaCSeries, ExplosionTailSendsAnExplodingDollToItsEntryThree) {
    // With an exploding hp base of 300, a doll hp of −300 exactly stays and −301 goes.
    balance_settings.vorna_c_series_exploding_doll_hp_base = 300;
    struct Blast {
        float distance;
        int16_t owner_hp, doll_hp;
        bool goes, explodes;
    };
    // At distance 160, a doll at −301 hp goes and explodes, while one at −300 stays. At 400, the
    // doll goes without exploding when the owner's hp is 0, and stays when it is 100.
    for (Blast c : {Blast{160.0f, 100, -301, true, true}, Blast{160.0f, 100, -300, false, false},
                    Blast{400.0f, 0, 0, true, false}, Blast{400.0f, 100, 0, false, false}}) {
        SCOPED_TRACE(testing::Message() << c.distance << " " << c.owner_hp << " " << c.doll_hp);
        sim::fake_host().reset();
        HostObject doll, owner, opponent;
        doll.set<uint32_t>(off::owner, owner.address());
        doll.set<int16_t>(off::hp, c.doll_hp);
        owner.set<uint32_t>(off::opponent, opponent.address());
        owner.set<int16_t>(off::hp, c.owner_hp);
        opponent.set<float>(off::position_x, c.distance);
        const auto in = marked_registers(doll.address());
        // A doll that goes stops at 0x52903D before the host's call. Any other doll resumes at
        // 0x529043.
        auto r = run(0x52901E, c.goes ? 0x52903D : 0x529043, in);
        ASSERT_TRUE(r.reached) << r.describe();
        if (c.goes) {
            EXPECT_EQ(r.regs.edx, sim::kBaseObjectVtable);
            // eax must hold entry 3 of the base object vtable, 12 bytes past its start.
            EXPECT_EQ(r.regs.eax, read32(sim::kBaseObjectVtable + 3 * 4));
            expect_registers_kept(r, in, {&sim::Registers::eax, &sim::Registers::edx});
        } else {
            expect_registers_kept(r, in);
        }
        // game_routine_439470 is called only for a doll that explodes.
        EXPECT_EQ(sim::fake_host().calls_to("game_routine_439470").size(), c.explodes ? 1u : 0u);
    }
}

// The three rows inside 0x529423..0x5295E7 are written, but the jump at its start takes the doll
// past the whole range: no host path reaches them.
TEST_P(VornaCSeries, RowsInsideTheFireRangeAreWrittenButNeverRun) {
    // Both angle operands hold the addresses of the global settings fields.
    EXPECT_EQ(read32(0x5294E4), u32(&balance_settings.vorna_c_series_initial_angle));
    EXPECT_EQ(read32(0x5294FF), u32(&balance_settings.vorna_c_series_angle_between_bullets));
    // The auto-turn row at 0x529436 is the third row in this range. Its first byte is 0xE9, the
    // x86 jmp rel32 opcode.
    EXPECT_EQ(hook::read_bytes(0x529436, 1)[0], 0xE9);
    HostObject doll;  // no owner: the fire body does nothing
    const auto in = marked_registers(doll.address());
    // The doll runs from the range's first jump to its end address, and every register must come
    // out as it went in.
    auto r = run(0x529423, 0x5295E7, in);
    ASSERT_TRUE(r.reached) << r.describe();
    expect_registers_kept(r, in);
}

}  // namespace
