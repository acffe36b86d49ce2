// Vorna's special-move group: every stub, body and handler run from its host site (or from the
// dispatch site that reaches it) in the simulated host, sequence 612 and its object 832 included.
#include <algorithm>
#include <cmath>
#include <limits>

#include "balance_byte_map.h"
#include "balance_test_support.h"
#include "host/characters/vorna.h"
#include "host/player_fields.h"
#include "host/player_layout.h"
#include "nextvesk/balance/body_support.h"
#include "nextvesk/balance/characters/vorna/special_move_hooks.h"
#include "nextvesk/balance/dispatch_tables.h"
#include "nextvesk/balance/characters/vorna/vorna_shared.h"
#include "sim/host/fake_host.h"
#include "sim/host/host_character_routines.h"
#include "vorna_test_support.h"

namespace {

using namespace balance_test;
using namespace vorna_test;
using nextvesk::balance_settings;
namespace nb = nextvesk::balance;
namespace off = host::offsets;
namespace own = host::offsets::vorna::special_moves;
namespace fl = hook::flags;

// Entry and stop sites for run(): the tests for the player and object handler tables start the
// simulated host at kPlayerA, kPlayerB, kObjectA or kObjectB and require it to reach the paired
// address. kPlayerAFlag, kPlayerAResume, kPlayerBHandled, kObjectAResume, kObjectAExtra and
// kObjectBResume are the stops those runs must reach.
constexpr uint32_t kPlayerA = 0x510582, kPlayerAFlag = 0x51067D, kPlayerAResume = 0x510589;
constexpr uint32_t kPlayerB = 0x5235E4, kPlayerBHandled = 0x52362E;
constexpr uint32_t kObjectA = 0x527291, kObjectAResume = 0x527298, kObjectAExtra = 0x5274FB;
constexpr uint32_t kObjectB = 0x53CE8A, kObjectBResume = 0x53CE91;

// Encodes v little-endian, lowest byte first. For example, 572 (0x23C) becomes {0x3C, 0x02, 0x00,
// 0x00}, which is the row the DP-skill option expects.
std::vector<uint8_t> le32(uint32_t v) {
    return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 24)};
}

// The host bytes the group writes for the options in `s`, written out from the rows' rules; the
// byte map of every installer test expects them (registered below).
std::vector<Expect> special_move_writes(const nextvesk::BalanceSettings& s) {
    // An empty patch level means the group writes nothing, not even its two ungated jumps.
    // expect_special_entries applies the same rule when it expects null handlers.
    if (s.vorna_patch_level.empty()) return {};
    // 0x90 is the x86 one-byte NOP, so nops(n) blanks n bytes of host code in place.
    auto nops = [](size_t n) { return std::vector<uint8_t>(n, 0x90); };
    std::vector<Expect> out;
    // Appends a gate's rows only when the gate holds. The rows of the options that are on appear
    // in call order.
    auto group = [&out](bool gate, std::vector<Expect> rows) {
        if (gate) out.insert(out.end(), rows.begin(), rows.end());
    };
    group(s.vorna_futuristic_puppet_fast_explosion_cancel, {jump(0x51B05C)});
    // Any nonzero lifetime writes the full 32-bit immediate. A lifetime of -1 passes the gate and
    // is written as 0xFFFFFFFF through the unsigned cast.
    group(s.vorna_futuristic_puppet_lifetime != 0,
          {fixed(0x51B04B, le32(static_cast<uint32_t>(s.vorna_futuristic_puppet_lifetime)))});
    group(s.vorna_futuristic_puppet_disable_initial_6a, {pointer(0x51B175, &nb::vorna_puppet_6a_constant)});
    // This jump is written whenever the patch level is set. The test of each option lists it as
    // ungated, together with 0x51A86B.
    group(true, {jump(0x524EA4)});
    group(s.vorna_seeker_dolls_set_eternal, {fixed(0x5335B2, nops(18)), fixed(0x533720, nops(13))});
    // Only the low byte of the frame count is written. For example, 0x12D is written as 0x2D,
    // which the test of all options checks.
    group(s.vorna_seeker_dolls_hold_frames != 0, {fixed(0x51ADA8, {static_cast<uint8_t>(s.vorna_seeker_dolls_hold_frames)})});
    // The gate is haste_1, but the byte written comes from vorna_artful_sacrifice_delay, which is
    // also truncated to its low byte.
    group(s.vorna_artful_sacrifice_haste_1, {fixed(0x519FD7, {static_cast<uint8_t>(s.vorna_artful_sacrifice_delay)})});
    // Each site gets the address of its own element of vorna_sacrifice_constants, in index order
    // 0, 1, 2.
    group(s.vorna_artful_sacrifice_haste_2,
          {pointer(0x5312D0, &nb::vorna_sacrifice_constants[0]), pointer(0x531347, &nb::vorna_sacrifice_constants[1]),
           pointer(0x53EC8F, &nb::vorna_sacrifice_constants[2])});
    group(s.vorna_trip_wire_air_recovery_fix, {jump(0x51B573), jump(0x5369C1)});
    group(s.vorna_dolls_war_haste_1, {pointer(0x532713, &nb::vorna_dolls_war_constant)});
    group(true, {jump(0x51A86B)});
    // The gate is a nonzero ground duration, but the row is a jump. The duration itself goes to
    // vorna_phalanx_duration_cell, which that jump's body compares with.
    group(s.vorna_cutie_phalanx_duration_ground != 0, {jump(0x51B81C)});
    group(s.vorna_dp_skill_1_enable, {fixed(0x525251, le32(572))});
    return out;
}
// Registration happens during static initialisation. The bool exists only so the call can sit at
// namespace scope.
const bool special_moves_registered = register_set_writes("vorna_special_moves", special_move_writes);

// The group's handler-table entries; the DP skill's need its option, the rest are always written.
struct SpecialEntry {
    // The handler table that must hold the entry at `index`.
    nb::SequenceHandlerTable* table;
    // The sequence or object number used as the table index.
    uint32_t index;
    // The handler the installer must have written when the entry is expected.
    nb::SequenceHandlerFn handler;
    // When true, the entry is expected only with vorna_dp_skill_1_enable. When false, the entry is
    // expected with any non-empty patch level.
    bool dp_skill;
};
// Sequence 612 and object 832 fill both tables a and b unconditionally. The DP skill fills
// sequence 572 and object 854.
const SpecialEntry kSpecialEntries[] = {
    {&nb::player_handlers_a, 612, nb::vorna_612_handler, false},
    {&nb::player_handlers_b, 612, nb::vorna_612_end, false},
    {&nb::object_handlers_a, 832, nb::vorna_832_handler, false},
    {&nb::object_handlers_b, 832, nb::vorna_832_b_handler, false},
    {&nb::player_handlers_a, 572, nb::vorna_dp_skill_routine, true},
    {&nb::player_handlers_b, 572, nb::vorna_dp_skill_end, true},
    {&nb::object_handlers_a, 854, nb::vorna_dp_object_handler, true},
    {&nb::object_handlers_b, 854, nb::vorna_remember_owner_sequence, true},
};

