// Zandu's hook set: its byte map gate by gate and the round-end expiry run through its slot.
#include "set_gates.h"
#include "host/character_routines.h"
#include "host/characters/zandu.h"
#include "nextvesk/balance/characters/zandu_hooks.h"
#include "sim/host/host_content.h"

namespace {

using namespace balance_test;
using nextvesk::balance_settings;
namespace nb = nextvesk::balance;
namespace off = host::offsets;
// The slot the expiry takes over; the host method is placed here before each install.
constexpr uint32_t kSlot = host::vtable_slots::zandu_object;

// The host's method behind the slot: it may end the round itself (a test sets `hp_to` for that).
struct HostMethod {
    // When player is set, the host method sets that player's hp to hp_to while it runs, as a host
    // ending the round would.
    void* player = nullptr;
    int16_t hp_to = 0;
};
HostMethod host_method;
HOST_ENTRY void HOST_THISCALL host_object_method(void* object) {
    // Records the object's state as the host saw it, so a test can show that the method ran before
    // the expiry changed the state.
    sim::record_host_call("zandu_object_method", object, {host::object_state(object)});
    if (host_method.player) host::set_hp(host_method.player, host_method.hp_to);
}

// Must run before the install, so that the slot holds the host method when the expiry takes the
// slot over.
void place_host_object_method() { sim::place_u32(kSlot, hook::address_of(reinterpret_cast<const void*>(&host_object_method))); }

std::vector<Expect> zandu_writes(const Settings& s) {
    std::vector<Expect> out;
    add_group(out, s.zandu_grand_patriots_elixir_mutual_explosion, {nop_run(0x62F32C, 9), nop_run(0x62F33E, 36)});
    // The expiry is a single slot row, while the elixir gate is two nop runs.
    add_group(out, s.zandu_quimbel_objects_expire_at_round_end, {pointer(kSlot, reinterpret_cast<const void*>(&nb::zandu_expiry))});
    return out;
}
const bool zandu_registered = register_set_writes("zandu", zandu_writes);

TEST(ZanduByteMap, EachGateWritesOnlyItsRows) {
    expect_each_gate_alone(
        zandu_writes,
        {{"every gate off", nullptr, {}},
         {"mutual explosion", [](Settings& s) { s.zandu_grand_patriots_elixir_mutual_explosion = true; }, {0x62F32C, 0x62F33E}},
         {"expiry", [](Settings& s) { s.zandu_quimbel_objects_expire_at_round_end = true; }, {kSlot}}},
        [](Settings&) {});
}

class ZanduExpiry : public BalanceHookTest {
protected:
    void SetUp() override {
        BalanceHookTest::SetUp();
        // host_method is global; clearing it keeps one test's round-ending setup from reaching the
        // next.
        host_method = {};
        place_host_object_method();
        balance_settings.zandu_quimbel_objects_expire_at_round_end = true;
        nextvesk::install_balance_patches();
    }
};
BALANCE_MISALIGNED(ZanduExpiry);

TEST_P(ZanduExpiry, ObjectsOfTheTableEndOnceAPlayerIsDown) {
    struct Case {
        const char* what;
        int16_t sequence;
        uint16_t sub;
        int16_t owner_hp, opponent_hp;
        bool ends;
    };
    // An object ends only when its sequence and subsequence are among those listed and one
    // player's hp is at most zero. 801 ends at subsequence 0 and 7 but not 1, 812 at 1 but not 0,
    // and 855 at 0 and 1 but not 2. An hp of 0, -1, -3 or -32768 counts as down; 1 does not.
    const Case cases[] = {
        {"801/0, owner down", 801, 0, 0, 500, true},
        {"801/7, opponent down", 801, 7, 500, -3, true},
        {"801/1", 801, 1, 0, 0, false},
        {"810/0", 810, 0, 0, 500, true},
        {"810/1", 810, 1, 0, 500, false},
        {"811/0", 811, 0, 500, 0, true},
        {"812/1", 812, 1, 500, 0, true},
        {"812/0 never", 812, 0, 0, 0, false},
        {"855/0", 855, 0, -1, 500, true},
        {"855/1", 855, 1, 500, -32768, true},
        {"855/2", 855, 2, 0, 0, false},
        {"both players standing", 801, 0, 1, 1, false},
        {"another sequence", 802, 0, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sim::fake_host().reset();
        HostObject object, owner, opponent;
        object.sequence(c.sequence);
        object.set<uint16_t>(off::subsequence, c.sub);
        // State 5 and mode 9 are markers: an ended object reads 1 and 0, and an untouched one
        // keeps 5 and 9.
        object.set<uint32_t>(off::object_state, 5);
        object.set<uint8_t>(off::zandu::object_mode, 9);
        object.set<uint32_t>(off::owner, owner.address());
        owner.set<uint32_t>(off::opponent, opponent.address());
        owner.set<int16_t>(off::hp, c.owner_hp);
        opponent.set<int16_t>(off::hp, c.opponent_hp);
        auto r = call(read32(kSlot), {}, {.ecx = object.address()});
        ASSERT_TRUE(r.reached) << r.describe();
        EXPECT_EQ(r.regs.esp, r.entry_esp + 4);  // no stack arguments
        EXPECT_EQ(object.get<uint32_t>(off::object_state), c.ends ? 1u : 5u);
        EXPECT_EQ(object.get<uint8_t>(off::zandu::object_mode), c.ends ? 0 : 9);
        auto seen = sim::fake_host().calls_to("zandu_object_method");
        // The host method runs exactly once, whether the object ends or not.
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].self, object.address());
    }
}

