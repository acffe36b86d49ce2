// Pelvo's hook set: its byte map gate by gate, every stub and body run from its site, and the
// charge rule run through the override slot.
#include <cmath>

#include "set_gates.h"
#include "host/characters/pelvo.h"
#include "nextvesk/balance/characters/pelvo_hooks.h"


namespace {

using namespace balance_test;
using nextvesk::balance_settings;
namespace nb = nextvesk::balance;
namespace off = host::offsets;
namespace fl = hook::flags;

// The dash group is all or nothing. Only when both init and hold have a magnitude of at least
// 0.001 are all three redirects written, da speed included. The c-series rows are always written.
// The green spread jumps are written for any level but 5.
std::vector<Expect> pelvo_writes(const Settings& s) {
    const Settings& live = balance_settings;
    std::vector<Expect> out;
    // The bound is inclusive: ±0.001 counts as outside, which the "edge" case checks.
    auto outside = [](float v) { return std::fabs(v) >= 0.001f; };
    add_group(out, outside(s.pelvo_dash_speed_init) && outside(s.pelvo_dash_speed_hold),
              {pointer(0x4BE8CD, &live.pelvo_dash_speed_init), pointer(0x4BE727, &live.pelvo_dash_speed_hold),
               pointer(0x4D1185, &live.pelvo_da_speed_init)});
    // low8 keeps only the offset's low byte, so -3 is written as 0xFD.
    add_group(out, true, {fixed(0x4D6AC0, low8(s.pelvo_c_series_x_offset_6c)), jump(0x4D6AFA), jump(0x4C4A94)});
    add_group(out, s.pelvo_green_spread_active_on_creation_at_level != 5, {jump(0x4DB578), jump(0x4E51F3)});
    return out;
}
const bool pelvo_registered = register_set_writes("pelvo", pelvo_writes);

// This is the closed state: zero dash speeds fall inside the interval, and level 5 shuts the green
// spread gate.
void pelvo_off(Settings& s) {
    s.pelvo_dash_speed_init = 0;
    s.pelvo_dash_speed_hold = 0;
    s.pelvo_green_spread_active_on_creation_at_level = 5;
}

// Besides the two dash speeds, the returned setter gives da speed 20, a value distinct from both,
// so each operand read can be told apart.
auto dash(float init, float hold) {
    return [init, hold](Settings& s) {
        s.pelvo_dash_speed_init = init;
        s.pelvo_dash_speed_hold = hold;
        s.pelvo_da_speed_init = 20.0f;
    };
}

TEST(PelvoByteMap, EachGateWritesOnlyItsRows) {
    const std::vector<uint32_t> speeds = {0x4BE8CD, 0x4BE727, 0x4D1185}, spread = {0x4DB578, 0x4E51F3};
    // The "6c offset -3" case expects no added rows because its row is ungated and already in the
    // closed set.
    expect_each_gate_alone(
        pelvo_writes,
        {{"every gate off", nullptr, {}},
         {"both dash speeds", dash(2.0f, -3.0f), speeds},
         {"init inside the interval", dash(0.0005f, 3.0f), {}},
         {"hold inside the interval", dash(3.0f, -0.0009f), {}},
         {"on the interval's edge", dash(-0.001f, 0.001f), speeds},
         {"green spread level 0", [](Settings& s) { s.pelvo_green_spread_active_on_creation_at_level = 0; }, spread},
         {"green spread level 4", [](Settings& s) { s.pelvo_green_spread_active_on_creation_at_level = 4; }, spread},
         {"6c offset -3", [](Settings& s) { s.pelvo_c_series_x_offset_6c = -3; }, {}}},
        pelvo_off);
}

class PelvoHooks : public BalanceHookTest {};
BALANCE_MISALIGNED(PelvoHooks);

TEST_P(PelvoHooks, DashOperandsReadTheFields) {
    dash(2.0f, -3.0f)(balance_settings);
    install();
    EXPECT_EQ(operand_reads(0x4BE8CD), 2.0f);
    EXPECT_EQ(operand_reads(0x4BE727), -3.0f);
    EXPECT_EQ(operand_reads(0x4D1185), 20.0f);
}

// Only the low byte of the offset counts, read as signed. -3 and 0x1FD share 0xFD, so both give -3
// × 7 = -21. 48 × 5 = 240. 127 × 0xFFFFFFFF (that is, -1) gives -127.
TEST_P(PelvoHooks, J6cOffsetMultipliesEcxAsASignedByte) {
    for (auto [offset, ecx, edx] : {std::tuple{-3, 7u, static_cast<uint32_t>(-21)}, {0x1FD, 7u, static_cast<uint32_t>(-21)},
                                    {48, 5u, 240u}, {127, 0xFFFFFFFFu, static_cast<uint32_t>(-127)}}) {
        SCOPED_TRACE(testing::Message() << offset << " " << ecx);
        reset_balance_world();
        balance_settings.pelvo_c_series_x_offset_j6c = offset;
        install();
        sim::Registers in = marked_registers(0x5E, 0x202);
        in.ecx = ecx;
        auto r = run(0x4D6AFA, 0x4D6B00, in);
        ASSERT_TRUE(r.reached) << r.describe();
        EXPECT_EQ(r.regs.edx, edx);
        // edx is the one register expected to change, so it is copied into `in` before checking
        // that the rest are kept. Flags may change.
        in.edx = edx;
        expect_registers_kept(r, in, {}, true);
    }
}

// The body always sets field_18c to 8. object_state goes from 7 to 1 only for subsequence 2, and
// any other subsequence keeps 7.
TEST_P(PelvoHooks, StateBodyAfterTheReplayedMark) {
    install();
    for (auto [sub, state] : {std::pair{uint16_t{2}, 1u}, {uint16_t{1}, 7u}, {uint16_t{3}, 7u}}) {
        HostObject object;
        object.set<uint16_t>(off::subsequence, sub);
        object.set<uint32_t>(off::object_state, 7);
        sim::Registers in = marked_registers(object.address(), 0x202);
        auto r = run(0x4C4A94, 0x4C4A9B, in);
        ASSERT_TRUE(r.reached) << r.describe();
        EXPECT_EQ(object.get<uint8_t>(off::pelvo::field_18c), 8);
        EXPECT_EQ(object.get<uint32_t>(off::object_state), state) << sub;
        expect_registers_kept(r, in, {}, true);
    }
}

// Mode becomes 1 only for subsequence 6 at a tick whose low 16 bits are zero. 0x10000 qualifies, 1
// does not. eax gets the subsequence sign-extended, so 0xFFFF gives 0xFFFFFFFF.
TEST_P(PelvoHooks, GreenSpreadPlayerMarksSubsequence6OnTheFirstTickOfEach65536) {
    balance_settings.pelvo_green_spread_active_on_creation_at_level = 2;
    install();
    struct Case {
        uint16_t sub;
        uint32_t tick;
        uint8_t mode;
    };
    for (Case c : {Case{6, 0, 1}, Case{6, 0x10000, 1}, Case{6, 1, 0}, Case{5, 0, 0}, Case{0xFFFF, 0, 0}}) {
        HostObject player;
        player.set<uint16_t>(off::subsequence, c.sub);
        player.set<uint32_t>(off::sequence_tick, c.tick);
        sim::Registers in = marked_registers(player.address(), 0x202);
        auto r = run(0x4DB578, 0x4DB57F, in);
        ASSERT_TRUE(r.reached) << r.describe();
        EXPECT_EQ(player.get<uint8_t>(off::pelvo::object_mode), c.mode) << c.sub << " " << c.tick;
        EXPECT_EQ(r.regs.eax, static_cast<uint32_t>(static_cast<int16_t>(c.sub)));  // movsx replayed
        expect_registers_kept(r, in, {&sim::Registers::eax}, true);
    }
}

// slot3 is called with 6 only for subsequence 0, with an owner, when the owner's skill byte read
// unsigned reaches the level. Skill -1 reads as 255, which is at least 4. For subsequence 1, mode
// 4 is set only on a tick whose low 16 bits are zero, such as 0x20000.
TEST_P(PelvoHooks, GreenSpreadObjectByOwnersLevelAndTick) {
    struct Case {
        const char* what;
        int32_t level;  // pelvo_green_spread_active_on_creation_at_level
        uint16_t sub;
        int8_t skill;
        uint32_t tick;
        bool slot3;
        uint8_t mode;
        bool owner = true;
    };
    const Case cases[] = {
        {"level reached", 2, 0, 2, 0, true, 0},
        {"level not reached", 2, 0, 1, 0, false, 0},
        {"level 0, every skill", 0, 0, 0, 0, true, 0},
        {"a negative skill byte compares unsigned", 4, 0, -1, 0, true, 0},
        {"no owner", 0, 0, 0, 0, false, 0, false},
        {"subsequence 1, first tick", 2, 1, 0, 0x20000, false, 4},
        {"subsequence 1, later tick", 2, 1, 0, 3, false, 0},
        {"subsequence 2", 0, 2, 4, 0, false, 0},
        {"subsequence 0xFFFF, zero-extended into eax", 0, 0xFFFF, 4, 0, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reset_balance_world();
        balance_settings.pelvo_green_spread_active_on_creation_at_level = c.level;
        install();
        HostObject object, owner;
        object.set<uint32_t>(0, sim::kOwnSlotsObjectVtable);  // the base method is called, not the object's own
        if (c.owner) object.set<uint32_t>(off::owner, owner.address());
        owner.set<int8_t>(off::pelvo::green_spread_skill_level, c.skill);
        object.set<uint16_t>(off::subsequence, c.sub);
        object.set<uint32_t>(off::sequence_tick, c.tick);
        sim::Registers in = marked_registers(object.address(), 0x202);
        auto r = run(0x4E51F3, 0x4E51FA, in);
        ASSERT_TRUE(r.reached) << r.describe();
        // calls_to returns the fake host's recorded calls to the named routine.
        auto slot3 = sim::fake_host().calls_to("game_object_base_slot3");
        ASSERT_EQ(slot3.size(), c.slot3 ? 1u : 0u);
        if (c.slot3) {
            EXPECT_EQ(slot3[0].self, object.address());
            EXPECT_EQ(slot3[0].args, std::vector<uint32_t>{6});
        }
        EXPECT_EQ(object.get<uint8_t>(off::pelvo::object_mode), c.mode);
        EXPECT_EQ(r.regs.eax, c.sub);  // movzx replayed
        expect_registers_kept(r, in, {&sim::Registers::eax}, true);
    }
}

// Spirit is spent only when the sequence matches its own option (307 for j6a, 308 for j2a) at
// subsequence 1, frame 3, tick 0. When it is spent, the call comes before the frame update, with
// arguments 200 and 60.
TEST_P(PelvoHooks, ChargedJ6aAndJ2aSpendSpiritOnTheFirstTickOfFrame3) {
    struct Case {
        const char* what;
        int16_t sequence;
        bool j6a, j2a;
        uint16_t sub, frame, tick;
        bool spends;
    };
    const Case cases[] = {
        {"j6a", 307, true, false, 1, 3, 0, true},
        {"j2a", 308, false, true, 1, 3, 0, true},
        {"j6a without its option", 307, false, true, 1, 3, 0, false},
        {"j2a without its option", 308, true, false, 1, 3, 0, false},
        {"second tick of the frame", 307, true, true, 1, 3, 1, false},
        {"frame 2", 307, true, true, 1, 2, 0, false},
        {"subsequence 0", 307, true, true, 0, 3, 0, false},
        {"another sequence", 306, true, true, 1, 3, 0, false},
    };
    uint32_t slot = read32(0x85C3A4);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reset_balance_world();
        balance_settings.pelvo_j6a_charge_consume_spirit = c.j6a;
        balance_settings.pelvo_j2a_charge_consume_spirit = c.j2a;
        install();
        // The slot is read again after each install because the installer writes the override
        // address there.
        slot = read32(0x85C3A4);
        HostObject pelvo;
        pelvo.sequence(c.sequence);
        pelvo.set<uint16_t>(off::subsequence, c.sub);
        pelvo.set<uint16_t>(off::frame_index, c.frame);
        pelvo.set<uint16_t>(off::frame_tick, c.tick);
        // The slot is called as a method with ecx holding the object. esp ending 4 above entry
        // means the return pops only the return address.
        auto r = call(slot, {}, {.ecx = pelvo.address()});
        ASSERT_TRUE(r.reached) << r.describe();
        EXPECT_EQ(r.regs.esp, r.entry_esp + 4);  // no stack arguments
        std::vector<std::string> names;
        for (const auto& call : sim::fake_host().calls) {
            names.push_back(call.routine);
            EXPECT_EQ(call.self, pelvo.address());
        }
        std::vector<std::string> want = {"pelvo_frame_update"};  // the host method runs in every case
        if (c.spends) want.insert(want.begin(), "game_consume_spirit");
        EXPECT_EQ(names, want);
        if (c.spends) {
            EXPECT_EQ(sim::fake_host().calls[0].args, (std::vector<uint32_t>{200, 60}));
        }
    }
}

}  // namespace
