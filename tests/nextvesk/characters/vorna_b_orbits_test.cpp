// Vorna's j2B and j8B with the B-series installer: what each move's option writes, that the
// installer runs once however many moves ask for it, and every stub, handler and routine run from
// its host site (or the dispatch site that reaches it) with the stack 4, 8 and 12 bytes off 16.
#include <cmath>
#include <string>
#include <vector>

#include "balance_byte_map.h"
#include "balance_test_support.h"
#include "hook/code_writer.h"
#include "host/characters/vorna.h"
#include "nextvesk/balance/characters/vorna/b_series_hooks.h"
#include "nextvesk/balance/characters/vorna/b_series_orbits.h"
#include "nextvesk/balance/characters/vorna/vorna_shared.h"
#include "set_gates.h"
#include "sim/host/host_character_routines.h"
#include "sim/runner/site_operands.h"
#include "vorna_test_support.h"

namespace {

using namespace balance_test;
using nextvesk::BalanceSettings;
using nextvesk::balance_settings;
namespace nb = nextvesk::balance;
namespace off = host::offsets;
namespace vo = host::offsets::vorna;

// Entry and exit addresses for run(). The 402 handler test runs from the player-A site to its
// resume address. The j2B and j8B handler tests and the air-routine test stop instead at the
// extra-call address.
constexpr uint32_t kPlayerA = 0x510582, kPlayerAResume = 0x510589, kPlayerAExtraCall = 0x51067D;
// The end-handler test runs from this site and must reach the handled address.
constexpr uint32_t kPlayerB = 0x5235E4, kPlayerBHandled = 0x52362E;
// The host's own motion of a B bullet, whose last instruction is the store at 0x527C2D.
constexpr uint32_t kBulletMotion = 0x527C21, kOrbitContinue = 0x527F9E;
// The route stub's two exits. Reaching kRouteFollows or kRouteHost is how the route test tells
// which way the stub chose.
constexpr uint32_t kRoute = 0x527B4E, kRouteFollows = 0x527BBD, kRouteHost = 0x527B59;

// The installer's state lives for the process, as in the game, where the installer runs once. Here
// every test starts as a fresh process: whatever resets the balance world clears it too, so the
// order tests run in never decides whether the installer's rows are written.
const bool b_series_state_reset = (sim::on_balance_host_reset([] {
                                       // Clearing the installed flag is what lets the next
                                       // install_with write the installer's host bytes again. The
                                       // enable flags and both sides' orbits are cleared as well,
                                       // so no test starts with another test's orbit or move
                                       // switches.
                                       nb::vorna_b_series_installed = 0;
                                       nb::vorna_j2b_enabled = nb::vorna_j8b_enabled = 0;
                                       nb::vorna_b_orbit[0] = nb::vorna_b_orbit[1] = {};
                                   }),
                                   true);

// The installer's host bytes: written when either move asks for it, 0x526B1B ending as j2B's 456
// because j2B's own row comes after the installer it called.
std::vector<Expect> b_orbit_writes(const BalanceSettings& s) {
    // Builds the rows expected for the current settings; an empty list means nothing beyond the
    // other registered rows.
    std::vector<Expect> out;
    const bool j2b = s.vorna_b_series_enable_j2b, j8b = s.vorna_b_series_enable_j8b;
    // No patch level, or neither move enabled, means the installer never runs, so it adds no rows.
    if (s.vorna_patch_level.empty() || !(j2b || j8b)) return out;
    // Three jumps are written: at the bullet-motion store, at the route site and at the 5B path.
    // 0x526B1B then holds 456 when j2B is on (alone or with j8B) and 404 for j8B alone.
    out = {jump(0x527C2D), jump(0x527B4E), jump(0x5269EE), fixed(0x526B1B, le32(j2b ? 456 : 404))};
    return out;
}
// The bool only forces the registration to run during static initialisation, before any test
// checks the byte map.
const bool b_orbits_registered = register_set_writes("vorna b orbits", b_orbit_writes);

// Returns the handler stored in the table's entry as an untyped pointer, so it can be compared
// with fn(...) or nullptr.
const void* handler_at(const nb::SequenceHandlerTable& table, uint32_t index) {
    return reinterpret_cast<const void*>(table[index].handler);
}
// Gives a handler function the same pointer type as handler_at, so EXPECT_EQ compares addresses.
const void* fn(nb::SequenceHandlerFn f) { return reinterpret_cast<const void*>(f); }

// Resets first, so each call starts from pristine host bytes and cleared B-series state (through
// the reset hook above). Only then are the settings written, because install_balance_patches reads
// them.
void install_with(bool j2b, bool j8b) {
    reset_balance_world();
    balance_settings.vorna_patch_level = "i";
    balance_settings.global_crushed_orb_regen_lv_4 = 0;  // its default would add the orb jump
    balance_settings.vorna_b_series_enable_j2b = j2b;
    balance_settings.vorna_b_series_enable_j8b = j8b;
    nextvesk::install_balance_patches();
}

// The sequence the host's j5B path at 0x526B1A pushes, run as it stands.
uint32_t j5b_path_push() { return sim::run_placed({0x526B1A, 0x526B1F}).stack_word(0); }

// Checks each of the four on/off combinations for the byte map, the j5B push, the handler entries
// and the three state cells.
TEST(VornaBOrbitByteMap, EachMoveRunsTheInstallerOnceAndWritesItsOwnEntries) {
    // j5b_push is the word the j5B path pushes once the installer and the moves' rows are in
    // place.
    struct Case {
        const char* name;
        bool j2b, j8b;
        uint32_t j5b_push;
    };
    // With both, a second installer run (at j8B's request) would leave 404 behind.
    const Case cases[] = {{"neither", false, false, 406}, {"j2B", true, false, 456}, {"j8B", false, true, 404},
                          {"both", true, true, 456}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        install_with(c.j2b, c.j8b);
        EXPECT_TRUE(nb::install_faults().empty());
        expect_byte_map(vorna_test::vorna_run_writes());
        // Neither move leaves the host's 406. j8B alone gets the installer's 404. j2B gets 456,
        // because its own row overwrites the installer's value.
        EXPECT_EQ(j5b_path_push(), c.j5b_push);
        // The installer runs for either move, so 402's handler and the installed flag follow
        // "either", while the 456 and 457 entries follow each move alone.
        const bool installed = c.j2b || c.j8b;
        EXPECT_EQ(handler_at(nb::player_handlers_a, 402), installed ? fn(nb::vorna_b_402_handler) : nullptr);
        EXPECT_EQ(handler_at(nb::player_handlers_a, 456), c.j2b ? fn(nb::vorna_j2b_handler) : nullptr);
        // Each move sets its entry in both tables: its own handler in player_handlers_a, and the
        // shared end handler in player_handlers_b.
        EXPECT_EQ(handler_at(nb::player_handlers_b, 456), c.j2b ? fn(nb::vorna_b_orbit_end_handler) : nullptr);
        EXPECT_EQ(handler_at(nb::player_handlers_a, 457), c.j8b ? fn(nb::vorna_j8b_handler) : nullptr);
        EXPECT_EQ(handler_at(nb::player_handlers_b, 457), c.j8b ? fn(nb::vorna_b_orbit_end_handler) : nullptr);
        EXPECT_EQ(nb::vorna_j2b_enabled, c.j2b);
        EXPECT_EQ(nb::vorna_j8b_enabled, c.j8b);
        EXPECT_EQ(nb::vorna_b_series_installed, installed);
    }
    // Leaves a reset world behind, so tests outside this suite do not inherit the installed state.
    reset_balance_world();
}

// In the game the balance installer runs once a process; should it run again, the B-series
// installer stays done and only the moves' own rows are written.
TEST(VornaBOrbitByteMap, ALaterRunInTheSameProcessFindsTheInstallerDone) {
    // The first run, with j8B only, executes the installer, which writes 404.
    install_with(false, true);
    ASSERT_EQ(j5b_path_push(), 404u);
    // Restores the host's bytes. The test relies on vorna_b_series_installed surviving this, as it
    // would in a second run within one game process.
    sim::reset_host();
    // The handler tables are emptied as well, so the entries checked below come only from the
    // second run.
    for (auto* table : {&nb::player_handlers_a, &nb::player_handlers_b}) *table = {};
    nextvesk::install_balance_patches();
    // The j5B path is back to the host's 406: the installer is skipped, and j8B's own row does not
    // touch 0x526B1B.
    EXPECT_EQ(j5b_path_push(), 406u);
    // The first byte at each installer site is still the pristine host byte, so none of the
    // installer's jumps was written again.
    for (uint32_t site : {0x527C2Du, 0x527B4Eu, 0x5269EEu}) EXPECT_EQ(hook::read_bytes(site, 1)[0], sim::host().pristine(site));
    // The 402 entry is written only by the installer, so it stays empty after the second run.
    EXPECT_EQ(handler_at(nb::player_handlers_a, 402), nullptr);
    EXPECT_EQ(handler_at(nb::player_handlers_a, 457), fn(nb::vorna_j8b_handler));
    reset_balance_world();
}

// Installs both moves once per test, so every stub and handler below is live.
class VornaBOrbits : public BalanceHookTest {
protected:
    void SetUp() override {
        install_with(true, true);
        balance_settings.vorna_spirit_sp_delay_b = 77;  // read when the spirit is spent, not at install
        ASSERT_TRUE(nb::install_faults().empty());
    }
};
// Instantiates each TEST_P below once for every stack misalignment the suite runs with.
BALANCE_MISALIGNED(VornaBOrbits);

// Both moves installed: the B inputs start them from the cells their rows set, j8B on an upward
// input when the host's level of 404 is not 0.
TEST_P(VornaBOrbits, TheBInputsStartJ2bAndJ8b) {
    // The host answers 1 for the level query. A non-zero level is what lets an upward 404 input
    // turn into j8B.
    sim::balance_host_answers().routine_489610 = 1;
    HostObject p;
    // A vertical input of -1 is the upward input that j8B needs.
    p.set<int32_t>(vo::input_vertical_1, -1);
    // The 406 input site; with j2B enabled, it pushes 456 instead.
    auto r = run(0x526B35, 0x526536, marked_registers(p.address()));
    ASSERT_TRUE(r.reached) << r.describe();
    EXPECT_EQ(r.stack_word(0), 456u);
    // Clears the recorded calls, so only the 404 run's level queries are counted below.
    sim::fake_host().reset();
    r = run(0x526BD6, 0x526536, marked_registers(p.address()));
    ASSERT_TRUE(r.reached) << r.describe();
    EXPECT_EQ(r.stack_word(0), 457u);
    // The 404 site asks for the level exactly once, and for its own sequence, 404.
    auto asked = sim::fake_host().calls_to("game_routine_489610");
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].args, std::vector<uint32_t>{404});
}