TEST_P(ZanduExpiry, TheHostMethodRunsFirstAndMissingPlayersLeaveTheObjectAlone) {
    HostObject object, owner, opponent;
    object.sequence(801);
    object.set<uint32_t>(off::object_state, 5);
    object.set<uint32_t>(off::owner, owner.address());
    owner.set<uint32_t>(off::opponent, opponent.address());
    owner.set<int16_t>(off::hp, 100);
    opponent.set<int16_t>(off::hp, 100);
    // The host's method decides the round: the test afterwards sees it.
    host_method = {opponent.bytes, 0};
    auto r = call(read32(kSlot), {}, {.ecx = object.address()});
    ASSERT_TRUE(r.reached) << r.describe();
    // The host saw state 5 and the object then ended, so the expiry read the hp after the host
    // method had set the opponent's hp to 0.
    EXPECT_EQ(sim::fake_host().calls_to("zandu_object_method")[0].args, std::vector<uint32_t>{5});
    EXPECT_EQ(object.get<uint32_t>(off::object_state), 1u);

    host_method = {};
    for (bool no_owner : {true, false}) {
        SCOPED_TRACE(no_owner ? "no owner" : "no opponent");
        // Even with the owner's hp at 0, a missing owner or a missing opponent leaves the state at
        // 5.
        object.set<uint32_t>(off::object_state, 5);
        object.set<uint32_t>(off::owner, no_owner ? 0 : owner.address());
        owner.set<uint32_t>(off::opponent, 0);
        owner.set<int16_t>(off::hp, 0);
        auto again = call(read32(kSlot), {}, {.ecx = object.address()});
        ASSERT_TRUE(again.reached) << again.describe();
        EXPECT_EQ(object.get<uint32_t>(off::object_state), 5u);
    }

    // The option is read on every call: off, only the host's method runs.
    balance_settings.zandu_quimbel_objects_expire_at_round_end = false;
    sim::fake_host().reset();
    owner.set<uint32_t>(off::opponent, opponent.address());
    object.set<uint32_t>(off::owner, owner.address());
    auto off_run = call(read32(kSlot), {}, {.ecx = object.address()});
    ASSERT_TRUE(off_run.reached) << off_run.describe();
    EXPECT_EQ(object.get<uint32_t>(off::object_state), 5u);
    // With the option off, the hp check does not run, but the host method still runs once.
    EXPECT_EQ(sim::fake_host().calls_to("zandu_object_method").size(), 1u);
}

}  // namespace
