// Vorna's direct 5B/j5B and alternative 6B/j6B: the rows and entries each option writes, and every
// routine and handler run from the dispatch site that reaches it in the simulated host, with the
// stack 4, 8 and 12 bytes off 16.
#include <cstring>
#include <string>
#include <vector>

#include "balance_byte_map.h"
#include "balance_test_support.h"
#include "hook/code_writer.h"
#include "host/characters/vorna.h"
#include "nextvesk/balance/characters/vorna/b_series_direct_shots.h"
#include "nextvesk/balance/dispatch_tables.h"
#include "set_gates.h"
#include "sim/host/fake_host.h"
#include "sim/host/host_character_routines.h"
#include "sim/runner/site_operands.h"
#include "vorna_test_support.h"

namespace {

using namespace balance_test;
using nextvesk::BalanceSettings;
using nextvesk::balance_settings;
namespace nb = nextvesk::balance;
namespace off = host::offsets;
namespace own = host::offsets::vorna::direct_shots;
using S = BalanceSettings;
using Trace = std::vector<std::string>;

// The table-a player dispatcher: pass() runs from kPlayerA and by default stops at kPlayerAFlag;
// the alternative-6B cases stop at kPlayerAResume instead, where the host goes on at its default
// address after the handler.
constexpr uint32_t kPlayerA = 0x510582, kPlayerAResume = 0x510589, kPlayerAFlag = 0x51067D;
// The table-b dispatcher, run from kPlayerB until kPlayerBHandled by the end-handler test.
constexpr uint32_t kPlayerB = 0x5235E4, kPlayerBHandled = 0x52362E;

// Expected byte writes of this block. Only the alternative-6B gate writes bytes: four 4-byte
// little-endian immediates, 451 at the two 6B sites and 455 at the two j6B sites. The push test
// reads these back as the pushed sequence. The direct and charge gates fill table entries only.
std::vector<Expect> direct_shot_writes(const BalanceSettings& s) {
    // With an empty patch level the block writes nothing, whatever the gates say.
    if (s.vorna_patch_level.empty()) return {};
    std::vector<Expect> out;
    add_group(out, s.vorna_b_series_alt_6b_j6b,
              {fixed(0x526A5C, le(451, 4)), fixed(0x526A77, le(451, 4)), fixed(0x526B6A, le(455, 4)),
               fixed(0x526B85, le(455, 4))});
    return out;
}
// Registering at static initialisation makes the shared set tests include these writes; the bool
// exists only to force the call.
const bool direct_shots_registered = register_set_writes("vorna b direct shots", direct_shot_writes);

// Sets patch level "i" and sets all five gates to `open`. It serves both as the byte-map prepare
// function and as the fixture's setup.
void direct_shot_options(BalanceSettings& s, bool open) {
    s.vorna_patch_level = "i";
    s.vorna_b_series_enable_direct_5b = s.vorna_b_series_enable_direct_j5b = open;
    s.vorna_b_series_enable_5b_charge = s.vorna_b_series_enable_j5b_charge = open;
    s.vorna_b_series_alt_6b_j6b = open;
}

// One row per gate: a name for the trace, a function that opens just that gate on top of closed
// options, and the ascending list of sites it must write.
struct Gate {
    const char* name;
    void (*open)(S&);
    std::vector<uint32_t> sites;
};
// The four direct and charge gates expect no sites because they write no bytes. "every gate open"
// therefore expects exactly the alternative-6B sites.
const Gate kGates[] = {
    {"every gate closed", [](S&) {}, {}},
    {"direct 5B", [](S& s) { s.vorna_b_series_enable_direct_5b = true; }, {}},
    {"direct j5B", [](S& s) { s.vorna_b_series_enable_direct_j5b = true; }, {}},
    {"5B charge", [](S& s) { s.vorna_b_series_enable_5b_charge = true; }, {}},
    {"j5B charge", [](S& s) { s.vorna_b_series_enable_j5b_charge = true; }, {}},
    {"alternative 6B", [](S& s) { s.vorna_b_series_alt_6b_j6b = true; }, {0x526A5C, 0x526A77, 0x526B6A, 0x526B85}},
    {"every gate open", [](S& s) { direct_shot_options(s, true); }, {0x526A5C, 0x526A77, 0x526B6A, 0x526B85}},
};

// Each gate alone writes exactly its rows beside the vorna block's other writes.
TEST(VornaBDirectShotsByteMap, EachGateWritesItsOwnRows) {
    // Each row starts again from a byte map prepared with every option closed, so only the row's
    // own gate is open.
    for (const Gate& g : kGates) {
        SCOPED_TRACE(g.name);
        vorna_test::prepare_vorna_byte_map(direct_shot_options, false);
        g.open(balance_settings);
        // sorted_sites orders the write addresses, so each row's sites must be listed ascending to
        // compare equal.
        EXPECT_EQ(sorted_sites(direct_shot_writes(balance_settings)), g.sites);
        nextvesk::install_balance_patches();
        // Checks the whole byte map, so a gate that disturbed any other vorna row would fail here
        // too.
        expect_byte_map(vorna_test::vorna_run_writes());
        EXPECT_TRUE(nb::install_faults().empty());
    }
    // The settings and tables are global; this restores them for later tests.
    reset_balance_world();
}

// One expected table entry: the table, the index (the sequence id), the handler that belongs
// there, and the gate that must be open for it.
struct DirectEntry {
    nb::SequenceHandlerTable* table;
    uint32_t index;
    nb::SequenceHandlerFn handler;
    bool S::*gate;
};
// 404 and 406 share the j5B handler. 451 and 455 appear in both tables: table a runs the move's
// routine and table b its end.
const DirectEntry kEntries[] = {
    {&nb::player_handlers_a, 400, nb::vorna_direct_5b_handler, &S::vorna_b_series_enable_direct_5b},
    {&nb::player_handlers_a, 404, nb::vorna_direct_j5b_handler, &S::vorna_b_series_enable_direct_j5b},
    {&nb::player_handlers_a, 406, nb::vorna_direct_j5b_handler, &S::vorna_b_series_enable_direct_j5b},
    {&nb::player_handlers_b, 451, nb::vorna_alt_6b_end_ground, &S::vorna_b_series_alt_6b_j6b},
    {&nb::player_handlers_b, 455, nb::vorna_alt_6b_end_air, &S::vorna_b_series_alt_6b_j6b},
    {&nb::player_handlers_a, 451, nb::vorna_alt_6b_ground, &S::vorna_b_series_alt_6b_j6b},
    {&nb::player_handlers_a, 455, nb::vorna_alt_6b_air, &S::vorna_b_series_alt_6b_j6b},
};

// Each gate alone fills exactly its entries, and no patch level fills none.
TEST(VornaBDirectShotsByteMap, EachGateFillsItsOwnEntries) {
    // The 5B charge gate is included to show that a gate with no entries of its own leaves every
    // entry empty.
    bool S::*const gates[] = {&S::vorna_b_series_enable_direct_5b, &S::vorna_b_series_enable_direct_j5b,
                              &S::vorna_b_series_alt_6b_j6b, &S::vorna_b_series_enable_5b_charge};
    for (bool S::*gate : gates) {
        for (bool level : {true, false}) {
            vorna_test::prepare_vorna_byte_map(direct_shot_options, false);
            balance_settings.*gate = true;
            // Clearing the level after opening the gate must leave every entry unfilled.
            if (!level) balance_settings.vorna_patch_level.clear();
            nextvesk::install_balance_patches();
            for (const DirectEntry& e : kEntries) {
                const nb::SequenceHandler& at = (*e.table)[e.index];
                // An entry is filled only with a patch level and only when the opened gate is its
                // own. For example, opening direct j5B fills 404 and 406 and nothing else.
                const bool written = level && e.gate == gate;
                // Function pointers are compared through void* so that an empty slot shows as
                // nullptr.
                EXPECT_EQ(reinterpret_cast<const void*>(at.handler), written ? reinterpret_cast<const void*>(e.handler) : nullptr)
                    << e.index << (level ? "" : " without a patch level");
                // Flag and argument stay zero for every entry, filled or not.
                EXPECT_EQ(at.flag, 0);
                EXPECT_EQ(at.argument, 0u);
            }
        }
    }
    reset_balance_world();
}

// Vorna at x 100, y 50, facing +1, with an opponent, and slots 2, 3 and 5 of her own: a call
// through her vtable and a call of the host's base method tell apart.
struct Vorna {
    // The opponent is a separate object whose address is stored in the player's opponent field.
    // Its position is left zero, which the aim checks rely on.
    HostObject player, opponent;
    Vorna(int16_t sequence, uint16_t subsequence, uint32_t tick, uint16_t frame = 5, uint16_t frame_tick = 3) {
        // The own-slots vtable makes calls through her vtable record as own_slotN, while direct
        // calls of the host's base method record as game_object_base_slot3.
        player.set<uint32_t>(0, sim::kOwnSlotsObjectVtable);
        player.sequence(sequence);
        player.set<uint16_t>(off::subsequence, subsequence);
        player.set<uint32_t>(off::sequence_tick, tick);
        player.set<uint16_t>(off::frame_index, frame);
        player.set<uint16_t>(off::frame_tick, frame_tick);
        player.set<float>(off::position_x, 100.0f);
        player.set<float>(off::position_y, 50.0f);
        player.set<int8_t>(off::direction, 1);
        player.set<uint32_t>(off::opponent, opponent.address());
    }
};

// The host calls in order, each as name(arguments); the float-taking ones by name only (their
// arguments are checked where they matter).
Trace trace() {
    // Records each host call of the last pass. Arguments are shown as signed 32-bit, so -1 reads
    // as -1.
    Trace out;
    for (const auto& c : sim::fake_host().calls) {
        std::string s = c.routine;
        // These three routines take floats, so their raw argument words are left out and checked
        // through f32() where needed.
        if (c.routine != "game_create_object" && c.routine != "game_routine_409760" && c.routine != "game_routine_438ce0" &&
            !c.args.empty()) {
            s += "(";
            for (size_t i = 0; i < c.args.size(); ++i) s += (i ? "," : "") + std::to_string(static_cast<int32_t>(c.args[i]));
            s += ")";
        }
        out.push_back(s);
    }
    return out;
}

// Lets expected traces be built from pieces, as in head + kShot.
Trace operator+(Trace a, const Trace& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// One bullet as the host sees it: the aim query, 464980(0), the object and 464980(2). The spirit
// traces differ only in cost: 40 uncharged, 45 charged.
const Trace kShot = {"game_routine_409760", "game_routine_464980(0)", "game_create_object", "game_routine_464980(2)"};
const Trace kSpirit40 = {"game_consume_spirit(200,40)", "game_routine_487870(30)"};
const Trace kSpirit45 = {"game_consume_spirit(200,45)", "game_routine_487870(30)"};

class VornaDirectShots : public BalanceHookTest {
protected:
    // Every option is opened and the global setting is written before installing, since install
    // reads the settings. The shot counters are zeroed so each test starts at 0 on both sides.
    void SetUp() override {
        BalanceHookTest::SetUp();
        direct_shot_options(balance_settings, true);
        balance_settings.global_crushed_orb_regen_lv_4 = 0;
        nextvesk::install_balance_patches();
        // A fault stops the test in setup; only the first fault is printed.
        ASSERT_TRUE(nb::install_faults().empty()) << nb::install_faults().front();
        nb::vorna_b_shot_counter[0] = nb::vorna_b_shot_counter[1] = 0;
    }
    // The counters are globals shared across tests, so they are zeroed on the way out as well.
    void TearDown() override {
        nb::vorna_b_shot_counter[0] = nb::vorna_b_shot_counter[1] = 0;
        BalanceHookTest::TearDown();
    }
    // One pass of the player dispatcher for `v`, through its handler and extra call: every register
    // and flag comes back as it went in but the eax the dispatcher's replay reloads.
    sim::SiteResult pass(Vorna& v, uint32_t resume = kPlayerAFlag) {
        // The call log is cleared so trace() holds only this pass.
        sim::fake_host().reset();
        const sim::Registers in = marked_registers(v.player.address());
        auto r = run(kPlayerA, resume, in);
        EXPECT_TRUE(r.reached) << r.describe();
        expect_registers_kept(r, in, {&sim::Registers::eax});
        // The dispatcher's replay leaves eax holding the sequence id sign-extended, for example
        // 400 for 5B.
        EXPECT_EQ(r.regs.eax, static_cast<uint32_t>(static_cast<int32_t>(host::sequence_id(v.player.bytes))));
        // Every recorded call except the aim query must be made on the player object itself.
        for (const auto& c : sim::fake_host().calls)
            if (c.routine != "game_routine_409760") {
                EXPECT_EQ(c.self, v.player.address()) << c.routine;
            }
        return r;
    }
};
// Runs each TEST_P of this fixture once for every misaligned stack the macro provides.
BALANCE_MISALIGNED(VornaDirectShots);

struct RoutineCase {
    const char* what;
    uint16_t subsequence;
    uint32_t tick;
    Trace calls;
};

// The 5B routine by subsequence: 487ca0 and the 438c60 question, then the subsequence's shot,
// spirit cost and slot 3 call.
TEST_P(VornaDirectShots, FiveBRoutineFollowsItsSubsequences) {
    // Every 5B pass starts with these two calls. 438c60 answers false by default, so the routine
    // goes on past it.
    const Trace head = {"game_routine_487ca0", "game_routine_438c60"};
    // Bullets fire on particular ticks only. In subsequence 1 they fire at 0 and 6 but not at 4;
    // in 2 at 9 but not at 12. Spirit is paid only on the first bullet of 1 and of charged 5.
    const RoutineCase cases[] = {
        {"0: nothing more", 0, 3, head},
        {"1 at 0: shot, then the spirit cost", 1, 0, head + kShot + kSpirit40},
        {"1 at 4: no bullet", 1, 4, head},
        {"1 at 6: a bullet", 1, 6, head + kShot},
        {"2 at 9: a bullet", 2, 9, head + kShot},
        {"2 at 12: no more bullets", 2, 12, head},
        {"2 at 21: slot 3(7), no bullet", 2, 21, head + Trace{"own_slot3(7)"}},
        {"3: nothing", 3, 30, head},
        {"4 at 19", 4, 19, head},
        {"4 at 20: slot 3(5)", 4, 20, head + Trace{"own_slot3(5)"}},
        {"5 at 0: charged shot, spirit, stop", 5, 0, head + kShot + kSpirit45},
        {"5 at 12: charged shot, slot 3(6)", 5, 12, head + kShot + Trace{"own_slot3(6)"}},
        {"6 at 33: charged shot", 6, 33, head + kShot},
        {"6 at 36: slot 3(7) only", 6, 36, head + Trace{"own_slot3(7)"}},
    };
    for (const RoutineCase& c : cases) {
        SCOPED_TRACE(c.what);
        Vorna v(400, c.subsequence, c.tick);
        pass(v);
        EXPECT_EQ(trace(), c.calls);
        auto shots = sim::fake_host().calls_to("game_create_object");
        if (!shots.empty()) {
            // The player stands at x 100 facing +1.
            EXPECT_EQ(shots[0].f32(1), c.subsequence >= 5 ? 130.0f : 145.0f);  // charged 30, uncharged 45 ahead
            // Firing marks the object state as 1.
            EXPECT_EQ(v.player.get<uint32_t>(off::object_state), 1u);
        }
    }
    // Once 438c60 answers true, the routine only calls own slot 2 with 0.
    sim::character_host_answers().routine_438c60 = true;
    Vorna done(400, 3, 2);
    pass(done);
    EXPECT_EQ(trace(), (Trace{"game_routine_487ca0", "game_routine_438c60", "own_slot2(0)"}));
}

// The shot: bounded aim plus 18 spread by the side's count, a spacing of 45 (30 charged or for
// 404) ahead, and one count more for the side.
TEST_P(VornaDirectShots, ShotAimsSpreadsAndCountsPerSide) {
    struct Case {
        const char* what;
        int16_t sequence;
        uint16_t subsequence;
        uint8_t player_index;
        int8_t direction;
        double aim_answer;  // negated by the body
        uint32_t count_before;
        float x, angle;
    };
    // Worked example for the first row: the aim answer -100 is negated to 100 and bounded to 80.
    // The angle is then 80 + 18 - 4×0 = 98. In the third row, 10 becomes -10, plus 18 minus 4×5
    // gives -12.
    const Case cases[] = {
        {"5B, bounded above", 400, 1, 0, 1, -100.0, 0, 145.0f, 98.0f},
        {"5B, bounded below, facing left", 400, 1, 1, -1, 100.0, 2, 55.0f, -62.0f - 8.0f},
        {"5B, within bounds, side of index 3", 400, 2, 3, 1, 10.0, 5, 145.0f, 8.0f - 20.0f},
        {"5B charged", 400, 6, 2, 1, 0.0, 1, 130.0f, 14.0f},
        {"j5B uncharged spaces 30", 404, 1, 0, -1, 0.0, 0, 70.0f, 18.0f},
        {"j5B charged spaces 30", 404, 6, 0, 1, 0.0, 0, 130.0f, 18.0f},
        {"406 shoots as 404", 406, 1, 0, 1, 0.0, 0, 130.0f, 18.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sim::character_host_answers().routine_409760 = c.aim_answer;
        // Odd player indices count on side 1 and even on side 0, so index 3 uses counter 1 and
        // index 2 uses counter 0.
        const int side = c.player_index % 2;
        nb::vorna_b_shot_counter[side] = c.count_before;
        // The other side is seeded with 77 to show that a shot touches only its own side's count.
        nb::vorna_b_shot_counter[1 - side] = 77;
        Vorna v(c.sequence, c.subsequence, 3);
        v.player.set<uint8_t>(off::player_index, c.player_index);
        v.player.set<int8_t>(off::direction, c.direction);
        pass(v);
        auto made = sim::fake_host().calls_to("game_create_object");
        ASSERT_EQ(made.size(), 1u);
        const auto& w = made[0];
        EXPECT_EQ(w.args[0], 806u);
        // x is 45 ahead uncharged and 30 ahead for charged or j5B, in the facing direction. For
        // example, facing left uncharged gives 100 - 45 = 55.
        EXPECT_EQ(w.f32(1), c.x);
        EXPECT_EQ(w.f32(2), 165.0f);
        EXPECT_EQ(w.args[3], static_cast<uint32_t>(static_cast<int32_t>(c.direction)));
        EXPECT_EQ(w.args[4], 1u);
        EXPECT_EQ(w.args[6], 4u);
        // k is the count before the shot; argument 10 grows by 35 per earlier bullet.
        const float k = static_cast<float>(c.count_before);
        EXPECT_EQ(w.f32(7), c.angle);
        EXPECT_EQ(w.f32(8), 12.5f);
        EXPECT_EQ(w.f32(9), 0.0f);
        EXPECT_EQ(w.f32(10), 35.0f * k);
        EXPECT_EQ(nb::vorna_b_shot_counter[side], c.count_before + 1);
        EXPECT_EQ(nb::vorna_b_shot_counter[1 - side], 77u);
        auto aim = sim::fake_host().calls_to("game_routine_409760");
        ASSERT_EQ(aim.size(), 1u);
        // Argument 0 is 50 in every case. Argument 1 is -100 times the direction, so it is 100
        // when facing left.
        EXPECT_EQ(aim[0].f32(0), 50.0f);  // the opponent stands at (0, 0)
        EXPECT_EQ(aim[0].f32(1), -100.0f * static_cast<float>(c.direction));
    }
}

// A new 5B counts from 0; tick 4 fires nothing, tick 6 the next bullet; a tick read as 16 bits.
TEST_P(VornaDirectShots, ShotCountRestartsWithTheMoveAndFollowsTheTick) {
    // Side 0 starts at 9 so that subsequence 0 can be seen restarting it: the first bullet after
    // it has spread 0.
    nb::vorna_b_shot_counter[0] = 9;
    struct Step {
        uint16_t subsequence;
        uint32_t tick;
        uint32_t spread_of;  // -1: no bullet
    };
    // Bullets fire at ticks 0, 3, 6 and 9 but not at 4. 0x10009 fires as tick 9 because only the
    // low 16 bits are read.
    const Step steps[] = {{0, 0, uint32_t(-1)}, {1, 0, 0}, {1, 3, 1}, {1, 4, uint32_t(-1)}, {1, 6, 2}, {1, 0x10009, 3}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.tick);
        Vorna v(400, s.subsequence, s.tick);
        pass(v);
        auto made = sim::fake_host().calls_to("game_create_object");
        if (s.spread_of == uint32_t(-1)) {
            EXPECT_TRUE(made.empty());
            continue;
        }
        ASSERT_EQ(made.size(), 1u);
        EXPECT_EQ(made[0].f32(10), 35.0f * static_cast<float>(s.spread_of));
    }
    // Four bullets followed the reset, so the count is 4.
    EXPECT_EQ(nb::vorna_b_shot_counter[0], 4u);
    // Without an opponent there is no aim: nothing is fired and nothing counted.
    Vorna alone(400, 1, 9);
    alone.player.set<uint32_t>(off::opponent, 0);
    pass(alone);
    EXPECT_TRUE(sim::fake_host().calls_to("game_create_object").empty());
    EXPECT_EQ(nb::vorna_b_shot_counter[0], 4u);
}

// The j5B routine by subsequence, for 404 and 406 alike.
TEST_P(VornaDirectShots, JFiveBRoutineFollowsItsSubsequences) {
    // j5B passes start with 487ea0 instead of 487ca0, then the 438c60 question.
    const Trace head = {"game_routine_487ea0", "game_routine_438c60"};
    const RoutineCase cases[] = {
        {"0 at 9: not yet", 0, 9, head},
        {"0 at 11: spirit without a bullet", 0, 11, head + kSpirit40},
        {"0 at 12: a bullet", 0, 12, head + kShot},
        {"1 at 3", 1, 3, head + kShot},
        {"2 at 6", 2, 6, head + kShot},
        {"2 at 9: no more bullets", 2, 9, head},
        {"2 at 24: slot 3(7)", 2, 24, head + Trace{"own_slot3(7)"}},
        {"3: falls", 3, 6, head},
        {"4 at 20: slot 3(5)", 4, 20, head + Trace{"own_slot3(5)"}},
        {"5 at 0: charged shot and spirit", 5, 0, head + kShot + kSpirit45},
        {"6 at 39", 6, 39, head + kShot},
        {"6 at 40: slot 3(7) only", 6, 40, head + Trace{"own_slot3(7)"}},
        {"7: falls", 7, 3, head},
        {"8: 487ca0 first", 8, 3, Trace{"game_routine_487ca0"} + head},
    };
    // 404 and 406 share one handler, so every case must hold for both.
    for (int16_t sequence : {404, 406}) {
        for (const RoutineCase& c : cases) {
            SCOPED_TRACE(testing::Message() << sequence << ", " << c.what);
            Vorna v(sequence, c.subsequence, c.tick);
            // With speed 4 and gravity 0.5, the falling subsequences 3 and 7 subtract gravity
            // once, giving 3.5; all others leave 4.
            v.player.set<float>(off::speed_y, 4.0f);
            v.player.set<float>(off::gravity, 0.5f);
            pass(v);
            EXPECT_EQ(trace(), c.calls);
            const bool falls = c.subsequence == 3 || c.subsequence == 7;
            EXPECT_EQ(v.player.get<float>(off::speed_y), falls ? 3.5f : 4.0f);
        }
    }
    // Subsequence 8 at frame 0 and frame tick 0 runs 487ca0 first and ends with own slot 2(9).
    Vorna at_rest(404, 8, 0, 0, 0);
    pass(at_rest);
    EXPECT_EQ(trace(), (Trace{"game_routine_487ca0", "game_routine_487ea0", "game_routine_438c60", "own_slot2(9)"}));
}

// Landing ends j5B in subsequences 0 to 4 and 7, and in 6 from tick 32; never in 5 or 8.
TEST_P(VornaDirectShots, JFiveBLandsWhereItMay) {
    // 487ea0 answering true is taken as landing. 4397f0's answer becomes her y.
    sim::balance_host_answers().routine_487ea0 = true;
    sim::balance_host_answers().routine_4397f0 = 7.5f;
    // A landing calls own slot 3(8), then 4397f0 and 4636b0, and skips the 438c60 question.
    const Trace landed = {"game_routine_487ea0", "own_slot3(8)", "game_routine_4397f0", "game_routine_4636b0"};
    const RoutineCase cases[] = {
        {"0", 0, 12, landed},
        {"4", 4, 1, landed},
        {"7", 7, 1, landed},
        {"6 at 32", 6, 32, landed},
        {"6 at 31", 6, 31, {"game_routine_487ea0", "game_routine_438c60"}},
        {"5", 5, 1, {"game_routine_487ea0", "game_routine_438c60"}},
        {"8", 8, 1, {"game_routine_487ca0", "game_routine_487ea0", "game_routine_438c60"}},
    };
    for (const RoutineCase& c : cases) {
        SCOPED_TRACE(c.what);
        Vorna v(404, c.subsequence, c.tick);
        pass(v);
        EXPECT_EQ(trace(), c.calls);
        EXPECT_EQ(v.player.get<float>(off::position_y), c.calls == landed ? 7.5f : 50.0f);
    }
}

// The charge: the mark clears while the button is up; a held button on the trigger frame shows the
// charge effect behind her, calls slot 3(4) and stops the routine.
TEST_P(VornaDirectShots, ChargeTurnsTheMoveOnItsTriggerFrame) {
    struct Case {
        const char* what;
        int16_t sequence;
        uint16_t subsequence, frame, frame_tick;
        uint32_t tick;
        bool option, held;
        bool charged;
        uint8_t mark;
    };
    // The 5B trigger is subsequence 1, frame 0, frame tick 0. The j5B trigger is subsequence 0,
    // frame 2, frame tick 1, tick 12. Another frame, a released button or a closed option all
    // shoot instead.
    const Case cases[] = {
        {"5B trigger, held", 400, 1, 0, 0, 0, true, true, true, 1},
        {"5B trigger, up", 400, 1, 0, 0, 0, true, false, false, 0},
        {"5B other frame, held", 400, 1, 1, 0, 0, true, true, false, 1},
        {"5B trigger, option off", 400, 1, 0, 0, 0, false, true, false, 1},
        {"j5B trigger, held", 404, 0, 2, 1, 12, true, true, true, 1},
        {"j5B trigger frame of 5B", 404, 1, 0, 0, 12, true, true, false, 1},
        {"j5B up, option off", 406, 0, 2, 1, 12, false, false, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        balance_settings.vorna_b_series_enable_5b_charge = balance_settings.vorna_b_series_enable_j5b_charge = c.option;
        Vorna v(c.sequence, c.subsequence, c.tick, c.frame, c.frame_tick);
        // She faces left, so "behind her" is +x: the effect's 120 is 20 behind her x of 100.
        v.player.set<int8_t>(off::direction, -1);
        v.player.set<uint8_t>(own::charge_held, c.held);
        // The mark starts at 1. It clears to 0 only when the option is open and the button is up;
        // with the option closed it stays 1.
        v.player.set<uint8_t>(own::charge_mark, 1);
        pass(v);
        auto effect = sim::fake_host().calls_to("game_routine_438ce0");
        EXPECT_EQ(effect.size(), c.charged ? 1u : 0u);
        EXPECT_EQ(sim::fake_host().calls_to("game_create_object").empty(), c.charged);  // every case but a charge shoots
        EXPECT_EQ(v.player.get<uint8_t>(own::charge_mark), c.mark);
        if (c.charged) {
            EXPECT_EQ(trace().back(), "own_slot3(4)");
            EXPECT_EQ(effect[0].args[0], 62u);
            EXPECT_EQ(effect[0].f32(1), 120.0f);
            EXPECT_EQ(effect[0].f32(2), 170.0f);
            EXPECT_EQ(effect[0].args[3], static_cast<uint32_t>(-1));
            EXPECT_EQ(effect[0].args[4], 1u);
        }
    }
}

// The alternative 6B (451) and j6B (455): their table-a handlers run in the dispatcher's pass and
// leave the host to go on at its default address.
TEST_P(VornaDirectShots, AlternativeSixBRoutine) {
    struct Case {
        const char* what;
        int16_t sequence;
        uint16_t subsequence, frame, frame_tick;
        uint32_t tick;
        bool landing, host_ends;
        Trace calls;
    };
    // The alternative move's object, followed by its 464980(3) call and the 45 spirit cost.
    const Trace made = {"game_create_object", "game_routine_464980(3)", "game_consume_spirit(200,45)", "game_routine_487870(30)"};
    const Case cases[] = {
        {"6B object frame", 451, 0, 6, 0, 4, false, false, Trace{"game_routine_487ca0", "game_routine_438c60"} + made},
        {"6B 1 at 12", 451, 1, 0, 1, 12, false, false, {"game_routine_487ca0", "game_routine_438c60"}},
        {"6B 1 at 13: slot 5", 451, 1, 0, 1, 13, false, false, {"game_routine_487ca0", "own_slot5", "game_routine_438c60"}},
        {"6B 2 at 19: slot 5", 451, 2, 0, 1, 19, false, false, {"game_routine_487ca0", "own_slot5", "game_routine_438c60"}},
        {"6B 2 at 18", 451, 2, 0, 1, 18, false, false, {"game_routine_487ca0", "game_routine_438c60"}},
        {"6B never lands", 451, 3, 0, 0, 1, true, true, {"game_routine_487ca0", "game_routine_438c60", "own_slot2(0)"}},
        {"j6B object frame", 455, 0, 6, 0, 4, false, false,
         Trace{"game_routine_487ea0", "game_routine_438c60"} + made},
        {"j6B lands below 4: the base slot 3", 455, 3, 0, 0, 1, true, false,
         {"game_routine_487ea0", "game_object_base_slot3(4)", "game_routine_4397f0", "game_routine_4636b0"}},
        {"j6B in 4 does not land", 455, 4, 0, 0, 1, true, false,
         {"game_routine_487ca0", "game_routine_487ea0", "game_routine_438c60", "own_slot2(9)"}},
        {"j6B 4 at its start: slot 2(9)", 455, 4, 0, 0, 1, false, false,
         {"game_routine_487ca0", "game_routine_487ea0", "game_routine_438c60", "own_slot2(9)"}},
        {"j6B 4, host ends it: slot 2(0) alone", 455, 4, 0, 0, 1, false, true,
         {"game_routine_487ca0", "game_routine_487ea0", "game_routine_438c60", "own_slot2(0)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sim::balance_host_answers().routine_487ea0 = c.landing;
        sim::balance_host_answers().routine_4397f0 = 9.0f;
        sim::character_host_answers().routine_438c60 = c.host_ends;
        Vorna v(c.sequence, c.subsequence, c.tick, c.frame, c.frame_tick);
        v.player.set<int8_t>(off::direction, -1);
        // The table-a handlers for 451 and 455 are checked as ending at the host's default
        // continuation.
        pass(v, kPlayerAResume);
        EXPECT_EQ(trace(), c.calls);
        if (c.landing && c.sequence == 455 && c.subsequence < 4) {
            EXPECT_EQ(v.player.get<float>(off::position_y), 9.0f);
        }
        auto object = sim::fake_host().calls_to("game_create_object");
        // The object state is 1 exactly when an object was made.
        EXPECT_EQ(v.player.get<uint32_t>(off::object_state), object.empty() ? 0u : 1u);
        if (!object.empty()) {
            EXPECT_EQ(object[0].args[0], 831u);
            // Facing left at x 100, the object sits 60 ahead, at 40.
            EXPECT_EQ(object[0].f32(1), 40.0f);
            EXPECT_EQ(object[0].f32(2), 170.0f);
            EXPECT_EQ(object[0].args[3], static_cast<uint32_t>(-1));
            EXPECT_EQ(object[0].args[6], 3u);
            EXPECT_EQ(object[0].f32(7), 0.0f);
            EXPECT_EQ(object[0].f32(8), 0.0f);
            EXPECT_EQ(object[0].f32(9), 1.0f);
        }
    }
}

// Their table-b ends clear the move's fields; the air end also slows her and takes gravity away.
TEST_P(VornaDirectShots, AlternativeSixBEnds) {
    for (int16_t sequence : {451, 455}) {
        SCOPED_TRACE(sequence);
        Vorna v(sequence, 2, 3);
        v.player.set<uint32_t>(off::object_state, 1);
        // Fields are filled with all-ones so that clearing shows. The byte just past the last
        // cleared field holds 0x5A, to prove the clear stops there.
        v.player.set<uint32_t>(own::end_7d0, 0xFFFFFFFF);
        v.player.set<uint32_t>(own::end_7d6, 0xFFFFFFFF);
        v.player.set<uint8_t>(own::end_8bc, 0xFF);
        v.player.set<uint8_t>(own::end_7d6 + 4, 0x5A);  // past the last cleared field
        v.player.set<float>(off::speed_x, 5.0f);
        v.player.set<float>(off::speed_y, -3.0f);
        v.player.set<float>(off::gravity, 0.6f);
        sim::fake_host().reset();
        const sim::Registers in = marked_registers(v.player.address());
        // Runs the table-b dispatcher only, to the point where it counts the sequence as handled.
        auto r = run(kPlayerB, kPlayerBHandled, in);
        ASSERT_TRUE(r.reached) << r.describe();
        expect_registers_kept(r, in, {&sim::Registers::eax});
        const bool air = sequence == 455;
        // Only the ground end calls 4636b0; the air end makes no host call.
        EXPECT_EQ(trace(), air ? Trace{} : Trace{"game_routine_4636b0"});
        EXPECT_EQ(v.player.get<uint32_t>(off::object_state), 0u);
        EXPECT_EQ(v.player.get<uint32_t>(own::end_7d0), 0u);
        EXPECT_EQ(v.player.get<uint32_t>(own::end_7d6), 0u);
        EXPECT_EQ(v.player.get<uint8_t>(own::end_8bc), 0);
        EXPECT_EQ(v.player.get<uint8_t>(own::end_7d6 + 4), 0x5A);
        // The air end scales both speeds by 0.1 (5 becomes 0.5, -3 becomes -0.3) and sets gravity
        // to 0. The ground end leaves them all.
        EXPECT_EQ(v.player.get<float>(off::speed_x), air ? 5.0f * 0.1f : 5.0f);
        EXPECT_EQ(v.player.get<float>(off::speed_y), air ? -3.0f * 0.1f : -3.0f);
        EXPECT_EQ(v.player.get<float>(off::gravity), air ? 0.0f : 0.6f);
    }
}

// The 6B and j6B inputs now push the alternative sequences.
TEST_P(VornaDirectShots, SixBInputsPushTheAlternativeSequences) {
    const std::pair<uint32_t, uint32_t> pushes[] = {{0x526A5C, 451}, {0x526A77, 451}, {0x526B6A, 455}, {0x526B85, 455}};
    for (auto [immediate, sequence] : pushes) {
        // Runs only the instruction holding each written immediate, from the byte before it to the
        // end of its four bytes. The top stack word is then the pushed sequence.
        auto r = sim::run_placed({immediate - 1, immediate + 4});
        ASSERT_TRUE(r.reached) << r.describe();
        EXPECT_EQ(r.stack_word(0), sequence) << std::hex << immediate;
    }
}

}  // namespace