// For every entry, the slot must hold the expected handler or nullptr, depending on the options.
// Its flag and argument must stay zero either way, so the installer only ever sets the function
// pointer.
void expect_special_entries(const nextvesk::BalanceSettings& s) {
    for (const SpecialEntry& e : kSpecialEntries) {
        const nb::SequenceHandler& at = (*e.table)[e.index];
        bool written = !s.vorna_patch_level.empty() && (!e.dp_skill || s.vorna_dp_skill_1_enable);
        // The function pointers are cast to const void* so that the expected side can be nullptr
        // and a mismatch prints as an address. The index is streamed to show which entry failed.
        EXPECT_EQ(reinterpret_cast<const void*>(at.handler), written ? reinterpret_cast<const void*>(e.handler) : nullptr)
            << e.index;
        EXPECT_EQ(at.flag, 0);
        EXPECT_EQ(at.argument, 0u);
    }
}

TEST(VornaSpecialMoveByteMap, EveryOptionOnWritesEveryRowAsTheTableSays) {
    // The second argument, true, has prepare_vorna_byte_map turn every option in
    // special_move_options on before install_balance_patches runs.
    prepare_vorna_byte_map(special_move_options, true);
    // 0x12D is 301, which does not fit the one-byte immediate, so only the low byte 0x2D should
    // land at 0x51ADA8.
    balance_settings.vorna_seeker_dolls_hold_frames = 0x12D;  // the immediate takes the low byte
    nextvesk::install_balance_patches();
    // The whole host image must match the registered writes of every set for these settings, so
    // any stray byte fails the test.
    expect_byte_map(vorna_run_writes());
    EXPECT_EQ(hook::read_bytes(0x51ADA8, 1)[0], 0x2D);
    expect_special_entries(balance_settings);
    // With the options on, the installer stores 200 in the cell that the phalanx compare reads.
    // The phalanx test expects a tick of 200 to give the zero flag.
    EXPECT_EQ(nb::vorna_phalanx_duration_cell, 200);
    // gtest evaluates the streamed message only on failure, so front() is reached only when the
    // list from install_faults() is non-empty.
    EXPECT_TRUE(nb::install_faults().empty()) << nb::install_faults().front();
    // Clears the installed state so that later tests start from an unpatched world.
    reset_balance_world();
}

TEST(VornaSpecialMoveByteMap, EachOptionWritesOnlyItsOwnRows) {
    // These two sites are expected for every case, including the first one, which changes nothing.
    const std::vector<uint32_t> ungated = {0x524EA4, 0x51A86B};
    // Each case turns on a single option and lists the only row addresses it may add beyond the
    // ungated ones. The lifetime case uses -1, which is nonzero and so still gated on, and
    // expect_special_entries is checked for each case.
    expect_each_option_writes_its_rows(special_move_options, special_move_writes, ungated, {
        {[](nextvesk::BalanceSettings&) {}, {}},
        {[](nextvesk::BalanceSettings& s) { s.vorna_futuristic_puppet_fast_explosion_cancel = true; }, {0x51B05C}},
        {[](nextvesk::BalanceSettings& s) { s.vorna_futuristic_puppet_lifetime = -1; }, {0x51B04B}},
        {[](nextvesk::BalanceSettings& s) { s.vorna_futuristic_puppet_disable_initial_6a = true; }, {0x51B175}},
        {[](nextvesk::BalanceSettings& s) { s.vorna_seeker_dolls_set_eternal = true; }, {0x5335B2, 0x533720}},
        {[](nextvesk::BalanceSettings& s) { s.vorna_seeker_dolls_hold_frames = 1; }, {0x51ADA8}},
        {[](nextvesk::BalanceSettings& s) { s.vorna_artful_sacrifice_haste_1 = true; }, {0x519FD7}},
        {[](nextvesk::BalanceSettings& s) { s.vorna_artful_sacrifice_haste_2 = true; }, {0x5312D0, 0x531347, 0x53EC8F}},
        {[](nextvesk::BalanceSettings& s) { s.vorna_trip_wire_air_recovery_fix = true; }, {0x51B573, 0x5369C1}},
        {[](nextvesk::BalanceSettings& s) { s.vorna_dolls_war_haste_1 = true; }, {0x532713}},
        {[](nextvesk::BalanceSettings& s) { s.vorna_cutie_phalanx_duration_ground = 5; }, {0x51B81C}},
        {[](nextvesk::BalanceSettings& s) { s.vorna_dp_skill_1_enable = true; }, {0x525251}},
    }, expect_special_entries);
}

// This fixture turns every option of the group on after the base SetUp. The TEST_Ps below call
// install() with those settings.
class VornaSpecialMoves : public VornaHookTest {
protected:
    void SetUp() override {
        VornaHookTest::SetUp();
        special_move_options(balance_settings, true);
    }
};
BALANCE_MISALIGNED(VornaSpecialMoves);

// Collects the recorded host calls in order, so a test can compare a handler's whole call sequence
// at once.
std::vector<std::string> routine_names() {
    std::vector<std::string> names;
    for (const auto& c : sim::fake_host().calls) names.push_back(c.routine);
    return names;
}

TEST(SaturatingTruncate, NaNAndOutOfRangeValuesSaturate) {
    // Truncation is toward zero (2.9 gives 2, -2.9 gives -2). NaN gives 0, and values past either
    // end of int32 give the nearest limit. 2147483520.0f is the largest float below 2^31 and
    // converts exactly, while 2147483648.0f is 2^31 and saturates to max.
    const std::pair<float, int32_t> cases[] = {
        {2.9f, 2}, {-2.9f, -2}, {NAN, 0}, {3e9f, std::numeric_limits<int32_t>::max()},
        {-3e9f, std::numeric_limits<int32_t>::min()}, {INFINITY, std::numeric_limits<int32_t>::max()},
        {-INFINITY, std::numeric_limits<int32_t>::min()}, {2147483520.0f, 2147483520},
        {2147483648.0f, std::numeric_limits<int32_t>::max()}};
    for (auto [value, expected] : cases) EXPECT_EQ(nb::saturating_truncate(value), expected) << value;
}

