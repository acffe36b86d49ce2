// Wistel's hook set: its byte map gate by gate, and every stub, body, call and slot run from its site.
#include "set_gates.h"
#include "host/character_routines.h"
#include "host/characters/wistel.h"
#include "nextvesk/balance/characters/wistel_hooks.h"
#include "sim/host/host_content.h"

namespace {

using namespace balance_test;
using nextvesk::balance_settings;
namespace nb = nextvesk::balance;
namespace off = host::offsets;
namespace fl = hook::flags;

// Builds the byte-map rows an install should make for the given settings. Nine rows are always
// written: the pass-through slot and eight spawn operand pointers, where each of the four cells
// serves two sites. The gated groups are then added through add_group.
std::vector<Expect> wistel_writes(const Settings& s) {
    std::vector<Expect> out = {
        module_pointer(host::vtable_slots::wistel_pass_through),
        pointer(0x740556, &nb::wistel_spawn_radius_x), pointer(0x741130, &nb::wistel_spawn_radius_x),
        pointer(0x74057A, &nb::wistel_spawn_radius_y), pointer(0x741154, &nb::wistel_spawn_radius_y),
        pointer(0x7406B0, &nb::wistel_spawn_diameter_x), pointer(0x7412C5, &nb::wistel_spawn_diameter_x),
        pointer(0x7406CA, &nb::wistel_spawn_diameter_y), pointer(0x7412DF, &nb::wistel_spawn_diameter_y),
    };
    // Writes one 32-bit little-endian immediate at every listed site under the same gate, so a
    // cooldown shared by three code paths becomes three rows.
    auto put = [&](bool gate, std::initializer_list<uint32_t> sites, int32_t value) {
        for (uint32_t site : sites) add_group(out, gate, {fixed(site, le32(value))});
    };
    add_group(out, s.wistel_c_series_fix_2c_j2c_charge, {jump(0x74B8DA), jump(0x74B984)});
    add_group(out, s.wistel_c_series_4c_disable_gauge_consumption, {nop_run(0x7516CF, 37)});
    add_group(out, s.wistel_c_series_6c_disable_gauge_consumption,
              {nop_run(0x7512F8, 37), nop_run(0x75134C, 37), nop_run(0x75140F, 31)});
    add_group(out, s.wistel_c_series_j4c_reduce_startup, {jump(0x742909), nop_run(0x7429C4, 12), nop_run(0x7429D2, 34)});
    // Each cooldown immediate lies inside its gauge nop run (0x7516CF plus 37 bytes reaches past
    // 0x7516DB). It is therefore expected only while the matching nop gate is off; otherwise a row
    // would land inside the run.
    put(!s.wistel_c_series_4c_disable_gauge_consumption, {0x7516DB}, s.wistel_c_series_4c_cooldown);
    // Same rule for 6c: the three cooldown sites sit 12, 12 and 6 bytes into the three nop runs
    // above.
    put(!s.wistel_c_series_6c_disable_gauge_consumption, {0x751304, 0x751358, 0x751415}, s.wistel_c_series_6c_cooldown);
    put(true, {0x7564D6, 0x756599, 0x7566D9}, s.wistel_sky_godess_summon_attack_cooldown_lv_0);
    put(true, {0x7564E0, 0x7565A6, 0x7566E3}, s.wistel_sky_goddess_summon_attack_cooldown_base);
    put(true, {0x756CB5, 0x756D68}, s.wistel_sky_goddess_summon_wind_cooldown_base);
    put(true, {0x756F78, 0x757056, 0x7570F1}, s.wistel_sky_goddess_summon_onbashira_cooldown_base);
    put(true, {0x7575F2, 0x7577E5}, s.wistel_earth_godess_summon_shield_cooldown_lv_0);
    // The shield base is stored scaled: a base of 3 writes 20 * 3 + 10 = 70, which the gate test
    // reads back at both sites.
    put(true, {0x757603, 0x7577F6}, 20 * s.wistel_earth_goddess_summon_shield_cooldown_base + 10);
    put(true, {0x758A7C, 0x758AEF, 0x758BFE}, s.wistel_earth_goddess_summon_iron_ring_cooldown_base);
    put(true, {0x75915A, 0x759263, 0x75933F, 0x7597D9}, s.wistel_earth_goddess_summon_trap_cooldown_base);
    // Seven 6-byte nop runs, each its own group but all under the one trap-recovery gate, beside
    // the call redirect below.
    for (uint32_t site : {0x759021u, 0x75902Du, 0x75935Bu, 0x759370u, 0x7597EAu, 0x759809u, 0x75981Eu})
        add_group(out, s.wistel_earth_goddess_summon_trap_early_gauge_recovery, {nop_run(site, 6)});
    // Retargets the call at trap_test_call to nb::wistel_trap_test; the row carries the target
    // address and no fixed bytes.
    add_group(out, s.wistel_earth_goddess_summon_trap_early_gauge_recovery,
              {{Expect::call_to, host::sites::wistel::trap_test_call, {}, u32(reinterpret_cast<const void*>(&nb::wistel_trap_test))}});
    // The C-version gate adds two stubs and a jump inside host code from 0x754AF4 to 0x754B18.
    add_group(out, s.wistel_sky_serpent_modify_c_version, {jump(0x762333), jump(0x754C14), host_jump(0x754AF4, 0x754B18)});
    // The B delay byte is written only while the C-version gate is off, so turning the gate on
    // takes 0x754C1A out of the map, as the gate test lists. Only the setting's low 8 bits are
    // written.
    add_group(out, !s.wistel_sky_serpent_modify_c_version, {fixed(0x754C1A, low8(s.wistel_sky_serpent_b_activation_delay))});
    // Always written: the operand points at the once_widened cell for the commerce spawn x scale.
    add_group(out, true, {pointer(0x74602E, &nb::once_widened<&Settings::wistel_charm_of_good_commerce_spawn_x_scale>())});
    return out;
}
// Registered at static initialisation; the bool exists only so the call runs.
const bool wistel_registered = register_set_writes("wistel", wistel_writes);

// Returns a setter for one member and value, used as a gate case's change to the settings.
template <class T>
std::function<void(Settings&)> set(T Settings::*member, T value) {
    return [member, value](Settings& s) { s.*member = value; };
}

TEST(WistelByteMap, EachGateWritesOnlyItsRows) {
    // Each case changes one gate or value alone and names the rows it adds. The 4c, 6c and serpent
    // cases also name the rows that their gate takes out of the map.
    expect_each_gate_alone(
        wistel_writes,
        {{"every gate off", nullptr, {}},
         {"2c and j2c charge", set(&Settings::wistel_c_series_fix_2c_j2c_charge, true), {0x74B8DA, 0x74B984}},
         {"4c gauge: the run stays whole, no cooldown",
          set(&Settings::wistel_c_series_4c_disable_gauge_consumption, true), {0x7516CF}, {0x7516DB}},
         {"6c gauge", set(&Settings::wistel_c_series_6c_disable_gauge_consumption, true), {0x7512F8, 0x75134C, 0x75140F},
          {0x751304, 0x751358, 0x751415}},
         {"j4c", set(&Settings::wistel_c_series_j4c_reduce_startup, true), {0x742909, 0x7429C4, 0x7429D2}},
         {"trap recovery", set(&Settings::wistel_earth_goddess_summon_trap_early_gauge_recovery, true),
          {0x759021, 0x75902D, 0x75935B, 0x759370, 0x7597EA, 0x759809, 0x75981E, host::sites::wistel::trap_test_call}},
         {"serpent C version", set(&Settings::wistel_sky_serpent_modify_c_version, true), {0x762333, 0x754C14, 0x754AF4},
          {0x754C1A}},
         {"a shield base of 3 gives 70", set(&Settings::wistel_earth_goddess_summon_shield_cooldown_base, 3), {}},
         {"wind and trap bases apart (their defaults are equal)", [](Settings& s) {
              // These two bases default to the same value, so only distinct values show that each
              // one lands at its own sites.
              s.wistel_sky_goddess_summon_wind_cooldown_base = 7;
              s.wistel_earth_goddess_summon_trap_cooldown_base = 9;
          }, {}}},
        [](Settings&) {});
    // Beyond the row sites, checks the scaled value itself after a real install: a base of 3 must
    // read back as 70 at both shield sites.
    balance_settings.wistel_earth_goddess_summon_shield_cooldown_base = 3;
    nextvesk::install_balance_patches();
    EXPECT_EQ(read32(0x757603), 70u);
    EXPECT_EQ(read32(0x7577F6), 70u);
    // Puts the shared settings and memory back for later tests.
    reset_balance_world();
}

// The host's entry behind the pass-through slot, with one stack argument as a test gives it.
HOST_ENTRY uint32_t HOST_THISCALL host_slot_entry(void* self, uint32_t argument) {
    // Records the receiver and its stack argument, then returns 0x5A so the test can tell that the
    // host entry's result came back through the pass-through.
    sim::record_host_call("wistel_slot_entry", self, {argument});
    return 0x5A;
}

class WistelHooks : public BalanceHookTest {
protected:
    void install() {
        // The host entry must be in the slot before the install, because the pass-through forwards
        // to whatever the slot held then; the first test checks this through wistel_saved_slot.
        sim::place_u32(host::vtable_slots::wistel_pass_through, hook::address_of(reinterpret_cast<const void*>(&host_slot_entry)));
        nextvesk::install_balance_patches();
    }
};
BALANCE_MISALIGNED(WistelHooks);

TEST_P(WistelHooks, PassThroughHandsTheCallOnToTheHostEntry) {
    install();
    EXPECT_EQ(nb::wistel_saved_slot, hook::address_of(reinterpret_cast<const void*>(&host_slot_entry)));
    HostObject wistel;
    // Calls through the slot as the host would: ecx holds the object and 0x77 is the one stack
    // argument.
    auto r = call(read32(host::vtable_slots::wistel_pass_through), {0x77}, {.ecx = wistel.address()});
    ASSERT_TRUE(r.reached) << r.describe();
    EXPECT_EQ(r.regs.eax, 0x5Au);
    // Eight bytes come off the stack: the return address and the one argument, as a thiscall
    // callee with one stack argument pops them.
    EXPECT_EQ(r.regs.esp, r.entry_esp + 8);
    auto seen = sim::fake_host().calls_to("wistel_slot_entry");
    // Exactly one forwarded call with the same receiver and argument, so the pass-through neither
    // drops nor repeats the call.
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].self, wistel.address());
    EXPECT_EQ(seen[0].args, std::vector<uint32_t>{0x77});
}

