// Nadro's hook set: its byte map gate by gate, every stub and body run from its site, and the
// special-input remap run through nadro's per-tick slot.
#include "set_gates.h"
#include "host/character_routines.h"
#include "host/characters/nadro.h"
#include "nextvesk/balance/characters/nadro_hooks.h"


namespace {

using namespace balance_test;
using nextvesk::balance_settings;
namespace nb = nextvesk::balance;
namespace off = host::offsets;
namespace fl = hook::flags;
namespace slots = host::vtable_slots;

// Builds the rows the installer is expected to write for nadro under the options s, in the order
// the groups are appended. Each add_group is gated by its first argument. A gate of plain true
// marks a group written under every setting. Two gates are negated, so their rows appear only when
// that option is turned off. Fixed rows take their bytes from s, while pointer rows name fields of
// the live settings.
std::vector<Expect> nadro_writes(const Settings& s) {
    // Pointer rows carry the address of a field in the live balance_settings, not in s, so the
    // expected address is the same whatever s holds.
    const Settings& live = balance_settings;
    std::vector<Expect> out;
    add_group(out, s.nadro_dial_a_aaa_drop_fix, {jump(0x4959FD)});
    add_group(out, s.nadro_2a_fix_multihit_cancel, {fixed(0x4950DF, {9})});
    add_group(out, s.nadro_2a_disable_multihit, {nop_run(0x4950E2, 10), fixed(0x495105, {0x1C}), nop_run(0x49510D, 103)});
    add_group(out, s.nadro_2a_enable_chain, {jump(0x4B04AD)});
    add_group(out, s.nadro_3a_instant_landcancel_on_hit, {jump(0x4951F8)});
    // Written under every setting: the three speed and gravity operands always point at the live
    // settings' cells.
    add_group(out, true, {pointer(0x4ACF33, &live.nadro_db_init_speed_x), pointer(0x49749B, &live.nadro_db_init_speed_y),
                          pointer(0x4974A7, &live.nadro_db_init_gravity)});
    add_group(out, s.nadro_b_series_2b_unlimited_range, {fixed(0x4B1C1D, {100})});
    // Negated gate: this jump is expected only when the j.C land-cancel delay is off, which is why
    // the each-gate test's baseline turns this option on.
    add_group(out, !s.nadro_c_series_jc_land_cancel_delay, {jump(0x497A4C)});
    // Written under every setting, with low8 of the invulnerability level as its one-byte
    // immediate.
    add_group(out, true, {fixed(0x4A0669, low8(s.nadro_ascension_kick_b_inv_level))});
    // Negated like the land-cancel gate: four six-byte NOP runs and one jump appear only when the
    // whiff cancel is turned off.
    add_group(out, !s.nadro_rain_dance_whiff_cancel, {nop_run(0x4A15A6, 6), nop_run(0x4A1801, 6), nop_run(0x4A19E1, 6),
                                                      nop_run(0x4A1BCD, 6), jump(0x4B56B6)});
    add_group(out, s.nadro_cautionary_border_infinite_graze_resistance, {nop_run(0x4B32DB, 20)});
    add_group(out, true, {pointer(0x4937DB, &live.nadro_flight_speed), pointer(0x4925C6, &live.nadro_dash_speed_hold)});
    // Either remap key alone writes both vtable slots with module routines. The two per-character
    // enable flags take no part in this gate, so setting only them writes nothing, as a case below
    // checks.
    add_group(out, s.nadro_remap_special_input_421_to_214 || s.nadro_remap_special_input_214_to_22,
              {module_pointer(slots::nadro_pass_through), module_pointer(slots::nadro_frame_update)});
    // The amulet group: jb is written after b, so the two sites they share end with jb.
    if (s.nadro_c_series_unset_flag) {
        // Only nadro_c_series_unset_flag gates the amulet rows, and each site receives a single
        // byte, low8 of the distance option for its move.
        for (uint32_t site : {0x49850Du, 0x4985A7u}) out.push_back(fixed(site, low8(s.nadro_velstra_amulet_b_distance)));
        for (uint32_t site : {0x498908u, 0x498984u, 0x498A15u, 0x498AA9u, 0x498B4Bu, 0x498BE7u})
            out.push_back(fixed(site, low8(s.nadro_velstra_amulet_c_distance)));
        // jb's four sites are appended after the b and c rows and before jc's six.
        for (uint32_t site : {0x498400u, 0x49847Cu, 0x498ED2u, 0x498F4Eu})
            out.push_back(fixed(site, low8(s.nadro_velstra_amulet_jb_distance)));
        for (uint32_t site : {0x49940Du, 0x499489u, 0x49951Au, 0x4995B7u, 0x499659u, 0x4996F7u})
            out.push_back(fixed(site, low8(s.nadro_velstra_amulet_jc_distance)));
    }
    return out;
}
// Calling register_set_writes in a namespace-scope initialiser registers nadro_writes under
// "nadro" during static initialisation; the bool only gives the call a place to run.
const bool nadro_registered = register_set_writes("nadro", nadro_writes);

// Returns a setter that captures the member pointer and the value by copy, so it can sit in a case
// table and be applied to any Settings later.
template <class T>
std::function<void(Settings&)> set(T Settings::*member, T value) {
    return [member, value](Settings& s) { s.*member = value; };
}

// The remap is installed once per process; each test's installer run starts without it.
std::function<void(Settings&)> remap(bool r421, bool r214) {
    // The setter clears the installed flag before writing the two keys, so whichever installer run
    // follows writes the slots again instead of finding them done.
    return [r421, r214](Settings& s) {
        nb::nadro_remap_installed = 0;
        s.nadro_remap_special_input_421_to_214 = r421;
        s.nadro_remap_special_input_214_to_22 = r214;
    };
}

// Each case applies its setter on top of the baseline lambda given last and names the sites it
// expects. The first case, with no setter, checks that the baseline alone expects no extra site.
TEST(NadroByteMap, EachGateWritesOnlyItsRows) {
    // Every remap case lists both slots, since either key writes the pair.
    const std::vector<uint32_t> both_slots = {slots::nadro_pass_through, slots::nadro_frame_update};
    expect_each_gate_alone(
        nadro_writes,
        {{"every gate off (the two cancels on, as their defaults)", nullptr, {}},
         {"drop fix", set(&Settings::nadro_dial_a_aaa_drop_fix, true), {0x4959FD}},
         {"2a multihit cancel", set(&Settings::nadro_2a_fix_multihit_cancel, true), {0x4950DF}},
         {"2a multihit off", set(&Settings::nadro_2a_disable_multihit, true), {0x4950E2, 0x495105, 0x49510D}},
         {"2a chain", set(&Settings::nadro_2a_enable_chain, true), {0x4B04AD}},
         {"3a land cancel", set(&Settings::nadro_3a_instant_landcancel_on_hit, true), {0x4951F8}},
         {"2b range", set(&Settings::nadro_b_series_2b_unlimited_range, true), {0x4B1C1D}},
         {"j.C land-cancel delay off", set(&Settings::nadro_c_series_jc_land_cancel_delay, false), {0x497A4C}},
         {"rain dance whiff cancel off", set(&Settings::nadro_rain_dance_whiff_cancel, false),
          {0x4A15A6, 0x4A1801, 0x4A19E1, 0x4A1BCD, 0x4B56B6}},
         {"graze resistance", set(&Settings::nadro_cautionary_border_infinite_graze_resistance, true), {0x4B32DB}},
         {"remap 421", remap(true, false), both_slots},
         {"remap 214", remap(false, true), both_slots},
         {"both remap keys", remap(true, true), both_slots},
         {"the two enable flags alone swap nothing", [](Settings& s) {
              // Enable flags without a remap key: the remap gate reads only the two keys, so no
              // slot is expected.
              s.nadro_remap_special_input_enable_for_nadro = true;
              s.nadro_remap_special_input_enable_for_effra = true;
          }, {}},
         {"the field no key sets would write the amulet group", [](Settings& s) {
              // Each move gets a distinct distance (11, 12, -13, 14). The expected list holds all
              // eighteen amulet sites, 2 + 6 + 4 + 6, in ascending order.
              s.nadro_c_series_unset_flag = true;
              s.nadro_velstra_amulet_b_distance = 11;
              s.nadro_velstra_amulet_c_distance = 12;
              s.nadro_velstra_amulet_jb_distance = -13;
              s.nadro_velstra_amulet_jc_distance = 14;
          },
          {0x498400, 0x49847C, 0x49850D, 0x4985A7, 0x498908, 0x498984, 0x498A15, 0x498AA9, 0x498B4B, 0x498BE7,
           0x498ED2, 0x498F4E, 0x49940D, 0x499489, 0x49951A, 0x4995B7, 0x499659, 0x4996F7}}},
        [](Settings& s) {
            // The baseline turns both negated options on, so their groups stay out unless a case
            // turns one of them off.
            s.nadro_c_series_jc_land_cancel_delay = true;
            s.nadro_rain_dance_whiff_cancel = true;
        });
}

// Fixture whose install() clears the remap-installed flag before running the installer, so each
// test's own remap keys decide whether the slots are rewritten.
class NadroHooks : public BalanceHookTest {
protected:
    void install() {
        nb::nadro_remap_installed = 0;  // installed once per process; each test starts without it
        nextvesk::install_balance_patches();
    }
};
BALANCE_MISALIGNED(NadroHooks);

// With the drop option on, a run from the hook site to 0x494C9D must leave speed_x at 10.0 and
// push 28 as the one stack word. The x87 stack must come out balanced and every other register
// kept, with the trailing 4 matching that pushed word.
TEST_P(NadroHooks, DropFixSetsTheSpeedAndPushes28) {
    balance_settings.nadro_dial_a_aaa_drop_fix = true;
    install();
    HostObject player;
    sim::Registers in = marked_registers(player.address());
    auto r = run(0x4959FD, 0x494C9D, in);
    ASSERT_TRUE(r.reached) << r.describe();
    EXPECT_EQ(player.get<float>(off::speed_x), 10.0f);
    EXPECT_EQ(r.stack_word(0), 28u);
    EXPECT_EQ(r.fpu_depth, 0);
    expect_registers_kept(r, in, {}, false, 4);
}

TEST_P(NadroHooks, ChainGoesOnFrom303AndOtherwisePushes303) {
    balance_settings.nadro_2a_enable_chain = true;
    install();
    // sequence_id is a word: the subsequence beside it takes no part, nor does a low byte alone.
    for (auto [sequence, subsequence] : {std::pair<int16_t, uint16_t>{303, 0}, {302, 0}, {-1, 0}, {303, 0xFFFF}, {0x32F, 0}}) {
        HostObject player;
        player.sequence(sequence);
        player.set<uint16_t>(off::subsequence, subsequence);
        sim::Registers in = marked_registers(player.address());
        bool chained = sequence == 303;
        // A chained run ends at 0x4B04BE with nothing pushed; any other resumes at 0x4B04B2 with
        // 303 pushed.
        auto r = run(0x4B04AD, chained ? 0x4B04BE : 0x4B04B2, in);
        ASSERT_TRUE(r.reached) << sequence << " " << r.describe();
        // ecx holds the player on both paths, and it is the one register allowed to differ from
        // its marked entry value.
        EXPECT_EQ(r.regs.ecx, player.address());
        if (!chained) {
            EXPECT_EQ(r.stack_word(0), 303u);
        }
        expect_registers_kept(r, in, {&sim::Registers::ecx}, false, chained ? 0 : 4);
    }
}

// The host's base methods, not the player's own slots of the same numbers.
TEST_P(NadroHooks, ThreeAEndsThroughSlot2OnAHitAndSlot3Otherwise) {
    balance_settings.nadro_3a_instant_landcancel_on_hit = true;
    install();
    // Any nonzero hit state counts as a hit, 0x80000000 included, so the top bit alone is enough.
    for (uint32_t state : {0u, 1u, 0x80000000u}) {
        sim::fake_host().reset();
        HostObject player;
        // With the own-slots vtable in the player, a call through the player's own slot 2 or 3
        // would not match the base-slot names expected below.
        player.set<uint32_t>(0, sim::kOwnSlotsObjectVtable);
        player.set<uint32_t>(off::nadro::hit_state, state);
        sim::Registers in = marked_registers(player.address());
        auto r = run(0x4951F8, 0x495203, in);
        ASSERT_TRUE(r.reached) << r.describe();
        auto seen = calls();
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].first, state ? "game_object_base_slot2" : "game_object_base_slot3");
        // A hit calls slot 2 with argument 0; no hit calls slot 3 with argument 2.
        EXPECT_EQ(seen[0].second, std::vector<uint32_t>{state ? 0u : 2u});
        EXPECT_EQ(sim::fake_host().calls[0].self, player.address());
        expect_registers_kept(r, in);
    }
}