TEST_P(VornaSpecialMoves, PuppetExplosionCancelTakesTheHostsAboveFromTheLifetimeCompare) {
    // Each tick is run through the host's `cmp tick, 480`. 481 gives no flags. 0x80000000 - 480
    // overflows as a signed subtraction into a positive value, so only OF is set. 480 gives ZF,
    // and 2 borrows and goes negative, so CF and SF are set. The first two ticks are unsigned
    // above 480 and so take the host routine path.
    install();
    // The flags of the host's compare with 480, kept across the host routine on the above path.
    for (auto [tick, above, flags] : {std::tuple{481u, true, 0u}, {0x80000000u, true, fl::overflow}, {480u, false, fl::zero},
                                      {2u, false, fl::carry | fl::sign}}) {
        sim::fake_host().reset();
        HostObject puppet;
        puppet.set<uint32_t>(off::sequence_tick, tick);
        // Distinct register values let the test see whether the hook or the host routine call
        // clobbers eax, ecx or edx.
        sim::Registers in{.eax = 0xA1, .ecx = 0xC1, .edx = 0xD1, .ebx = 0xB1, .esi = puppet.address(), .edi = 0xF1};
        // From the host's own compare with the lifetime immediate the installer wrote.
        auto r = run(0x51B045, above ? 0x51B06D : 0x51B062, in);
        ASSERT_TRUE(r.reached) << tick << r.describe();
        EXPECT_EQ(r.regs.ecx, 0xC1u);
        EXPECT_EQ(r.regs.eax, 0xA1u);
        EXPECT_EQ(r.regs.edx, 0xD1u);
        // The compare's flags must survive the host routine call on the above path, because the
        // host code after it still reads them.
        EXPECT_EQ(r.flags() & (fl::carry | fl::zero | fl::sign | fl::overflow), flags) << tick;
        // game_routine_46cac0 runs only on the above path, once, and on the puppet in esi.
        auto seen = sim::fake_host().calls_to("game_routine_46cac0");
        ASSERT_EQ(seen.size(), above ? 1u : 0u);
        if (above) {
            EXPECT_EQ(seen[0].self, puppet.address());
        }
    }
}

TEST_P(VornaSpecialMoves, InputCase212StartsSequence612AndOtherCasesKeepTheHostsSwitch) {
    // The answer of routine_4397f0 is set before install. It is 0 here so that the host's other
    // cases run the same way.
    sim::balance_host_answers().routine_4397f0 = 0;
    install();
    struct Case {
        uint32_t input;
        // The expected arguments of the single game_routine_487b60 call: the sequence to start,
        // then the value passed with it. The value is the cancel record's -3 for input 212 and 0
        // for the host's own cases. An empty vector means no call.
        std::vector<uint32_t> started;  // sequence, value of the one game_routine_487b60 call
        uint32_t eax_after;
    };
    // Input 212 starts sequence 612. Inputs 211 and 205 keep the host's switch, which starts 511
    // and 505. Input 213 starts nothing. The eax_after column is the input minus 200, but the test
    // checks it only for 212.
    const Case cases[] = {{212, {612, static_cast<uint32_t>(-3)}, 12}, {211, {511, 0}, 11}, {205, {505, 0}, 5},
                          {213, {}, 13}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        sim::fake_host().reset();
        HostObject player;
        // The record's value -3 must reach game_routine_487b60 for input 212. The record is found
        // through the player's cancel_record field.
        CancelRecord record(-3);
        player.set<uint32_t>(off::cancel_record, record.address());
        auto r = run(0x524EA4, 0x524FAD, {.eax = c.input, .esi = player.address()});
        ASSERT_TRUE(r.reached) << r.describe();
        auto started = sim::fake_host().calls_to("game_routine_487b60");
        ASSERT_EQ(started.size(), c.started.empty() ? 0u : 1u);
        if (!c.started.empty()) {
            EXPECT_EQ(started[0].args, c.started);
            EXPECT_EQ(started[0].self, player.address());
        }
        if (c.input == 212) {
            // For 212 the hook replays the host's sub and compare, so eax is 212 - 200 = 12 and
            // the flags show neither CF nor ZF, as the host's code after the switch expects.
            EXPECT_EQ(r.regs.eax, c.eax_after);  // the replayed sub and compare
            EXPECT_EQ(r.flags() & (fl::carry | fl::zero), 0u);
        }
    }
}