TEST_P(VornaBOrbits, The5bPathPushes402AndChoosesIt) {
    // Both cells are seeded with 0xBAD, so the test can see that the stub writes 402 into each.
    nb::vorna_pushed_sequence = nb::vorna_variant_sequence = 0xBAD;
    HostObject p;
    const sim::Registers in = marked_registers(p.address());
    auto r = run(0x5269EE, 0x526536, in);
    ASSERT_TRUE(r.reached) << r.describe();
    EXPECT_EQ(r.stack_word(0), 402u);
    // Exactly one word was pushed, and nothing else is left on the stack.
    EXPECT_EQ(r.regs.esp, r.entry_esp - 4);
    EXPECT_EQ(nb::vorna_pushed_sequence, 402u);
    EXPECT_EQ(nb::vorna_variant_sequence, 402u);
    r.regs.esp += 4;  // the push undone: every register and flag as it was
    expect_registers_kept(r, in);
}

// Gives fixed orbit numbers for the tests to compute against: centre (300, 200), radius 100,
// y_scale 0.5, angle 0.5, angle0 1, step 0.25 and velocity (3, -2).
nb::VornaBOrbit sample_orbit(uint32_t move) {
    // Value-initialised, so any field not set below is zero.
    nb::VornaBOrbit r{};
    r.facing = 1;
    r.move_id = move;
    r.vx = 3.0f;
    r.vy = -2.0f;
    r.angle = 0.5f;
    r.angle0 = 1.0f;
    r.step = 0.25f;
    r.y_scale = 0.5f;
    r.radius = 100.0f;
    r.centre_x = 300.0f;
    r.centre_y = 200.0f;
    return r;
}