TEST_P(WistelHooks, SpawnAndCommerceOperandsReadWidenedCells) {
    balance_settings.wistel_b_series_b_jb_spawn_x_radius = 60.5f;
    balance_settings.wistel_b_series_b_jb_spawn_y_radius = 0.1f;
    install();
    // y is the float 0.1 widened to double, not the double 0.1, because the setting is a float;
    // comparing against 0.1 would fail by rounding.
    const double x = 60.5, y = static_cast<double>(0.1f);
    // The commerce scale is left unset and reads back as 0.5.
    for (auto [operand, value] : {std::pair{0x740556u, x}, {0x741130u, x}, {0x74057Au, y}, {0x741154u, y},
                                  {0x7406B0u, 2 * x}, {0x7412C5u, 2 * x}, {0x7406CAu, 2 * y}, {0x7412DFu, 2 * y},
                                  {0x74602Eu, 0.5}}) {
        // Runs only the 6-byte load: two opcode bytes, then the 4-byte operand the installer
        // rewrote. It then reads st0, where -1 marks an empty st0.
        auto r = run(operand - 2, operand + 4, {});
        ASSERT_TRUE(r.reached) << r.describe();
        EXPECT_EQ(static_cast<double>(r.st0.value_or(-1)), value) << std::hex << operand;
    }
}