TEST_P(NadroHooks, LandCancelSlowsLateFramesAndLandsWhenTheHostSaysSo) {
    balance_settings.nadro_c_series_jc_land_cancel_delay = false;
    install();
    struct Case {
        uint16_t sub, frame;
        bool host_lands;
        bool slowed;
        uint32_t continues;
    };
    // Slowing happens at frame 8 or later in subsequence 0 and at frame 4 or later in subsequence
    // 2, but not in subsequence 1 even at frame 9. The branch follows only the host routine's
    // answer: 0x497A8F when it says land, 0x497A9B otherwise.
    for (Case c : {Case{0, 8, false, true, 0x497A9B}, Case{0, 7, false, false, 0x497A9B}, Case{2, 4, true, true, 0x497A8F},
                   Case{2, 3, true, false, 0x497A8F}, Case{1, 9, false, false, 0x497A9B}}) {
        SCOPED_TRACE(testing::Message() << c.sub << " " << c.frame << " " << c.host_lands);
        sim::fake_host().reset();
        sim::balance_host_answers().routine_487ea0 = c.host_lands;
        HostObject player;
        player.set<uint16_t>(off::subsequence, c.sub);
        player.set<uint16_t>(off::frame_index, c.frame);
        player.set<float>(off::speed_y, 2.0f);
        player.set<float>(off::gravity, 0.25f);
        nb::nadro_land_cancel_continuation = 0x1234;
        sim::Registers in = marked_registers(player.address());
        auto r = run(0x497A4C, c.continues, in);
        ASSERT_TRUE(r.reached) << r.describe();
        // A slowed frame sets gravity to 0.6 and takes it off speed_y, so 2.0 becomes 1.4.
        // Otherwise both keep their entry values, 0.25 and 2.0.
        EXPECT_EQ(player.get<float>(off::gravity), c.slowed ? 0.6f : 0.25f);
        EXPECT_EQ(player.get<float>(off::speed_y), c.slowed ? 2.0f - 0.6f : 2.0f);
        // The host routine runs exactly once with the player as self in every case, slowed or not,
        // landing or not.
        ASSERT_EQ(sim::fake_host().calls_to("game_routine_487ea0").size(), 1u);
        EXPECT_EQ(sim::fake_host().calls_to("game_routine_487ea0")[0].self, player.address());
        expect_registers_kept(r, in);
    }
}

