// Vorna's B-series group: which rows each option writes, and every stub run from its site in the
// simulated host with the stack 4, 8 and 12 bytes off 16.
#include <cstring>

#include "balance_byte_map.h"
#include "balance_test_support.h"
#include "host/characters/vorna.h"
#include "nextvesk/balance/character_installers.h"
#include "nextvesk/balance/characters/vorna/b_series_hooks.h"
#include "nextvesk/balance/characters/vorna/vorna_shared.h"
#include "sim/host/host_character_routines.h"
#include "sim/runner/site_operands.h"

namespace {

using namespace balance_test;
using nextvesk::BalanceSettings;
using nextvesk::balance_settings;
namespace nb = nextvesk::balance;
namespace off = host::offsets;
namespace vo = host::offsets::vorna;
using S = BalanceSettings;

// Rows expected from the B-series group for the given settings, including the optional rows each
// flag adds.
std::vector<Expect> vorna_b_series_writes(const BalanceSettings& s) {
    // Without a patch level the group writes nothing.
    if (s.vorna_patch_level.empty()) return {};
    // The spirit delay is written as a single little-endian byte at each of its five sites.
    const auto delay = le(static_cast<uint32_t>(s.vorna_spirit_sp_delay_b), 1);
    // The fixed rows are four jumps, five spirit-delay bytes, one expiration-delay byte, and three
    // operands pointed at the installer's slow-speed cell.
    std::vector<Expect> w = {
        jump(0x528AB5), jump(0x526AD4), jump(0x526BD6), jump(0x526B35),
        fixed(0x51406C, delay), fixed(0x514200, delay), fixed(0x514364, delay), fixed(0x5144D5, delay), fixed(0x514699, delay),
        fixed(0x528C82, le(static_cast<uint32_t>(s.vorna_b_series_expiration_delay), 1)),
        pointer(0x528E60, &nb::vorna_b_slow_speed_cell), pointer(0x528C51, &nb::vorna_b_slow_speed_cell),
        pointer(0x528CAE, &nb::vorna_b_slow_speed_cell),
    };
    if (s.vorna_b_series_extend_jb_recovery) w.push_back(fixed(0x514559, {40}));
    if (s.vorna_b_series_enable_fast_5b) {
        w.push_back(pointer(0x513FE4, &nb::vorna_fast_5b_speed));
        w.push_back(jump(0x513FA7));
    }
    if (s.vorna_b_series_enable_fast_jb) {
        w.push_back(jump(0x514410));
        w.push_back(jump(0x51479C));
    }
    if (s.vorna_b_series_disable_return_on_cancel) {
        w.push_back(fixed(0x528677, {0xFF, 0xFF}));
        // Written only with disable_return_on_cancel, so the "spell cancel alone" case adds no
        // row. The two-byte value is 600 when return on spell cancel is on, otherwise 999.
        w.push_back(fixed(0x528680, le(s.vorna_b_series_return_on_spell_cancel ? 600 : 999, 2)));
    }
    if (s.vorna_b_series_qel_bullet_pattern) {
        w.push_back(jump(0x528820));
        // Each of the three runs is filled with 31 NOP bytes (0x90).
        for (uint32_t run : {0x5272E0u, 0x528EFDu, 0x528C16u}) w.push_back(fixed(run, std::vector<uint8_t>(31, 0x90)));
    }
    if (s.vorna_b_series_jb_bullets_while_landing) w.push_back(fixed(0x5286E0, {9}));
    return w;
}
// The bool only forces the registration to run during static initialisation.
const bool vorna_b_series_registered = register_set_writes("vorna b series", vorna_b_series_writes);

// Leaves the orb option off and sets a patch level, so only this group's and the shared rows come
// into play.
void with_patch_level() {
    reset_balance_world();
    balance_settings.global_crushed_orb_regen_lv_4 = 0;
    balance_settings.vorna_patch_level = "i";
}

// Rows written whenever Vorna's patch level is set: jumps at the two player dispatch sites (the
// orbit tests' kPlayerA and kPlayerB) and two more, plus pointers to the dispatch wrappers and the
// override thunk.
std::vector<Expect> vorna_shared_steps() {
    return {jump(0x510582), jump(0x5235E4), jump(0x527291), jump(0x53CE8A),
            pointer(0x85C98C, reinterpret_cast<const void*>(&nb::dispatch_object_wrappers)),
            pointer(0x85CA1C, reinterpret_cast<const void*>(&nb::vorna_override_thunk))};
}

TEST(VornaBSeries, EachOptionAloneWritesExactlyItsRows) {
    using Setter = void (*)(S&);
    const std::pair<const char*, Setter> options[] = {
        {"all off", [](S&) {}},
        {"extend jB recovery", [](S& s) { s.vorna_b_series_extend_jb_recovery = true; }},
        {"fast 5B", [](S& s) { s.vorna_b_series_enable_fast_5b = true; }},
        {"fast jB", [](S& s) { s.vorna_b_series_enable_fast_jb = true; }},
        {"no return on cancel", [](S& s) { s.vorna_b_series_disable_return_on_cancel = true; }},
        {"no return, spell cancel", [](S& s) { s.vorna_b_series_disable_return_on_cancel = s.vorna_b_series_return_on_spell_cancel = true; }},
        {"spell cancel alone", [](S& s) { s.vorna_b_series_return_on_spell_cancel = true; }},
        {"jB bullets while landing", [](S& s) { s.vorna_b_series_jb_bullets_while_landing = true; }},
        {"QEL pattern", [](S& s) { s.vorna_b_series_qel_bullet_pattern = true; }},
    };
    for (auto [name, set] : options) {
        SCOPED_TRACE(name);
        with_patch_level();
        S& s = balance_settings;
        // Every option is switched off before the case's setter runs, so exactly one option (or
        // none) is on.
        s.vorna_b_series_extend_jb_recovery = s.vorna_b_series_enable_fast_5b = s.vorna_b_series_enable_fast_jb = false;
        s.vorna_b_series_disable_return_on_cancel = s.vorna_b_series_return_on_spell_cancel = false;
        s.vorna_b_series_jb_bullets_while_landing = s.vorna_b_series_qel_bullet_pattern = false;
        // Non-zero delays make the delay bytes differ from zero, so a missing write would show.
        s.vorna_spirit_sp_delay_b = 77;
        s.vorna_b_series_expiration_delay = 55;
        set(s);
        nextvesk::install_balance_patches();
        EXPECT_TRUE(nb::install_faults().empty());
        // The expected map is the rows always written plus the shared steps. The group's own rows
        // come from its registration above.
        std::vector<Expect> expected = always_written();
        for (Expect& x : vorna_shared_steps()) expected.push_back(std::move(x));
        expect_byte_map(expected);
        const bool qel = s.vorna_b_series_qel_bullet_pattern;
        // Handler 803 is set only with the QEL pattern on.
        EXPECT_EQ(reinterpret_cast<const void*>(nb::object_handlers_b[803].handler),
                  qel ? reinterpret_cast<const void*>(&nb::vorna_remember_owner_sequence) : nullptr);
    }
    reset_balance_world();
}

class VornaBSeriesHook : public BalanceHookTest {
protected:
    void SetUp() override {
        with_patch_level();
        balance_settings.vorna_b_series_enable_fast_5b = balance_settings.vorna_b_series_enable_fast_jb = true;
        balance_settings.vorna_b_series_enable_4b_j4b = balance_settings.vorna_b_series_qel_bullet_pattern = true;
        balance_settings.vorna_b_series_slow_bullet_speed = 6.25f;
        nextvesk::install_balance_patches();
        ASSERT_TRUE(nb::install_faults().empty());
        // 9 is a value no stub writes, so a side still reading 9 was never touched.
        nb::vorna_back_b_flags[0] = nb::vorna_back_b_flags[1] = 9;
    }
    // The B-input test sets the j2B and j8B switches directly, so they are cleared here before the
    // base teardown.
    void TearDown() override {
        nb::vorna_j2b_enabled = nb::vorna_j8b_enabled = 0;
        BalanceHookTest::TearDown();
    }
    // Each register gets its own pattern, so a clobbered one is easy to spot; esi carries the
    // object.
    static sim::Registers regs(uint32_t esi) {
        return {.eax = 0xA0A0A0A0, .ecx = 0xC0C0C0C0, .edx = 0xD0D0D0D0, .ebx = 0xB0B0B0B0, .ebp = 0xBBBB0000, .esi = esi,
                .edi = 0xD1D1D1D1};
    }
    // The register named in the argument is skipped, because the fast tests expect it to hold 1.
    static void expect_kept(const sim::SiteResult& r, const char* named = "") {
        EXPECT_EQ(r.regs.eax, 0xA0A0A0A0u);
        EXPECT_EQ(r.regs.ecx, 0xC0C0C0C0u);
        EXPECT_EQ(r.regs.edx, 0xD0D0D0D0u);
        if (std::strcmp(named, "ebx") != 0) {
            EXPECT_EQ(r.regs.ebx, 0xB0B0B0B0u);
        }
        if (std::strcmp(named, "edi") != 0) {
            EXPECT_EQ(r.regs.edi, 0xD1D1D1D1u);
        }
        EXPECT_EQ(r.regs.ebp, 0xBBBB0000u);
    }
};
BALANCE_MISALIGNED(VornaBSeriesHook);

// The pushed sequence and the side's backward mark, for each B input; indices 2 and 3 are the
// sides 0 and 1.
TEST_P(VornaBSeriesHook, BInputsPushTheirSequenceAndMarkTheSide) {
    struct Case {
        const char* name;
        uint32_t site;
        uint8_t player_index;
        int32_t horizontal, vertical;
        int16_t level;
        bool j2b, j8b, option;
        uint32_t pushed;
        uint8_t flag;
        size_t level_queries;
        int32_t first_horizontal = 0;  // +0x754
    };
    // Case fields after the site are player_index, horizontal, vertical, level, j2b, j8b, option,
    // pushed, flag, level_queries and first_horizontal. A backward mark needs the option; for 400
    // it also needs a non-zero level. At 404, an up input with j8B and a non-zero level pushes 457
    // without a mark. At level 0 the level is asked twice and 404 stays.
    const Case cases[] = {
        {"400 backward", 0x526AD4, 0, -1, 0, 1, false, false, true, 400, 1, 1},
        {"400 forward", 0x526AD4, 1, 1, 0, 1, false, false, true, 400, 0, 1},
        {"400 level 0", 0x526AD4, 0, -1, 0, 0, false, false, true, 400, 0, 1},
        {"400 option off", 0x526AD4, 3, -1, 0, 1, false, false, false, 400, 0, 0},
        {"400 backward by the first input", 0x526AD4, 1, 0, 0, 1, false, false, true, 400, 1, 1, -1},
        {"404 backward, side of index 2", 0x526BD6, 2, -1, 0, 1, false, false, true, 404, 1, 1},
        {"404 up without j8B", 0x526BD6, 0, 0, -1, 1, false, false, true, 404, 0, 1},
        {"404 up with j8B", 0x526BD6, 1, -1, -1, 1, false, true, true, 457, 0, 1},
        {"404 j8B at level 0", 0x526BD6, 0, -1, -1, 0, false, true, true, 404, 0, 2},
        {"406 backward", 0x526B35, 3, -1, 0, 0, false, false, true, 406, 1, 0},
        {"406 backward by the first input", 0x526B35, 0, 0, 0, 0, false, false, true, 406, 1, 0, -1},
        {"406 with j2B", 0x526B35, 0, -1, 0, 1, true, false, true, 456, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim::fake_host().reset();
        // With the option off, 400 neither asks the level nor marks the side.
        balance_settings.vorna_b_series_enable_4b_j4b = c.option;
        nb::vorna_j2b_enabled = c.j2b;
        nb::vorna_j8b_enabled = c.j8b;
        sim::balance_host_answers().routine_489610 = c.level;
        nb::vorna_back_b_flags[0] = nb::vorna_back_b_flags[1] = 9;
        HostObject p;
        p.set<uint8_t>(off::player_index, c.player_index);
        p.set<int32_t>(vo::input_horizontal_2, c.horizontal);
        p.set<int32_t>(vo::input_vertical_2, c.vertical);
        // A first horizontal input of -1 counts as backward even when the second input is 0.
        p.set<int32_t>(0x754, c.first_horizontal);
        auto r = run(c.site, 0x526536, regs(p.address()));
        ASSERT_TRUE(r.reached) << r.describe();
        EXPECT_EQ(r.stack_word(0), c.pushed);
        // One word pushed, and the same sequence is recorded in vorna_variant_sequence.
        EXPECT_EQ(r.regs.esp, r.entry_esp - 4);
        EXPECT_EQ(nb::vorna_variant_sequence, c.pushed);
        EXPECT_EQ(nb::vorna_back_b_flags[c.player_index % 2], c.flag);
        EXPECT_EQ(nb::vorna_back_b_flags[1 - c.player_index % 2], 9);  // the other side untouched
        // The level asked for is the input's own sequence, 400 or 404 (never the other).
        const uint32_t asked = c.site == 0x526AD4 ? 400u : 404u;
        auto queries = sim::fake_host().calls_to("game_routine_489610");
        EXPECT_EQ(queries.size(), c.level_queries);
        for (const auto& q : queries) EXPECT_EQ(q.args, std::vector<uint32_t>{asked});
        expect_kept(r);
    }
}

// A bullet is near when its side is marked, when its tick is at least 6, or when the target is
// less than 300 from its x of 100 in either direction: 399 and -199 are near, while 400 and -200
// are not.
TEST_P(VornaBSeriesHook, BulletIsNearByMarkTickOrDistance) {
    struct Case {
        const char* name;
        uint8_t mark;
        uint32_t tick;
        float target_x;
        bool near;
    };
    const Case cases[] = {
        {"marked", 1, 0, 1000.0f, true},          {"tick 6", 0, 6, 1000.0f, true},
        {"tick 5", 0, 5, 1000.0f, false},         {"299 away", 0, 0, 399.0f, true},
        {"300 away", 0, 0, 400.0f, false},        {"300 behind", 0, 0, -200.0f, false},
        {"299 behind", 0, 0, -199.0f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HostObject bullet, owner, target;
        owner.set<uint8_t>(off::player_index, 3);
        nb::vorna_back_b_flags[1] = c.mark;
        bullet.set<uint32_t>(off::owner, owner.address());
        bullet.set<uint32_t>(off::opponent, target.address());
        bullet.set<uint32_t>(off::sequence_tick, c.tick);
        bullet.set<float>(off::position_x, 100.0f);
        target.set<float>(off::position_x, c.target_x);
        // Reaching the near or far address is the test of the stub's decision.
        auto r = run(0x528AB5, c.near ? 0x528AF1 : 0x528AF8, regs(bullet.address()));
        ASSERT_TRUE(r.reached) << r.describe();
        expect_kept(r);
    }
    HostObject orphan;  // no owner, no target: only the tick decides
    // With no owner and no target, tick 0 takes the far exit.
    ASSERT_TRUE(run(0x528AB5, 0x528AF8, regs(orphan.address())).reached);
}

TEST_P(VornaBSeriesHook, FastTestsChooseTheirExitAndReplayTheLoads) {
    struct Case {
        uint32_t site;
        uint16_t sub, frame, tick;
        uint32_t resume;
        const char* reg;
    };
    // 5B takes 0x513FE2 only at subsequence 0, frame 3, tick 1. Both jB sites take their own exit
    // only at subsequence 0, frame 2, tick 2. Every other case goes to the shared exit, and either
    // way the named register holds 1.
    const Case cases[] = {
        {0x513FA7, 0, 3, 1, 0x513FE2, "edi"}, {0x513FA7, 0, 3, 2, 0x514088, "edi"}, {0x513FA7, 1, 3, 1, 0x514088, "edi"},
        {0x514410, 0, 2, 2, 0x51444B, "ebx"}, {0x51479C, 0, 2, 2, 0x5147D7, "ebx"},
        {0x514410, 0, 2, 1, 0x5144F1, "ebx"}, {0x51479C, 1, 2, 2, 0x5144F1, "ebx"},
    };
    for (const Case& c : cases) {
        HostObject p;
        p.set<uint16_t>(off::subsequence, c.sub);
        p.set<uint16_t>(off::frame_index, c.frame);
        p.set<uint16_t>(off::frame_tick, c.tick);
        auto r = run(c.site, c.resume, regs(p.address()));
        ASSERT_TRUE(r.reached) << std::hex << c.site << " " << r.describe();
        EXPECT_EQ(std::strcmp(c.reg, "edi") == 0 ? r.regs.edi : r.regs.ebx, 1u);
        expect_kept(r, c.reg);
    }
}

// The slow speed is copied at install; the fast 5B operand reads -74.
TEST_P(VornaBSeriesHook, SpeedOperandsReadTheirCells) {
    balance_settings.vorna_b_series_slow_bullet_speed = 1.0f;  // too late: copied at install
    // Each six-byte run, the two bytes before the operand and its four, executes the load, and st0
    // shows the value read.
    const std::pair<uint32_t, float> reads[] = {{0x528E60, 6.25f}, {0x528C51, 6.25f}, {0x528CAE, 6.25f}, {0x513FE4, -74.0f}};
    for (auto [operand, value] : reads) {
        auto r = sim::run_placed({operand - 2, operand + 4});
        ASSERT_TRUE(r.st0.has_value()) << r.describe();
        EXPECT_EQ(static_cast<float>(*r.st0), value) << std::hex << operand;
    }
}

// Copies the float's bits, so arguments passed as 32-bit words can be compared exactly.
uint32_t bits(float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}

// The launcher aims (bounded to -20..20, or ..80 for 406), fires a pair through slot 17 with
// colours c and c + 7, and counts the pair; in random mode the first pair picks the colour.
TEST_P(VornaBSeriesHook, QelPatternFiresAPairWithItsColour) {
    struct Case {
        const char* name;
        uint32_t remembered;
        uint16_t fired;
        int32_t colours;
        double aim_answer;  // the host's aim, before it is negated
        float parameter_1;
        float aim, colour;
        uint32_t id;
        float speed;
    };
    // Aim is the negated answer bounded to -20..20, or up to 80 for 406: -50 gives 20, -95 gives
    // 80, and 30 gives -20. Outside random mode, colour is (fired + 1) % 7 on the signed count, so
    // 0xFFFE (-2) gives -1. Parameter 1 of 40 or 39.95 gives id 804 at speed 30; 0 or 40.1 give
    // 800 at 12.5.
    const Case cases[] = {
        {"bounded above", 404, 0, 0, -50.0, 0.0f, 20.0f, 1.0f, 800, 12.5f},
        {"406 bounded at 80", 406, 2, 0, -95.0, 40.0f, 80.0f, 3.0f, 804, 30.0f},
        {"bounded below", 406, 6, 0, 30.0, 40.1f, -20.0f, 0.0f, 800, 12.5f},
        {"signed remainder", 404, 0xFFFE, 0, -5.0, 39.95f, 5.0f, -1.0f, 804, 30.0f},
        {"random, first pair", 406, 0, 4, -5.0, 0.0f, 5.0f, 4.0f, 800, 12.5f},
        {"random, later pair", 4, 3, 4, -5.0, 0.0f, 5.0f, 4.0f, 800, 12.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim::fake_host().reset();
        sim::fake_host().random_values = {15, 3};  // angle + 5, then colour 3 + 1
        sim::character_host_answers().routine_409760 = c.aim_answer;
        balance_settings.vorna_b_series_bullet_colors = c.colours;
        HostObject launcher, owner, target;
        const float parameters[2] = {0.0f, c.parameter_1};
        launcher.set<uint32_t>(off::owner, owner.address());
        launcher.set<uint32_t>(off::opponent, target.address());
        launcher.set<uint32_t>(vo::owner_sequence_at_creation, c.remembered);
        launcher.set<uint16_t>(vo::bullets_fired, c.fired);
        // The launcher keeps the address of this local array, which lives through the run.
        launcher.set<uint32_t>(vo::parameters, u32(parameters));
        launcher.set<int8_t>(off::direction, -1);
        launcher.set<float>(off::position_x, 300.0f);
        launcher.set<float>(off::position_y, 50.0f);
        auto r = run(0x528820, 0x5289A5, regs(launcher.address()));
        ASSERT_TRUE(r.reached) << r.describe();
        expect_kept(r);
        EXPECT_EQ(launcher.get<float>(vo::last_aim_angle), c.aim);
        // One pair raises the count by exactly one.
        EXPECT_EQ(launcher.get<uint16_t>(vo::bullets_fired), static_cast<uint16_t>(c.fired + 1));
        auto fired = sim::fake_host().calls_to("object_slot17");
        ASSERT_EQ(fired.size(), 2u);
        for (int i = 0; i < 2; ++i) {
            const auto& w = fired[i].args;
            ASSERT_GE(w.size(), 11u);
            EXPECT_EQ(fired[i].self, launcher.address());
            EXPECT_EQ(w[0], c.id);
            EXPECT_EQ(w[1], bits(280.0f));
            EXPECT_EQ(w[2], bits(55.0f));
            EXPECT_EQ(w[3], 0xFFFFFFFFu);
            EXPECT_EQ(w[4], 1u);
            EXPECT_EQ(w[6], 4u);
            EXPECT_EQ(w[7], bits(c.aim + 5.0f));
            EXPECT_EQ(w[8], bits(c.speed));
            // Both bullets share an angle of aim + 5, the first random value. The second bullet's
            // colour is the first's plus 7. x 280 is 300 + 20 × -1, and y is 50 + 5.
            EXPECT_EQ(w[9], bits(c.colour + 7.0f * static_cast<float>(i)));
            EXPECT_EQ(w[10], 0u);
        }
        auto aimed_at = sim::fake_host().calls_to("game_routine_464980");
        // The aim query is made once, on the owner and not on the launcher.
        ASSERT_EQ(aimed_at.size(), 1u);
        EXPECT_EQ(aimed_at[0].self, owner.address());
    }
    HostObject orphan;  // no owner and no target: nothing fired
    sim::fake_host().reset();
    ASSERT_TRUE(run(0x528820, 0x5289A5, regs(orphan.address())).reached);
    EXPECT_TRUE(sim::fake_host().calls_to("object_slot17").empty());
}

}  // namespace