TEST_P(WistelHooks, ChargeStubsMarkTheChargeReady) {
    balance_settings.wistel_c_series_fix_2c_j2c_charge = true;
    install();
    // The first stub only sets the ready byte; the second also clears the charge time. This shows
    // as 33 surviving at 0x74B8DA and becoming 0 at 0x74B984.
    for (auto [site, resume, resets] : {std::tuple{0x74B8DAu, 0x74B8E0u, false}, {0x74B984u, 0x74B98Au, true}}) {
        HostObject player;
        player.set<uint16_t>(off::wistel::charge_time, 33);
        // Carry and zero are set on entry, so a stub that changes the flags fails
        // expect_registers_kept.
        sim::Registers in = marked_registers(player.address(), 0x202 | fl::carry | fl::zero);
        auto r = run(site, resume, in);
        ASSERT_TRUE(r.reached) << r.describe();
        EXPECT_EQ(player.get<uint8_t>(off::wistel::charge_ready), 1);
        EXPECT_EQ(player.get<uint16_t>(off::wistel::charge_time), resets ? 0 : 33);
        expect_registers_kept(r, in);
    }
}

TEST_P(WistelHooks, J4cShortensItsStartUpAndJumpsAtFrame2) {
    balance_settings.wistel_c_series_j4c_reduce_startup = true;
    install();
    struct Case {
        uint16_t sub, frame, tick;
        uint32_t continues;
        bool jumps;
    };
    // Only subsequence 2 at frame 2, tick 0 launches the jump. Subsequence 2 at frame 0, tick 0
    // goes on at 0x742931, and every other case goes on at 0x74717D.
    for (Case c : {Case{2, 0, 0, 0x742931, false}, Case{2, 0, 1, 0x74717D, false}, Case{2, 2, 0, 0x74717D, true},
                   Case{2, 2, 1, 0x74717D, false}, Case{1, 0, 0, 0x74717D, false}, Case{2, 1, 0, 0x74717D, false}}) {
        SCOPED_TRACE(testing::Message() << c.sub << " " << c.frame << " " << c.tick);
        HostObject player;
        player.set<uint16_t>(off::subsequence, c.sub);
        player.set<uint16_t>(off::frame_index, c.frame);
        player.set<uint16_t>(off::frame_tick, c.tick);
        player.set<float>(off::speed_x, 7.0f);
        nb::wistel_j4c_continuation = 0x1234;
        sim::Registers in = marked_registers(player.address(), 0x202 | fl::carry | fl::zero);
        auto r = run(0x742909, c.continues, in);
        ASSERT_TRUE(r.reached) << r.describe();
        // On the jump, speed_x goes from 7 to -3, and speed_y and gravity become 5 and 0.5.
        // Otherwise all three keep their set values (7, 0, 0).
        EXPECT_EQ(player.get<float>(off::speed_x), c.jumps ? -3.0f : 7.0f);
        EXPECT_EQ(player.get<float>(off::speed_y), c.jumps ? 5.0f : 0.0f);
        EXPECT_EQ(player.get<float>(off::gravity), c.jumps ? 0.5f : 0.0f);
        expect_registers_kept(r, in);
    }
}