// The bullet's motion: the host's store popped off the FPU, then the orbit of its owner's side (or
// the straight flight of 402's bullets) moves it.
TEST_P(VornaBOrbits, OrbitStubTakesTheHostsStoreOffTheFpuAndMovesTheBullet) {
    // Each case places a bullet under an owner on side 1 and checks how its motion uses that
    // side's orbit.
    struct Case {
        const char* name;
        uint32_t move;
        uint16_t subsequence;
        uint32_t tick;
        double t;  // the orbit's time for the bullet, -1 for a straight flight
    };
    // The expected angle is angle0 + step × t. For example, j2B at subsequence 7, tick 2 gives t =
    // 20 and angle 1 + 0.25 × 20 = 6. Position uses the stored angle 0.5, so x = cos 0.5 × 100 +
    // 300 ≈ 387.76 and y = sin 0.5 × 100 × 0.5 + 200 ≈ 223.97.
    const Case cases[] = {
        {"j2B, subsequence 7", 456, 7, 2, 2 * 10.0},
        {"j8B, subsequence 7", 457, 7, 2, 2 * 7.5},
        {"j8B, subsequence 8", 457, 8, 1, 3 * 7.5 + 1 + 1},
        {"j2B, subsequence 9", 456, 9, 4, 3 * 10.0 + 3 + 4},
        {"j8B, subsequence 5", 457, 5, 0, 3 * 7.5 + 42},
        {"j2B, other subsequence", 456, 6, 9, 0},
        {"402, its first tick of 7", 402, 7, 0, -1},
        {"402, later", 402, 7, 1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Index 3 plays on side 1; side 0 holds another orbit, which the bullet must not follow.
        nb::vorna_b_orbit[1] = sample_orbit(c.move);
        // Side 0's centre is put at -999, so a bullet that followed the wrong side would land far
        // from the expected position.
        nb::vorna_b_orbit[0] = sample_orbit(457);
        nb::vorna_b_orbit[0].centre_x = -999.0f;
        HostObject owner, bullet;
        // Player index 3 is side 1 (index % 2).
        owner.set<uint8_t>(off::player_index, 3);
        bullet.set<uint32_t>(off::owner, owner.address());
        bullet.set<uint16_t>(off::subsequence, c.subsequence);
        bullet.set<uint32_t>(off::sequence_tick, c.tick);
        bullet.set<int8_t>(off::direction, -1);
        bullet.set<float>(off::position_x, 50.0f);
        bullet.set<float>(off::position_y, 60.0f);
        bullet.set<float>(off::speed_x, 5.0f);
        bullet.set<float>(off::speed_y, 1.0f);
        const sim::Registers in = marked_registers(bullet.address());
        // Runs from the start of the host's motion through the stub to the orbit's continue
        // address.
        auto r = run(kBulletMotion, kOrbitContinue, in);
        ASSERT_TRUE(r.reached) << r.describe();
        // A depth of 0 shows that the value the host's store left on the FPU was popped.
        EXPECT_EQ(r.fpu_depth, 0);
        expect_registers_kept(r, in);
        const nb::VornaBOrbit& o = nb::vorna_b_orbit[1];
        if (c.t >= 0) {
            EXPECT_NEAR(bullet.get<float>(off::position_x), std::cos(0.5) * 100 + 300, 1e-3);
            EXPECT_NEAR(bullet.get<float>(off::position_y), std::sin(0.5) * 100 * 0.5 + 200, 1e-3);
            EXPECT_NEAR(o.angle, 0.25 * c.t + 1.0, 1e-5);
        } else {
            // In a straight flight, x moves by speed_x × direction and y by speed_y. On tick 0 the
            // speed is first taken from the orbit's (3, -2): 50 − 3 = 47 and 60 − 2 = 58. Later
            // ticks keep (5, 1): 50 − 5 = 45 and 60 + 1 = 61.
            const bool first = c.tick == 0;
            EXPECT_EQ(bullet.get<float>(off::speed_x), first ? 3.0f : 5.0f);
            EXPECT_EQ(bullet.get<float>(off::speed_y), first ? -2.0f : 1.0f);
            EXPECT_EQ(bullet.get<float>(off::position_x), first ? 47.0f : 45.0f);
            EXPECT_EQ(bullet.get<float>(off::position_y), first ? 58.0f : 61.0f);
            EXPECT_EQ(o.angle, 0.5f);
        }
        // Side 0's orbit keeps its angle in every case.
        EXPECT_EQ(nb::vorna_b_orbit[0].angle, 0.5f);
    }
    HostObject orphan;  // no owner: the host's value is still popped, the bullet stays where it was
    orphan.set<float>(off::position_x, 50.0f);
    orphan.set<float>(off::speed_x, 5.0f);
    auto r = run(kBulletMotion, kOrbitContinue, marked_registers(orphan.address()));
    ASSERT_TRUE(r.reached) << r.describe();
    EXPECT_EQ(r.fpu_depth, 0);
    // Without an owner, the position is left at 50.
    EXPECT_EQ(orphan.get<float>(off::position_x), 50.0f);
}

TEST_P(VornaBOrbits, RouteFollowsTheOwnersBMoveOrGoesTheHostsWay) {
    struct Case {
        const char* name;
        uint16_t subsequence;
        bool owned;
        int16_t owner_sequence;
        uint16_t owner_subsequence;
        uint32_t resume;
    };
    // These cases follow the owner's move: a subsequence past 9 even with no owner, or an owner in
    // 402, 404 or 456. These go the host's way: an owner in 457 at subsequence 5, an owner in 406,
    // or no owner at subsequence 9.
    const Case cases[] = {
        {"past subsequence 9", 10, false, 0, 0, kRouteFollows},
        {"owner in 402", 3, true, 402, 0, kRouteFollows},
        {"owner in 404", 9, true, 404, 4, kRouteFollows},
        {"owner in 456", 0, true, 456, 6, kRouteFollows},
        {"owner in 457 at 5", 0, true, 457, 5, kRouteHost},
        {"owner in 406", 0, true, 406, 0, kRouteHost},
        {"no owner", 9, false, 0, 0, kRouteHost},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HostObject owner, bullet;
        owner.sequence(c.owner_sequence);
        owner.set<uint16_t>(off::subsequence, c.owner_subsequence);
        bullet.set<uint16_t>(off::subsequence, c.subsequence);
        if (c.owned) bullet.set<uint32_t>(off::owner, owner.address());
        const sim::Registers in = marked_registers(bullet.address());
        // The resume address is the case's expected exit, so reaching it proves the branch taken.
        auto r = run(kRoute, c.resume, in);
        ASSERT_TRUE(r.reached) << r.describe();
        expect_registers_kept(r, in);
    }
}

TEST_P(VornaBOrbits, Handler402ClearsItsSidesOrbitOnItsFirstTick) {
    struct Case {
        const char* name;
        uint16_t subsequence;
        uint32_t tick;
        bool cleared;
    };
    // Only subsequence 0 on tick 0 clears the orbit; tick 1 or subsequence 1 leaves it alone.
    const Case cases[] = {{"first tick", 0, 0, true}, {"tick 1", 0, 1, false}, {"subsequence 1", 1, 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both sides start with a 456 orbit, so a clear shows up as move_id 402, and the other
        // side must still read 456.
        nb::vorna_b_orbit[0] = nb::vorna_b_orbit[1] = sample_orbit(456);
        HostObject p;
        p.sequence(402);
        p.set<uint8_t>(off::player_index, 3);
        p.set<uint16_t>(off::subsequence, c.subsequence);
        p.set<uint32_t>(off::sequence_tick, c.tick);
        auto r = run(kPlayerA, kPlayerAResume, marked_registers(p.address()));
        ASSERT_TRUE(r.reached) << r.describe();
        const nb::VornaBOrbit& o = nb::vorna_b_orbit[1];
        if (c.cleared) {
            EXPECT_EQ(o.facing, 0);
            EXPECT_EQ(o.move_id, 402u);
            // A cleared orbit holds facing 0, move 402 and vx 27.5, with every other field zero
            // except angle0.
            EXPECT_EQ(o.vx, 27.5f);
            for (float zero : {o.vy, o.angle, o.step, o.y_scale, o.radius, o.centre_x, o.centre_y}) EXPECT_EQ(zero, 0.0f);
            EXPECT_EQ(o.angle0, 1.0f);  // kept
        } else {
            EXPECT_EQ(o.move_id, 456u);
            EXPECT_EQ(o.vx, 3.0f);
        }
        EXPECT_EQ(nb::vorna_b_orbit[0].move_id, 456u);  // the other side untouched
    }
}

// The first tick starts the side's orbit; every tick keeps its centre beside the player.
TEST_P(VornaBOrbits, J2bAndJ8bStartTheirSidesOrbitAndKeepItsCentreWithThePlayer) {
    struct Case {
        const char* name;
        int16_t sequence;
        uint8_t player_index;
        int8_t d;
        uint32_t tick;
        nb::VornaBOrbit want;
    };
    // The step of a freshly started orbit; its sign follows the facing.
    constexpr float kStep = 0.0436332f;
    // Fields in order are facing, move_id, vx, vy, angle, angle0, step, y_scale, radius, centre_x
    // and centre_y. The centres fit x + d × (radius + 20): 100 + (110 + 20) = 230 and 100 − (100 +
    // 20) = −20. The y offset follows the player's sequence, 50 + 90 for 456 and 50 + 210 for 457,
    // even on the later j8B tick, whose stored move_id stays 456.
    const Case cases[] = {
        {"j2B facing right", 456, 3, 1, 0, {1, 456, 0, 0, -3.14159265f, -3.14159265f, kStep, 0.67f, 110, 230, 140}},
        {"j2B facing left", 456, 2, -1, 0, {-1, 456, 0, 0, 0, 0, -kStep, 0.67f, 110, -30, 140}},
        {"j8B", 457, 1, 1, 0, {1, 457, 0, 0, 4.71239f, 4.71239f, kStep, 1.67f, 50, 170, 260}},
        {"j2B later tick", 456, 3, -1, 7, {1, 456, 3, -2, 0.5f, 1.0f, 0.25f, 0.5f, 100, -20, 140}},
        {"j8B later tick", 457, 0, 1, 7, {1, 456, 3, -2, 0.5f, 1.0f, 0.25f, 0.5f, 100, 220, 260}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The side is player_index % 2; both orbits are reset to the sample each case.
        const int side = c.player_index % 2;
        nb::vorna_b_orbit[0] = nb::vorna_b_orbit[1] = sample_orbit(456);
        HostObject p;
        p.sequence(c.sequence);
        p.set<uint8_t>(off::player_index, c.player_index);
        p.set<int8_t>(off::direction, c.d);
        p.set<uint16_t>(off::subsequence, 1);  // no bullet or spirit from the air routine
        p.set<uint32_t>(off::sequence_tick, c.tick);
        // The first-tick cases run at subsequence 0 instead, the only subsequence that the 402
        // test shows starting anything on tick 0.
        if (c.tick == 0) p.set<uint16_t>(off::subsequence, 0);
        p.set<uint16_t>(off::frame_index, 1);
        p.set<float>(off::position_x, 100.0f);
        p.set<float>(off::position_y, 50.0f);
        auto r = run(kPlayerA, kPlayerAExtraCall, marked_registers(p.address()));
        ASSERT_TRUE(r.reached) << r.describe();
        const nb::VornaBOrbit& o = nb::vorna_b_orbit[side];
        EXPECT_EQ(o.facing, c.want.facing);
        EXPECT_EQ(o.move_id, c.want.move_id);
        EXPECT_EQ(o.vx, c.want.vx);
        EXPECT_EQ(o.vy, c.want.vy);
        // Angles and steps come from computation, so they are compared within float tolerance. The
        // remaining fields must match exactly.
        EXPECT_FLOAT_EQ(o.angle, c.want.angle);
        EXPECT_FLOAT_EQ(o.angle0, c.want.angle0);
        EXPECT_FLOAT_EQ(o.step, c.want.step);
        EXPECT_FLOAT_EQ(o.y_scale, c.want.y_scale);
        EXPECT_EQ(o.radius, c.want.radius);
        EXPECT_EQ(o.centre_x, c.want.centre_x);
        EXPECT_EQ(o.centre_y, c.want.centre_y);
        EXPECT_EQ(nb::vorna_b_orbit[1 - side].centre_x, 300.0f);  // the other side untouched
    }
}

// A call with more than two arguments is reduced to its name, so create_object appears bare.
// Shorter calls are written with their arguments, as in "game_routine_464980(2)".
std::string described(const sim::HostCall& call) {
    if (call.args.size() > 2) return call.routine;
    std::string out = call.routine + "(";
    for (size_t i = 0; i < call.args.size(); ++i) out += (i ? "," : "") + std::to_string(call.args[i]);
    return out + ")";
}

// The moves' air routine, run as the dispatcher's extra call: j2B fires on frame 4, j8B on frame 2.
TEST_P(VornaBOrbits, AirRoutineRunsInPlaceOfTheHostsForBothMoves) {
    struct Case {
        const char* name;
        int16_t sequence;
        uint16_t subsequence, frame, frame_tick;
        uint32_t tick;
        bool landing, slot2_asked;
        std::vector<std::string> calls;
        float speed_y;
        uint32_t state;
    };
    // The landing check and the slot-2 query happen in every case, so these two names start most
    // expected lists.
    const std::string land = "game_routine_487ea0()", asked = "game_routine_438c60()";
    // Case fields, after the name, are sequence, subsequence, frame, frame_tick, tick, landing,
    // slot2_asked, calls, speed_y and state. In the spirit case, game_consume_spirit receives the
    // 77 set in SetUp. Speed_y starts at 10 and is lowered only from subsequence 2 on; at
    // subsequence 2 that happens from tick 8.
    const Case cases[] = {
        {"j2B bullet frame", 456, 0, 4, 0, 5, false, false,
         {land, asked, "game_create_object", "game_routine_464980(2)"}, 10.0f, 0},
        {"j8B bullet frame", 457, 0, 2, 0, 5, false, false,
         {land, asked, "game_create_object", "game_routine_464980(2)"}, 10.0f, 0},
        {"j8B at j2B's frame", 457, 0, 4, 0, 5, false, false, {land, asked}, 10.0f, 0},
        {"bullet frame, later tick", 456, 0, 4, 1, 5, false, false, {land, asked}, 10.0f, 0},
        {"first frame", 457, 0, 0, 1, 3, false, false, {land, asked}, 10.0f, 1},
        {"spirit tick", 456, 0, 1, 1, 11, false, false,
         {land, asked, "game_routine_487870(30)", "game_consume_spirit(200,77)"}, 10.0f, 1},
        {"subsequence 2 early", 456, 2, 0, 0, 7, false, false, {land, asked}, 10.0f, 0},
        {"subsequence 2 at 8", 456, 2, 0, 0, 8, false, false, {land, asked}, 9.6f, 0},
        {"subsequence 2 at 24", 457, 2, 0, 0, 24, false, false, {land, asked, "game_object_base_slot5()"}, 9.6f, 0},
        {"subsequence 3 at 19", 456, 3, 0, 0, 19, false, false, {land, asked}, 9.0f, 0},
        {"subsequence 3 at 20", 456, 3, 0, 0, 20, false, false, {land, asked, "game_object_base_slot3(4)"}, 9.0f, 0},
        {"subsequence 4", 457, 4, 0, 0, 0, false, false, {land, asked}, 7.0f, 0},
        {"landing in 4", 456, 4, 0, 0, 0, true, false,
         {land, "game_object_base_slot3(5)", "game_routine_4397f0()", "game_routine_4636b0()", asked}, 7.0f, 0},
        {"landing in 5 goes on", 456, 5, 0, 0, 0, true, false,
         {"game_routine_487ca0()", land, asked, "game_object_base_slot2(9)"}, 9.0f, 0},
        {"the host asks for slot 2", 457, 1, 0, 0, 0, false, true, {land, asked, "game_object_base_slot2(0)"}, 10.0f, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim::fake_host().reset();
        // The landing answer and the slot-2 answer vary per case. 12 is the ground height that a
        // landing at subsequence 4 or below takes for position_y.
        sim::balance_host_answers().routine_487ea0 = c.landing;
        sim::balance_host_answers().routine_4397f0 = 12.0f;
        sim::character_host_answers().routine_438c60 = c.slot2_asked;
        HostObject p;
        p.sequence(c.sequence);
        p.set<uint16_t>(off::subsequence, c.subsequence);
        p.set<uint16_t>(off::frame_index, c.frame);
        p.set<uint16_t>(off::frame_tick, c.frame_tick);
        p.set<uint32_t>(off::sequence_tick, c.tick);
        p.set<int8_t>(off::direction, -1);
        p.set<float>(off::position_x, 100.0f);
        p.set<float>(off::position_y, 50.0f);
        p.set<float>(off::speed_y, 10.0f);
        p.set<float>(off::gravity, 2.0f);
        const sim::Registers in = marked_registers(p.address());
        auto r = run(kPlayerA, kPlayerAExtraCall, in);
        ASSERT_TRUE(r.reached) << r.describe();
        // Only ebx and edi are required to survive the dispatcher's extra call.
        EXPECT_EQ(r.regs.ebx, in.ebx);
        EXPECT_EQ(r.regs.edi, in.edi);
        std::vector<std::string> names;
        for (const auto& call : sim::fake_host().calls) {
            names.push_back(described(call));
            // Every host routine the air routine calls is called on the player itself.
            EXPECT_EQ(call.self, p.address()) << call.routine;
        }
        EXPECT_EQ(names, c.calls);
        EXPECT_FLOAT_EQ(p.get<float>(off::speed_y), c.speed_y);
        EXPECT_EQ(p.get<uint32_t>(off::object_state), c.state);
        if (c.landing && c.subsequence <= 4) {
            EXPECT_EQ(p.get<float>(off::position_y), 12.0f);
        }
        for (const auto& made : sim::fake_host().calls_to("game_create_object")) {
            // Bullet 801 is made at x 80 = 100 + 20 × -1 (direction -1) and y 140 = 50 + 90.
            // args[5] is taken from the call itself, so it is not checked.
            const std::vector<uint32_t> want = {801,           bits(80.0f), bits(140.0f), 0xFFFFFFFFu, 1, made.args[5], 3,
                                                bits(0.0f),    bits(0.0f),  bits(7.0f)};
            EXPECT_EQ(made.args, want);
        }
    }
}

// For both moves, speed and gravity end at a fifth: 10 → 2, -5 → -1 and 3 → 0.6. The object state
// and both move-end words are cleared, flag 7f4 is set, and no host routine is called.
TEST_P(VornaBOrbits, EndHandlerSlowsThePlayerAndClearsTheMove) {
    for (int16_t sequence : {456, 457}) {
        SCOPED_TRACE(sequence);
        sim::fake_host().reset();
        HostObject p;
        p.sequence(sequence);
        p.set<float>(off::speed_x, 10.0f);
        p.set<float>(off::speed_y, -5.0f);
        p.set<float>(off::gravity, 3.0f);
        p.set<uint32_t>(off::object_state, 1);
        p.set<uint32_t>(vo::move_end_7d0, 0xFFFFFFFF);
        p.set<uint32_t>(vo::move_end_7d6, 0xFFFFFFFF);
        const sim::Registers in = marked_registers(p.address());
        auto r = run(kPlayerB, kPlayerBHandled, in);
        ASSERT_TRUE(r.reached) << r.describe();
        EXPECT_EQ(p.get<float>(off::speed_x), 2.0f);
        EXPECT_EQ(p.get<float>(off::speed_y), -1.0f);
        EXPECT_EQ(p.get<float>(off::gravity), 0.6f);
        EXPECT_EQ(p.get<uint32_t>(off::object_state), 0u);
        EXPECT_EQ(p.get<uint8_t>(vo::move_flag_7f4), 1);
        EXPECT_EQ(p.get<uint32_t>(vo::move_end_7d0), 0u);
        EXPECT_EQ(p.get<uint32_t>(vo::move_end_7d6), 0u);
        EXPECT_TRUE(sim::fake_host().calls.empty());
    }
}

}  // namespace