TEST_P(NadroHooks, RainDanceCopiesTheHitStateToAnOwnerWithoutOne) {
    balance_settings.nadro_rain_dance_whiff_cancel = false;
    install();
    struct Case {
        uint32_t owner_state, drop_state, owner_after;
        bool owner = true;
    };
    // An owner at state 0 takes the drop's 5, and an owner already at 3 keeps it. A drop at 0
    // leaves the owner at 0. With no owner link, the owner object stays at 0.
    for (Case c : {Case{0, 5, 5}, Case{3, 5, 3}, Case{0, 0, 0}, Case{0, 5, 0, false}}) {
        HostObject drop, owner;
        if (c.owner) drop.set<uint32_t>(off::owner, owner.address());
        owner.set<uint32_t>(off::nadro::hit_state, c.owner_state);
        drop.set<uint32_t>(off::nadro::hit_state, c.drop_state);
        owner.set<float>(off::position_x, 321.5f);
        sim::Registers in = marked_registers(drop.address());
        // eax points at the owner too, yet the no-owner case shows the body finds the owner
        // through the drop's owner field, not through eax.
        in.eax = owner.address();
        auto r = run(0x4B56B6, 0x4B56C2, in);
        ASSERT_TRUE(r.reached) << r.describe();
        EXPECT_EQ(drop.get<float>(off::position_x), 321.5f);  // the copy replayed first
        EXPECT_EQ(owner.get<uint32_t>(off::nadro::hit_state), c.owner_after);
        EXPECT_EQ(r.fpu_depth, 0);
        expect_registers_kept(r, in);
    }
}