TEST_P(WistelHooks, TrapTestAnswersThroughTheHostsCall) {
    balance_settings.wistel_earth_goddess_summon_trap_early_gauge_recovery = true;
    install();
    // The cases bracket the sequences that answer true: 50 and 149 are in, 49 and 150 out; 570 and
    // 571 are in, 569 and 572 out; -1 answers false.
    for (auto [sequence, answer] : {std::pair{int16_t{49}, false}, {int16_t{50}, true}, {int16_t{149}, true},
                                    {int16_t{150}, false}, {int16_t{569}, false}, {int16_t{570}, true},
                                    {int16_t{571}, true}, {int16_t{572}, false}, {int16_t{-1}, false}}) {
        HostObject trap;
        trap.sequence(sequence);
        // Runs just the 5-byte call with the object in ecx. eax starts at 0xFFFFFF00 so that only
        // its low byte, the answer, is checked, and esp must come back unchanged.
        auto r = run(host::sites::wistel::trap_test_call, host::sites::wistel::trap_test_call + 5,
                     {.eax = 0xFFFFFF00, .ecx = trap.address()});
        ASSERT_TRUE(r.reached) << r.describe();
        EXPECT_EQ(r.regs.eax & 0xFF, answer ? 1u : 0u) << sequence;
        EXPECT_EQ(r.regs.esp, r.entry_esp);
    }
}