TEST_P(VornaSpecialMoves, Sequence612RunsItsRoutineWithTheHostsEdx) {
    // The ground-height answer, 33, becomes the y coordinate of both dolls in the doll-tick case.
    sim::balance_host_answers().routine_4397f0 = 33.0f;
    install();
    struct Case {
        const char* what;
        uint16_t subsequence, frame, tick;
        uint32_t sequence_tick;
        std::vector<std::string> calls;
        bool signal = false;  // game_routine_438c60's answer
    };
    // Every case begins with the same three host routines. A true answer from game_routine_438c60
    // adds slot 2(0). Frame 2 on tick 0 adds the hit stop, effect and push calls. Subsequence 2
    // with sequence_tick 0x30000 adds the ground query and two doll creations.
    const Case cases[] = {
        {"a plain tick", 1, 0, 0, 5, {"game_routine_487ca0", "game_routine_46b370", "game_routine_438c60"}},
        {"the host's signal", 1, 0, 0, 5,
         {"game_routine_487ca0", "game_routine_46b370", "game_routine_438c60", "game_object_base_slot2"}, true},
        {"the effect frame", 0, 2, 0, 5,
         {"game_routine_487ca0", "game_routine_46b370", "game_routine_438c60", "game_routine_439490",
          "game_routine_438ce0", "game_routine_469c70", "game_routine_483d60", "game_routine_483db0"}},
        {"the doll tick", 2, 0, 0, 0x30000,
         {"game_routine_487ca0", "game_routine_46b370", "game_routine_438c60", "game_routine_4397f0",
          "game_create_object", "game_create_object"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sim::fake_host().reset();
        sim::character_host_answers().routine_438c60 = c.signal;
        HostObject player;
        player.sequence(612);
        player.set<uint16_t>(off::subsequence, c.subsequence);
        player.set<uint16_t>(off::frame_index, c.frame);
        player.set<uint16_t>(off::frame_tick, c.tick);
        player.set<uint32_t>(off::sequence_tick, c.sequence_tick);
        player.set<int8_t>(off::direction, -1);
        player.set<float>(off::position_x, 500.0f);
        player.set<float>(off::position_y, 10.0f);
        // edx carries a distinctive value that must be preserved on exit and passed unchanged to
        // game_routine_46b370.
        sim::Registers in{.eax = 0xA1, .edx = 0xDDDD0001, .ebx = 0xB1, .esi = player.address(), .edi = 0xF1};
        auto r = run(kPlayerA, kPlayerAFlag, in);
        ASSERT_TRUE(r.reached) << r.describe();
        EXPECT_EQ(r.regs.ebx, 0xB1u);
        EXPECT_EQ(r.regs.edx, 0xDDDD0001u);
        EXPECT_EQ(routine_names(), c.calls);
        auto sway = sim::fake_host().calls_to("game_routine_46b370");
        ASSERT_EQ(sway.size(), 1u);
        EXPECT_EQ(sway[0].edx, 0xDDDD0001u);
        // The routine is always called with the arguments 3 and 2, regardless of the case.
        EXPECT_EQ(sway[0].args, (std::vector<uint32_t>{3, 2}));
        // Every routine is called on the player itself, with no other object as self.
        for (const auto& call : sim::fake_host().calls) EXPECT_EQ(call.self, player.address()) << call.routine;
        for (const auto& slot : sim::fake_host().calls_to("game_object_base_slot2")) EXPECT_EQ(slot.args, std::vector<uint32_t>{0});
        if (c.frame == 2) {
            // On the effect frame the handler sets a 40-frame hit stop. It then calls
            // game_routine_439490 with 23, and emits effect 115 at (544, 110) for a player at
            // (500, 10) facing -1, passing the direction and 1.
            EXPECT_EQ(player.get<uint16_t>(own::hit_stop), 40);
            EXPECT_EQ(sim::fake_host().calls_to("game_routine_439490")[0].args, std::vector<uint32_t>{23});
            auto effect = sim::fake_host().calls_to("game_routine_438ce0")[0];
            EXPECT_EQ(effect.args[0], 115u);
            EXPECT_EQ(effect.f32(1), 544.0f);
            EXPECT_EQ(effect.f32(2), 110.0f);
            EXPECT_EQ(effect.args[3], static_cast<uint32_t>(-1));
            EXPECT_EQ(effect.args[4], 1u);
            auto push = sim::fake_host().calls_to("game_routine_469c70")[0];
            // The push is called with edx cleared to 0 and the arguments 0 and 60, not with the
            // host's edx.
            EXPECT_EQ(push.edx, 0u);
            EXPECT_EQ(push.args, (std::vector<uint32_t>{0, 60}));
        }
        auto dolls = sim::fake_host().calls_to("game_create_object");
        // The first doll spawns 100 to the left at x 400 facing -1, and the second spawns 100 to
        // the right at x 600 facing 1. Both are object 832 at the ground height 33, with the same
        // fixed extra words.
        if (!dolls.empty()) {
            EXPECT_EQ(dolls[0].f32(1), 400.0f);
            EXPECT_EQ(dolls[0].args[3], static_cast<uint32_t>(-1));
            EXPECT_EQ(dolls[1].f32(1), 600.0f);
            EXPECT_EQ(dolls[1].args[3], 1u);
            for (const auto& doll : dolls) {
                EXPECT_EQ(doll.args[0], 832u);
                EXPECT_EQ(doll.f32(2), 33.0f);  // both on the ground height
                EXPECT_EQ(doll.args[4], 1u);
                EXPECT_EQ(doll.args[6], 3u);
                EXPECT_EQ(doll.f32(9), 2.0f);
            }
        }
    }
    // Its end in table b.
    sim::fake_host().reset();
    HostObject player;
    player.sequence(612);
    // Table b's end for 612 must clear the slide byte and call only game_routine_4636b0.
    player.set<uint8_t>(own::slide, 1);
    ASSERT_TRUE(run(kPlayerB, kPlayerBHandled, {.esi = player.address()}).reached);
    EXPECT_EQ(player.get<uint8_t>(own::slide), 0);
    EXPECT_EQ(routine_names(), std::vector<std::string>{"game_routine_4636b0"});
}

// The parameter array lives inside the struct, and its address is stored in the doll. A DollB must
// therefore stay where it was built: a copy would leave the doll pointing into the old array.
struct DollB {
    HostObject doll;
    float parameters[3];
    DollB(float p0, float p1, float p2, uint16_t subsequence) : parameters{p0, p1, p2} {
        doll.sequence(832);
        doll.set<uint32_t>(own::doll_parameters, u32(parameters));
        doll.set<uint16_t>(off::subsequence, subsequence);
        doll.set<float>(off::position_x, 70.0f);
        doll.set<int8_t>(off::direction, 1);
    }
};

TEST_P(VornaSpecialMoves, Object832TableBSetsUpEachSubsequence) {
    sim::balance_host_answers().routine_4397f0 = 22.0f;
    install();
    struct Case {
        float p1, p2;
        uint16_t subsequence;
        uint32_t slot3;
        size_t children;
    };
    // With p1 at 0.45 the handler spawns no children, while 0.5 spawns four. p2 reaches slot 3
    // through saturating_truncate: 2.9 gives 2, NaN gives 0, and 1e10 gives 0x7FFFFFFF.
    for (Case c : {Case{0.45f, 0.0f, 0, 0, 0}, Case{0.5f, 2.9f, 0, 2, 4}, Case{0.5f, NAN, 0, 0, 4},
                   Case{0.5f, 1e10f, 0, 0x7FFFFFFF, 4}}) {
        SCOPED_TRACE(testing::Message() << c.p1 << " " << c.p2);
        sim::fake_host().reset();
        // Random answers are consumed in order. The first child's x offset is 10 - 60 and its
        // second word is 3 + 10, and the second child's x offset uses 59 - 60.
        sim::fake_host().random_values = {10, 3, 59, 9, 0, 0, 30, 5};
        DollB d(7.0f, c.p1, c.p2, c.subsequence);
        ASSERT_TRUE(run(kObjectB, kObjectBResume, {.esi = d.doll.address()}).reached);
        EXPECT_EQ(sim::fake_host().calls_to("game_object_base_slot3").at(0).args, std::vector<uint32_t>{c.slot3});
        EXPECT_EQ(d.doll.get<uint8_t>(own::doll_active), 1);
        // y is set from the ground answer 22. Both scales take p1 as they are.
        EXPECT_EQ(d.doll.get<float>(off::position_y), 22.0f);
        EXPECT_EQ(d.doll.get<float>(host::layout::scale_x), c.p1);
        EXPECT_EQ(d.doll.get<float>(host::layout::scale_y), c.p1);
        auto children = sim::fake_host().calls_to("object_slot17");
        ASSERT_EQ(children.size(), c.children);
        if (c.children) {
            EXPECT_EQ(children[0].args[0], 832u);
            EXPECT_EQ(children[0].f32(1), 70.0f);
            EXPECT_EQ(children[0].f32(2), 22.0f);
            EXPECT_EQ(children[0].f32(7), 10.0f - 60.0f);
            EXPECT_EQ(children[0].f32(8), 3.0f + 10.0f);
            EXPECT_EQ(children[1].f32(7), 59.0f - 60.0f);
            EXPECT_EQ(children[3].f32(9), 1.0f);
        }
    }
    // Subsequence 1 sets the scale to 0.9 and the angle to the second random answer, 200. It also
    // calls game_routine_438c00 on the doll's address plus 4 with the first two parameters.
    sim::fake_host().reset();
    sim::fake_host().random_values = {40, 200};
    DollB flying(3.0f, 4.0f, 1.0f, 1);
    ASSERT_TRUE(run(kObjectB, kObjectBResume, {.esi = flying.doll.address()}).reached);
    EXPECT_EQ(flying.doll.get<float>(host::layout::scale_x), 0.9f);
    EXPECT_EQ(flying.doll.get<float>(own::doll_angle), 200.0f);
    auto spin = sim::fake_host().calls_to("game_routine_438c00").at(0);
    EXPECT_EQ(spin.self, flying.doll.address() + 4);
    EXPECT_EQ(spin.f32(0), 3.0f);
    EXPECT_EQ(spin.f32(1), 4.0f);
    // The fake host is not reset here. Subsequence 2 only has to reset a burst count of 7 to 0.
    DollB bursting(0, 0, 2.0f, 2);
    bursting.doll.set<uint16_t>(own::bursts, 7);
    ASSERT_TRUE(run(kObjectB, kObjectBResume, {.esi = bursting.doll.address()}).reached);
    EXPECT_EQ(bursting.doll.get<uint16_t>(own::bursts), 0);
    // Without a parameter array nothing is called.
    sim::fake_host().reset();
    HostObject bare;
    bare.sequence(832);
    // With no parameter array, the doll_parameters field is zero and the handler returns before
    // any host call.
    ASSERT_TRUE(run(kObjectB, kObjectBResume, {.esi = bare.address()}).reached);
    EXPECT_TRUE(sim::fake_host().calls.empty());
}

// Passes of object 832's routine through the object dispatcher's extra call.
class Object832 : public VornaSpecialMoves {
protected:
    // Runs one dispatcher pass from kObjectA to the extra call. edi must be the top stack word at
    // the stop, because the host code after the extra call pops it. ebx must come through
    // unchanged.
    sim::SiteResult pass(HostObject& doll) {
        sim::Registers in{.eax = 0xA1, .ebx = 0xB1, .esi = doll.address(), .edi = 0xED1};
        auto r = run(kObjectA, kObjectAExtra, in);
        EXPECT_TRUE(r.reached) << r.describe();
        EXPECT_EQ(r.stack_word(0), 0xED1u);  // edi pushed for the host's code after the extra call
        EXPECT_EQ(r.regs.ebx, 0xB1u);
        return r;
    }
    static HostObject& doll_in(HostObject& doll, uint16_t subsequence) {
        doll.sequence(832);
        doll.set<uint16_t>(off::subsequence, subsequence);
        // The count starts at 10, so a test can see each count-down as a step below 10.
        doll.set<uint32_t>(own::doll_count, 10);
        doll.set<int8_t>(off::direction, -1);
        return doll;
    }
};
BALANCE_MISALIGNED(Object832);

TEST_P(Object832, SubsequenceZeroStrikesOnFrame2WithSaturatedBoxes) {
    install();
    struct Case {
        uint16_t frame, tick;
        uint32_t state;
        float sx, sy;
        std::vector<uint32_t> box;  // game_routine_4b0e40's first three words, empty: not called
        size_t steps;               // game_routine_48cde0 calls
        uint32_t count;
    };
    // Used in the saturated box cases below, where ±1e9 scales push the products past the int32
    // range.
    const int32_t max = std::numeric_limits<int32_t>::max(), min = std::numeric_limits<int32_t>::min();
    // The box's first and third words follow sx with opposite signs: 1.5 gives -60 and 60. The
    // second word follows sy: 0.5 gives -130. NaN gives 0, and ±1e9 saturates. The last case's
    // state has 5 in its low byte, which counts the doll down from 10 to 9 and makes no steps.
    const Case cases[] = {
        {2, 0, 0, 1.5f, 0.5f, {static_cast<uint32_t>(-60), static_cast<uint32_t>(-130), 60}, 2, 10},
        {2, 0, 0, NAN, 1e9f, {0, static_cast<uint32_t>(min), 0}, 2, 10},
        {2, 0, 0, -1e9f, 0.0f, {static_cast<uint32_t>(max), 0, static_cast<uint32_t>(min)}, 2, 10},
        {3, 1, 0, 1.0f, 1.0f, {}, 1, 10},
        {2, 0, 0x105, 1.0f, 1.0f, {}, 0, 9},  // the low byte of the state is 5: counted down, stop
    };
    for (const Case& c : cases) {
        sim::fake_host().reset();
        HostObject doll;
        doll_in(doll, 0);
        doll.set<uint16_t>(off::frame_index, c.frame);
        doll.set<uint16_t>(off::frame_tick, c.tick);
        doll.set<uint32_t>(off::object_state, c.state);
        doll.set<float>(host::layout::scale_x, c.sx);
        doll.set<float>(host::layout::scale_y, c.sy);
        pass(doll);
        auto box = sim::fake_host().calls_to("game_routine_4b0e40");
        ASSERT_EQ(box.size(), c.box.empty() ? 0u : 1u) << c.frame;
        if (!c.box.empty()) {
            EXPECT_EQ(std::vector<uint32_t>(box[0].args.begin(), box[0].args.begin() + 3), c.box) << c.sx << " " << c.sy;
            // The remaining four words of the box call are always zero.
            EXPECT_EQ(std::vector<uint32_t>(box[0].args.begin() + 3, box[0].args.end()), std::vector<uint32_t>(4, 0));
            EXPECT_EQ(doll.get<uint8_t>(own::doll_active), 1);
        }
        // The number of step calls depends on the case: two on a strike frame, one on a later
        // frame, none once counted down.
        EXPECT_EQ(sim::fake_host().calls_to("game_routine_48cde0").size(), c.steps);
        EXPECT_EQ(doll.get<uint32_t>(own::doll_count), c.count);
    }
    // Frame 6 of subsequence 0 clears the active flag that a strike set.
    HostObject settling;
    doll_in(settling, 0);
    settling.set<uint16_t>(off::frame_index, 6);
    settling.set<uint8_t>(own::doll_active, 1);
    pass(settling);
    EXPECT_EQ(settling.get<uint8_t>(own::doll_active), 0);
}

TEST_P(Object832, SubsequenceOneFliesOnItsFuelAndCountsDownWhenItRunsOut) {
    install();
    HostObject doll;
    doll_in(doll, 1);
    // Each pass spends 10 fuel. The angle advances from 1 to 3, the spread shrinks by a factor of
    // 0.995, and both scales grow by 0.025. The doll moves by the speed, with x mirrored by the -1
    // direction.
    doll.set<uint8_t>(own::doll_fuel, 25);
    doll.set<float>(own::burst_spread, 2.0f);
    doll.set<float>(own::doll_angle, 1.0f);
    doll.set<float>(host::layout::scale_x, 1.0f);
    doll.set<float>(host::layout::scale_y, 0.5f);
    doll.set<float>(off::speed_x, 3.0f);
    doll.set<float>(off::speed_y, 4.0f);
    doll.set<uint32_t>(off::sequence_tick, 2);
    pass(doll);
    EXPECT_EQ(doll.get<float>(own::doll_angle), 3.0f);
    EXPECT_EQ(doll.get<float>(own::burst_spread), 2.0f * 0.995f);
    EXPECT_EQ(doll.get<float>(host::layout::scale_x), 1.0f + 0.025f);
    EXPECT_EQ(doll.get<float>(host::layout::scale_y), 0.5f + 0.025f);
    EXPECT_EQ(doll.get<uint8_t>(own::doll_fuel), 15);
    EXPECT_EQ(doll.get<float>(off::position_x), -3.0f);
    EXPECT_EQ(doll.get<float>(off::position_y), 4.0f);
    EXPECT_EQ(doll.get<uint32_t>(own::doll_count), 10u);
    // Fuel of exactly 10 still allows a step, leaving 0 fuel with the count untouched.
    doll.set<uint8_t>(own::doll_fuel, 10);  // just enough for one more step
    pass(doll);
    EXPECT_EQ(doll.get<uint8_t>(own::doll_fuel), 0);
    EXPECT_EQ(doll.get<uint32_t>(own::doll_count), 10u);
    EXPECT_EQ(doll.get<float>(off::position_x), -6.0f);
    // Fuel of 9 is too little: the doll does not move, and the count drops by one instead.
    doll.set<uint8_t>(own::doll_fuel, 9);
    pass(doll);
    EXPECT_EQ(doll.get<uint32_t>(own::doll_count), 9u);
    EXPECT_EQ(doll.get<float>(off::position_x), -6.0f);
    // Its first frame's later ticks count down once more, and the host's end signal once.
    doll.set<uint8_t>(own::doll_fuel, 50);
    doll.set<uint32_t>(off::sequence_tick, 0);
    doll.set<uint16_t>(off::frame_tick, 1);
    // A later tick of the first frame counts down once, and a true end signal counts down once
    // more, so 9 becomes 7.
    sim::character_host_answers().routine_438c60 = true;
    pass(doll);
    EXPECT_EQ(doll.get<uint32_t>(own::doll_count), 7u);
}

TEST_P(Object832, SubsequenceTwoFiresNineBurstsOfRowsOnTheDollsOwnHeight) {
    install();
    HostObject doll;
    doll_in(doll, 2);
    doll.set<float>(off::position_x, 1000.0f);
    doll.set<float>(off::position_y, 35.0f);
    std::vector<std::pair<uint32_t, std::vector<uint32_t>>> spawned;  // tick, words
    // Ticks 0 to 180 inclusive cover nine bursts 20 ticks apart, with the last row at tick 176,
    // plus the tenth burst's start at 180.
    for (uint32_t tick = 0; tick <= 180; ++tick) {
        sim::fake_host().reset();
        doll.set<uint32_t>(off::sequence_tick, tick);
        pass(doll);
        for (const auto& c : sim::fake_host().calls_to("object_slot17")) spawned.emplace_back(tick, c.args);
    }
    // Each burst: rows at its ticks 0, 4, 8, 12, 16, one doll and then pairs 60 further apart each
    // row with the parameter 0.25 lower; the tenth burst only counts down.
    ASSERT_EQ(spawned.size(), 9u * 9u);
    EXPECT_EQ(spawned.back().first, 160u + 16u);
    EXPECT_EQ(doll.get<uint16_t>(own::bursts), 10);
    EXPECT_EQ(doll.get<uint32_t>(own::doll_count), 9u);
    const std::vector<uint32_t>& first = spawned[0].second;
    EXPECT_EQ(spawned[0].first, 0u);
    EXPECT_EQ(first[0], 832u);
    EXPECT_EQ(first[1], sim::f32_bits(1000.0f));
    EXPECT_EQ(first[3], static_cast<uint32_t>(-1));
    // Row 0 spawns one doll at the doll's x with parameter 1.25. Row 1 adds a pair at ±60 with
    // 1.0. Row 4's pair is at ±240 with 0.25.
    EXPECT_EQ(first[8], sim::f32_bits(1.25f));
    EXPECT_EQ(spawned[1].first, 4u);
    EXPECT_EQ(spawned[1].second[1], sim::f32_bits(1000.0f + 60.0f));
    EXPECT_EQ(spawned[2].second[1], sim::f32_bits(1000.0f - 60.0f));
    EXPECT_EQ(spawned[2].second[8], sim::f32_bits(1.0f));
    EXPECT_EQ(spawned[8].first, 16u);
    EXPECT_EQ(spawned[8].second[1], sim::f32_bits(1000.0f - 240.0f));
    EXPECT_EQ(spawned[8].second[8], sim::f32_bits(0.25f));
    EXPECT_EQ(spawned[9].first, 20u);
    // Each burst moves the doll 120 back along its -1 direction, so the second burst's row 1
    // starts from 880. After nine bursts x is 1000 - 1080.
    EXPECT_EQ(spawned[9].second[1], sim::f32_bits(1000.0f - 120.0f));  // moved on after the first burst
    for (const auto& [tick, words] : spawned) EXPECT_EQ(words[2], sim::f32_bits(35.0f)) << tick;  // its height, not its x
    EXPECT_EQ(doll.get<float>(off::position_x), 1000.0f - 9 * 120.0f);
}

TEST_P(VornaSpecialMoves, TripWireEndsItsHangAndLendsTheWiresStateToTheOwner) {
    install();
    struct Case {
        uint16_t subsequence, frame;
        uint32_t state, state_after;
        std::vector<uint32_t> slot2;
    };
    // Subsequence 0 with state 1 clears the state. Subsequences 4 and 5 with state 1 keep it and
    // call slot 2 with 9 and 10. With state 2 nothing is called.
    for (Case c : {Case{0, 0, 1, 0, {}}, Case{4, 0, 1, 1, {9}}, Case{5, 3, 1, 1, {10}}, Case{4, 0, 2, 2, {}}}) {
        sim::fake_host().reset();
        HostObject player;
        player.set<uint16_t>(off::subsequence, c.subsequence);
        player.set<uint16_t>(off::frame_index, c.frame);
        player.set<uint32_t>(off::object_state, c.state);
        // The carry flag is set on entry so the test can see that the flags are recomputed by the
        // compare rather than passed through.
        sim::Registers in{.eax = 0xA1, .esi = player.address(), .eflags = 0x202 | fl::carry};
        auto r = run(0x51B573, 0x51B57B, in);
        ASSERT_TRUE(r.reached) << r.describe();
        EXPECT_EQ(r.flags() & kArithmetic, c.subsequence == 0 ? fl::zero : 0u);  // cmp word subsequence, 0
        EXPECT_EQ(player.get<uint32_t>(off::object_state), c.state_after);
        auto slots = sim::fake_host().calls_to("game_object_base_slot2");
        ASSERT_EQ(slots.size(), c.slot2.size());
        if (!c.slot2.empty()) {
            EXPECT_EQ(slots[0].args, c.slot2);
        }
    }
    // 0x8004: not 4, and loaded zero-extended.
    for (auto [sub, state, owner_after] : {std::tuple{2, 1u, 1u}, {4, 1u, 1u}, {3, 1u, 0u}, {2, 2u, 0u}, {0x8004, 1u, 0u}}) {
        HostObject wire, owner;
        wire.set<uint32_t>(off::owner, owner.address());
        wire.set<uint16_t>(off::subsequence, static_cast<uint16_t>(sub));
        wire.set<uint32_t>(off::object_state, state);
        auto r = run(0x5369C1, 0x5369C8, {.ecx = 0xFFFFFFFF, .esi = wire.address()});
        ASSERT_TRUE(r.reached) << r.describe();
        EXPECT_EQ(r.regs.ecx, static_cast<uint32_t>(sub));
        EXPECT_EQ(owner.get<uint32_t>(off::object_state), owner_after);
    }
}

TEST_P(VornaSpecialMoves, DollsWarRecoveryMarksTheOpponentsHitStatesAndEndsOnFrame10) {
    struct Case {
        int16_t opponent_sequence;
        uint16_t frame, tick;
        bool extended;
        uint16_t marker_before, marker_after;
        bool ends;
    };
    // Opponent sequences 50 and 167 set the marker, while 49 and 168 clear it. On frame 10 the
    // move ends at tick 34 but not at tick 33. With extended recovery, the end at tick 34 happens
    // for opponent 100, which is marked, but not for opponent 10.
    const Case cases[] = {
        {167, 3, 5, false, 0, 1, false}, {168, 3, 5, false, 0, 0, false}, {50, 0, 0, false, 1, 1, false},
        {49, 0, 0, false, 1, 0, false},  {10, 10, 34, false, 0, 0, true},  {10, 10, 33, false, 0, 0, false},
        {10, 10, 34, true, 0, 0, false}, {100, 10, 34, true, 0, 1, true},
    };
    install();
    for (const Case& c : cases) {
        // The extended-recovery option is read when the body runs, not at install, so each case
        // can change it after install().
        balance_settings.vorna_dolls_war_extended_recovery = c.extended;
        sim::fake_host().reset();
        HostObject player, opponent;
        player.set<uint32_t>(off::opponent, opponent.address());
        player.set<uint16_t>(off::frame_index, c.frame);
        player.set<uint16_t>(off::frame_tick, c.tick);
        // Only the low 16 bits are the marker. The 0xABCD upper half must survive every case.
        player.set<uint32_t>(0x7D0, 0xABCD0000u | c.marker_before);  // a 16-bit marker: the upper half stays
        opponent.sequence(c.opponent_sequence);
        sim::Registers in{.eax = 0xA1, .esi = player.address(), .eflags = 0x202 | fl::zero};
        auto r = run(0x51A86B, 0x51A882, in);
        ASSERT_TRUE(r.reached) << r.describe();
        expect_registers_kept(r, in);
        // The marker is read back through own::recovery_marker, while it was written at the raw
        // offset 0x7D0.
        EXPECT_EQ(player.get<uint32_t>(own::recovery_marker), 0xABCD0000u | c.marker_after) << c.opponent_sequence;
        EXPECT_EQ(sim::fake_host().calls_to("object_slot8").size(), c.ends ? 1u : 0u) << c.frame << " " << c.tick;
    }
}

TEST_P(VornaSpecialMoves, PhalanxComparesTheTickWithTheGroundDurationKeepingEveryRegister) {
    install();
    // The compare is with the ground duration 200 stored by install: 200 gives ZF, 100 borrows and
    // gives CF and SF, and 300 gives no flags.
    for (auto [tick, flags] : {std::pair{200u, fl::zero}, {100u, fl::carry | fl::sign}, {300u, 0u}}) {
        HostObject phalanx;
        phalanx.set<uint32_t>(off::sequence_tick, tick);
        sim::Registers in{.eax = 0xA1, .ecx = 0xC1, .edx = 0xD1, .esi = phalanx.address()};
        auto r = run(0x51B81C, 0x51B823, in);
        ASSERT_TRUE(r.reached) << r.describe();
        EXPECT_EQ(r.flags() & kArithmetic, flags) << tick;
        // Only eflags may differ, so the resulting flags are copied into `in` before every other
        // register is compared.
        in.eflags = r.regs.eflags;
        expect_registers_kept(r, in);
    }
}

// The host's own instruction at each redirected operand reads the module's constant.
TEST_P(VornaSpecialMoves, OperandsReadTheConstantCells) {
    install();
    // The expected value each redirected constant cell holds once loaded into st0.
    const std::pair<uint32_t, double> operands[] = {
        {0x51B175, 1.0}, {0x5312D0, 2.0}, {0x531347, 0.5}, {0x53EC8F, 22.0}, {0x532713, 3.0}};
    for (auto [operand, value] : operands) {
        // Each operand is the 4-byte address two bytes into a 6-byte load. Running from operand -
        // 2 to operand + 4 executes just that instruction.
        auto r = run(operand - 2, operand + 4, {});
        ASSERT_TRUE(r.reached) << std::hex << operand << r.describe();
        ASSERT_TRUE(r.st0.has_value());
        EXPECT_EQ(static_cast<double>(*r.st0), value) << std::hex << operand;
    }
}

TEST_P(VornaSpecialMoves, DpSkillSpawnsThreeOrbitersAndTheyFollowTheirOwner) {
    install();
    HostObject player;
    player.sequence(572);
    player.set<uint16_t>(off::frame_index, 6);
    player.set<int8_t>(off::direction, -1);
    player.set<float>(off::position_x, 120.0f);
    player.set<float>(off::position_y, 6.0f);
    // Frame 6, tick 0 spawns three objects, each preceded by game_routine_464980(26).
    // game_routine_438c60 is called last.
    ASSERT_TRUE(run(kPlayerA, kPlayerAResume, {.esi = player.address()}).reached);
    EXPECT_EQ(routine_names(), (std::vector<std::string>{"game_routine_464980", "game_create_object", "game_routine_464980",
                                                         "game_create_object", "game_routine_464980", "game_create_object",
                                                         "game_routine_438c60"}));
    auto made = sim::fake_host().calls_to("game_create_object");
    // All three objects are object 854 at the player's x, 120, and at a height of 110 with the
    // player at 6. Their tenth word is 120 × i: 0, 120 and 240.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(made[i].args[0], 854u);
        EXPECT_EQ(made[i].f32(1), 120.0f);
        EXPECT_EQ(made[i].f32(2), 110.0f);
        EXPECT_EQ(made[i].args[3], static_cast<uint32_t>(-1));
        EXPECT_EQ(made[i].args[4], static_cast<uint32_t>(-1));
        EXPECT_EQ(made[i].args[6], 4u);
        EXPECT_EQ(made[i].f32(10), 120.0f * static_cast<float>(i));
    }
    EXPECT_EQ(sim::fake_host().calls_to("game_routine_464980")[0].args, std::vector<uint32_t>{26});
    // Only frame 6 on its tick 0 spawns; the host's signal ends the move through slot 2(0).
    for (auto [frame, tick, signal] : {std::tuple<uint16_t, uint16_t, bool>{5, 0, false}, {6, 1, false}, {7, 0, true}}) {
        SCOPED_TRACE(testing::Message() << frame << " " << tick);
        sim::fake_host().reset();
        sim::character_host_answers().routine_438c60 = signal;
        player.set<uint16_t>(off::frame_index, frame);
        player.set<uint16_t>(off::frame_tick, tick);
        ASSERT_TRUE(run(kPlayerA, kPlayerAResume, {.esi = player.address()}).reached);
        EXPECT_TRUE(sim::fake_host().calls_to("game_create_object").empty());
        auto ends = sim::fake_host().calls_to("game_object_base_slot2");
        ASSERT_EQ(ends.size(), signal ? 1u : 0u);
        if (signal) {
            EXPECT_EQ(ends[0].args, std::vector<uint32_t>{0});
            EXPECT_EQ(ends[0].self, player.address());
        }
    }
    sim::character_host_answers().routine_438c60 = false;
    sim::fake_host().reset();
    // Table b's end for 572 must zero both the recovery marker and the object state, and call only
    // game_routine_4636b0.
    player.set<uint32_t>(own::recovery_marker, 0xFFFFFFFF);
    player.set<uint32_t>(off::object_state, 3);
    ASSERT_TRUE(run(kPlayerB, kPlayerBHandled, {.esi = player.address()}).reached);
    EXPECT_EQ(player.get<uint32_t>(own::recovery_marker), 0u);
    EXPECT_EQ(player.get<uint32_t>(off::object_state), 0u);
    EXPECT_EQ(routine_names(), std::vector<std::string>{"game_routine_4636b0"});
    // An orbiter follows its owner only when the remembered sequence is 575. With 574 its anchors
    // stay 0.
    for (auto [remembered, follows] : {std::pair{575u, true}, {574u, false}}) {
        HostObject orbiter;
        orbiter.sequence(854);
        orbiter.set<uint32_t>(off::owner, player.address());
        orbiter.set<uint32_t>(host::offsets::vorna::owner_sequence_at_creation, remembered);
        ASSERT_TRUE(run(kObjectA, kObjectAResume, {.esi = orbiter.address()}).reached);
        EXPECT_EQ(orbiter.get<float>(own::anchor_x), follows ? 120.0f : 0.0f);
        EXPECT_EQ(orbiter.get<float>(own::anchor_y), follows ? 110.0f : 0.0f);
    }
    // Table b remembers the owner's sequence.
    HostObject orbiter;
    orbiter.sequence(854);
    orbiter.set<uint32_t>(off::owner, player.address());
    // Table b for object 854 records the owner's sequence at that moment, 572.
    ASSERT_TRUE(run(kObjectB, kObjectBResume, {.esi = orbiter.address()}).reached);
    EXPECT_EQ(orbiter.get<uint32_t>(host::offsets::vorna::owner_sequence_at_creation), 572u);
}

TEST_P(VornaSpecialMoves, BodiesSkipTheirWorkWithoutOwnerOpponentOrRecord) {
    install();
    sim::fake_host().reset();
    HostObject player;
    // Frame 10, tick 40 is past the end tick, so the dolls' war body must still end the move even
    // though the player has no opponent.
    player.set<uint16_t>(off::frame_index, 10);
    player.set<uint16_t>(off::frame_tick, 40);
    EXPECT_TRUE(run(0x51A86B, 0x51A882, {.esi = player.address()}).reached);  // no opponent: the move still ends
    EXPECT_EQ(sim::fake_host().calls_to("object_slot8").size(), 1u);
    HostObject wire;
    wire.set<uint16_t>(off::subsequence, 2);
    wire.set<uint32_t>(off::object_state, 1);
    // A wire with no owner must reach its stop without writing through a null owner.
    EXPECT_TRUE(run(0x5369C1, 0x5369C8, {.esi = wire.address()}).reached);
    HostObject orbiter;
    orbiter.sequence(854);
    orbiter.set<uint32_t>(host::offsets::vorna::owner_sequence_at_creation, 575);
    // An orbiter with no owner leaves its anchors at 0 even when the remembered sequence is 575.
    EXPECT_TRUE(run(kObjectA, kObjectAResume, {.esi = orbiter.address()}).reached);
    EXPECT_EQ(orbiter.get<float>(own::anchor_x), 0.0f);
    sim::fake_host().reset();
    // The player's cancel_record field is zero, so input 212 reaches the stop without starting any
    // sequence.
    EXPECT_TRUE(run(0x524EA4, 0x524FAD, {.eax = 212, .esi = player.address()}).reached);  // no cancel record
    EXPECT_TRUE(sim::fake_host().calls_to("game_routine_487b60").empty());
}

}  // namespace