// id is the character id written to the player, and for_nadro and for_effra are the per-character
// enable flags. r421 and r214 are the two remap keys. code and after are the special-input word
// before and after the frame update.
struct RemapCase {
    const char* what;
    uint8_t id;
    bool for_nadro, for_effra, r421, r214;
    uint32_t code, after;
};

TEST_P(NadroHooks, RemapRewritesTheSpecialInputThenRunsTheHostUpdate) {
    // Under the 421 key, 0x10, 0x40 and 0x80 move up eight bits, so 0x10 becomes 0x1000. Under the
    // 214 key, 0x20000000, 0x40000000 and 0x80000000 move down to 0x20, 0x40 and 0x80, and 0x10
    // stays. With both keys each input is remapped at most once, and two set bits are left alone.
    // Character 0 needs the nadro flag, 22 needs the effra flag, and 5 is never remapped.
    const RemapCase cases[] = {
        {"nadro, 421", 0, true, false, true, false, 0x10, 0x1000},
        {"nadro, 421, 0x40", 0, true, false, true, false, 0x40, 0x4000},
        {"nadro, 421, 0x80", 0, true, false, true, false, 0x80, 0x8000},
        {"nadro, 214", 0, true, false, false, true, 0x40000000, 0x40},
        {"nadro, 214, 0x20000000", 0, true, false, false, true, 0x20000000, 0x20},
        {"nadro, 214, the top bit", 0, true, false, false, true, 0x80000000, 0x80},
        {"nadro, 214 leaves 0x10", 0, true, false, false, true, 0x10, 0x10},
        {"both: 0x10 is mapped once", 0, true, false, true, true, 0x10, 0x1000},
        {"both: 0x10000000 is mapped once", 0, true, false, true, true, 0x10000000, 0x10},
        {"two bits are left alone", 0, true, false, true, true, 0x30, 0x30},
        {"nadro without its flag", 0, false, true, true, true, 0x10, 0x10},
        {"effra only under its own flag", 22, true, false, true, true, 0x10, 0x10},
        {"effra", 22, false, true, true, true, 0x20, 0x2000},
        {"another character", 5, true, true, true, true, 0x10, 0x10},
    };
    for (const RemapCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from a reset world, so its own keys and flags decide the slot contents,
        // not a remap left by an earlier case.
        reset_balance_world();
        balance_settings.nadro_remap_special_input_enable_for_nadro = c.for_nadro;
        balance_settings.nadro_remap_special_input_enable_for_effra = c.for_effra;
        balance_settings.nadro_remap_special_input_421_to_214 = c.r421;
        balance_settings.nadro_remap_special_input_214_to_22 = c.r214;
        install();
        HostObject player;
        player.set<uint32_t>(off::character_id, c.id);
        player.set<uint32_t>(off::nadro::special_input, c.code);
        // Calls whatever the frame-update slot now holds as a this-call on the player, with marker
        // values in eax, edx and esi.
        auto r = call(read32(slots::nadro_frame_update), {}, {.eax = 0xA, .ecx = player.address(), .edx = 0xD, .esi = 0x5E});
        ASSERT_TRUE(r.reached) << r.describe();
        EXPECT_EQ(player.get<uint32_t>(off::nadro::special_input), c.after);
        // After the rewrite, the host's own frame update still runs exactly once on the same
        // player.
        auto host = sim::fake_host().calls_to("nadro_frame_update");
        ASSERT_EQ(host.size(), 1u);
        EXPECT_EQ(host[0].self, player.address());
        // The routine returns with esp 4 above its entry value and esi unchanged.
        EXPECT_EQ(r.regs.esp, r.entry_esp + 4);
        EXPECT_EQ(r.regs.esi, 0x5Eu);
    }
}