TEST_P(WistelHooks, SerpentSpawnMirrorsTheCVersion) {
    balance_settings.wistel_sky_serpent_modify_c_version = true;
    balance_settings.wistel_sky_serpent_c_spawn_x_offset = 100;
    install();
    struct Case {
        const char* what;
        uint16_t sub;
        int16_t owner_sequence;
        int8_t direction;
        float x;
        uint32_t flag;
        float x_after, angle_after;
        bool owner = true;
    };
    // Owner at 400: the serpent 30 away lands at 400 + d * (100 - 30).
    const Case cases[] = {
        {"526 facing right", 0, 526, 1, 430, 1, 470, 135},
        {"528 facing left", 0, 528, -1, 370, 1, 330, 135},
        {"another sequence", 0, 527, 1, 430, 0, 430, 45},
        {"subsequence 1", 1, 526, 1, 430, 9, 430, 45},
        {"subsequence 0xFFFF, zero-extended into eax", 0xFFFF, 526, 1, 430, 9, 430, 45},
        {"no owner", 0, 526, 1, 430, 9, 430, 45, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HostObject serpent, owner;
        float angle = 45.0f;
        serpent.set<uint16_t>(off::subsequence, c.sub);
        serpent.set<float>(off::position_x, c.x);
        // The field starts at 9 so the cases tell three outcomes apart. Sequences 526 and 528 at
        // subsequence 0 with an owner write 1, another owner sequence writes 0, and a non-zero
        // subsequence or a missing owner leaves 9.
        serpent.set<uint32_t>(off::wistel::mirrored_serpent, 9);
        // The angle is reached through a pointer field, so the field holds the local's address and
        // the stub writes through it: 45 before, 135 after a mirror.
        serpent.set<uint32_t>(off::wistel::serpent_angle, u32(&angle));
        if (c.owner) serpent.set<uint32_t>(off::owner, owner.address());
        owner.sequence(c.owner_sequence);
        owner.set<int8_t>(off::direction, c.direction);
        owner.set<float>(off::position_x, 400.0f);
        sim::Registers in = marked_registers(serpent.address(), 0x202 | fl::carry | fl::zero);
        auto r = run(0x762333, 0x76233A, in);
        ASSERT_TRUE(r.reached) << r.describe();
        EXPECT_EQ(serpent.get<uint32_t>(off::wistel::mirrored_serpent), c.flag);
        EXPECT_EQ(serpent.get<float>(off::position_x), c.x_after);
        EXPECT_EQ(angle, c.angle_after);
        EXPECT_EQ(r.regs.eax, c.sub);  // movzx eax, word [esi+0x13E] replayed
        // eax is left out of the kept registers because the replayed load sets it.
        expect_registers_kept(r, in, {&sim::Registers::eax});
    }
}

TEST_P(WistelHooks, SerpentDelayTakesTheCDelayForTheMirroredSerpent) {
    balance_settings.wistel_sky_serpent_modify_c_version = true;
    balance_settings.wistel_sky_serpent_b_activation_delay = 90;
    balance_settings.wistel_sky_serpent_c_activation_delay = 10;
    install();
    struct Case {
        uint32_t mirrored, tick, continues;
    };
    // A tick at or past the delay goes on at 0x754C21, a tick below it at 0x754D55. The mirrored
    // serpent uses the C delay (10 passes, 9 does not) and the other uses the B delay (90 passes,
    // 89 does not). 0xFFFFFFFF also passes, so the comparison is unsigned.
    for (Case c : {Case{1, 10, 0x754C21}, Case{1, 9, 0x754D55}, Case{0, 89, 0x754D55}, Case{0, 90, 0x754C21},
                   Case{0, 0xFFFFFFFF, 0x754C21}}) {
        HostObject serpent;
        serpent.set<uint32_t>(off::wistel::mirrored_serpent, c.mirrored);
        serpent.set<uint32_t>(off::sequence_tick, c.tick);
        sim::Registers in = marked_registers(serpent.address(), 0x202 | fl::carry | fl::zero);
        auto r = run(0x754C14, c.continues, in);
        ASSERT_TRUE(r.reached) << c.mirrored << " " << c.tick << " " << r.describe();
        expect_registers_kept(r, in);
    }
    // The host-side jump only has to carry execution from 0x754AF4 to 0x754B18, whatever the
    // registers hold.
    auto jumped = run(0x754AF4, 0x754B18, marked_registers(0x5E, 0x202 | fl::carry | fl::zero));
    ASSERT_TRUE(jumped.reached) << jumped.describe();
}

}  // namespace