// Both keys set: the slots are swapped once, so the saved entries are the host's own and neither
// routine reaches itself.
TEST_P(NadroHooks, BothRemapKeysSwapTheSlotsOnce) {
    // Read before install, so these are the host's own entries, to be compared with what the
    // installer saved.
    const uint32_t host_a = read32(slots::nadro_pass_through), host_b = read32(slots::nadro_frame_update);
    balance_settings.nadro_remap_special_input_421_to_214 = true;
    balance_settings.nadro_remap_special_input_214_to_22 = true;
    install();
    EXPECT_EQ(nb::nadro_saved_slot_a, host_a);
    EXPECT_EQ(nb::nadro_saved_slot_b, host_b);
    // The flag reads 1 after a single install with both keys set.
    EXPECT_EQ(nb::nadro_remap_installed, 1);
    HostObject player;
    for (uint32_t slot : {slots::nadro_pass_through, slots::nadro_frame_update}) {
        sim::fake_host().reset();
        auto r = call(read32(slot), {}, {.ecx = player.address()});
        ASSERT_TRUE(r.reached) << r.describe();
        auto seen = calls();
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].first, slot == slots::nadro_pass_through ? "nadro_pass_through" : "nadro_frame_update");
        EXPECT_EQ(r.regs.esp, r.entry_esp + 4);
    }
}

}  // namespace
