// Kembo's hook set: its byte map gate by gate, every stub and body run from its site, and the
// ground-melt routine run through its slot.
#include "set_gates.h"
#include "host/character_routines.h"
#include "host/characters/kembo.h"
#include "nextvesk/balance/characters/kembo_hooks.h"
#include "sim/host/host_content.h"


namespace {

using namespace balance_test;
using nextvesk::balance_settings;
namespace nb = nextvesk::balance;
namespace off = host::offsets;
namespace fl = hook::flags;

// The host's method behind the slot of kembo's object vtable: one stack argument, as a test gives it.
HOST_ENTRY void HOST_THISCALL host_object_method(void* object, uint32_t argument) {
    // Records the call under the name the ground-melt test looks up, with the object pointer and
    // the one argument. The test can then check that the slot's target ran once, on the melt
    // object, with the pushed value.
    sim::record_host_call("kembo_object_method", object, {argument});
}

// Must run before install(). The hook saves whatever address the slot holds at install time, and
// the ground-melt test expects kembo_saved_ground_melt_slot to equal this function's address.
void place_host_object_method() {
    sim::place_u32(host::vtable_slots::kembo_ground_melt, hook::address_of(reinterpret_cast<const void*>(&host_object_method)));
}

// Builds the rows kembo's gates let through for the options `s`. Pointer rows take field addresses
// from the live balance_settings, because the patched operands point at those fields. Their bytes
// are therefore the same whatever values `s` holds.
std::vector<Expect> kembo_writes(const Settings& s) {
    const Settings& live = balance_settings;
    // The commitment frames are cut to 16 bits and written low byte first. For example 127 gives
    // {0x7F, 0x00} and 0x1234 gives {0x34, 0x12}; any higher bits are dropped.
    auto frames = static_cast<uint16_t>(s.kembo_dash_commitment_frames);
    std::vector<Expect> out;
    add_group(out, s.kembo_shooting_star_modify_angle, {pointer(0x7ABD69, &nb::kembo_minus_fifty), pointer(0x7AC152, &nb::kembo_fifty)});
    // A group gated on true is written whatever the options are; only the bytes of its fixed row
    // depend on `s`.
    add_group(out, true, {pointer(0x7A0A13, &live.kembo_j66_speed_init), pointer(0x7A0C73, &live.kembo_j44_speed_init),
                          fixed(0x7A0501, {uint8_t(frames), uint8_t(frames >> 8)}), pointer(0x7A0559, &live.kembo_dash_speed_init)});
    add_group(out, s.kembo_nuclear_blaze_geyser_early_motion, {fixed(0x7AFAA7, {0x10})});
    add_group(out, s.kembo_vengeful_nuclear_spirits_aim_at_enemy, {pointer(0x7C26C1, &nb::kembo_zero), jump(0x7C2658)});
    add_group(out, s.kembo_vengeful_nuclear_spirits_lv1_bullet_count_upgrade, {jump(0x7C263B)});
    // A lifetime of zero leaves the row out. Any other value is written as four little-endian
    // bytes, so 7 gives {7, 0, 0, 0}.
    add_group(out, s.kembo_vengeful_nuclear_spirits_lifetime != 0, {fixed(0x7C27C2, le32(s.kembo_vengeful_nuclear_spirits_lifetime))});
    // These two stubs are always installed. The release test and the 0x7A796D test run them with
    // no option set for them.
    add_group(out, true, {jump(0x7C2797), jump(0x7A796D)});
    add_group(out, s.kembo_ground_melt_disable_multiple_instances, {module_pointer(host::vtable_slots::kembo_ground_melt)});
    return out;
}
// Initializing this namespace-scope constant makes the registration call run during static
// initialization.
const bool kembo_registered = register_set_writes("kembo", kembo_writes);

// Baseline for the gate test. It zeroes the lifetime, the one gate here that is keyed on a
// non-zero number rather than a flag.
void kembo_off(Settings& s) { s.kembo_vengeful_nuclear_spirits_lifetime = 0; }

// Each case opens one gate on top of kembo_off and names the sites it adds.
TEST(KemboByteMap, EachGateWritesOnlyItsRows) {
    expect_each_gate_alone(
        kembo_writes,
        {{"every gate off", nullptr, {}},
         {"shooting star", [](Settings& s) { s.kembo_shooting_star_modify_angle = true; }, {0x7ABD69, 0x7AC152}},
         {"geyser", [](Settings& s) { s.kembo_nuclear_blaze_geyser_early_motion = true; }, {0x7AFAA7}},
         {"aim", [](Settings& s) { s.kembo_vengeful_nuclear_spirits_aim_at_enemy = true; }, {0x7C26C1, 0x7C2658}},
         {"bullet count", [](Settings& s) { s.kembo_vengeful_nuclear_spirits_lv1_bullet_count_upgrade = true; }, {0x7C263B}},
         {"lifetime", [](Settings& s) { s.kembo_vengeful_nuclear_spirits_lifetime = 7; }, {0x7C27C2}},
         {"ground melt", [](Settings& s) { s.kembo_ground_melt_disable_multiple_instances = true; },
          {host::vtable_slots::kembo_ground_melt}},
         {"delay-based activation writes nothing", [](Settings& s) {
              // The delay-based option has no row in kembo_writes. The frame count only changes
              // bytes of an always-written row, so this case expects no gated site.
              s.kembo_vengeful_nuclear_spirits_delay_based_activation = true;
              s.kembo_dash_commitment_frames = 127;
          }, {}}},
        kembo_off);
}

class KemboHooks : public BalanceHookTest {};
BALANCE_MISALIGNED(KemboHooks);

// The shooting-star cells read -50 and 50, and j66 reads the value set here. j44 and dash read
// values this test does not set.
TEST_P(KemboHooks, OperandsReadTheirCellsAndFields) {
    balance_settings.kembo_shooting_star_modify_angle = true;
    balance_settings.kembo_vengeful_nuclear_spirits_aim_at_enemy = true;
    balance_settings.kembo_j66_speed_init = 12.5f;
    install();
    EXPECT_EQ(operand_reads(0x7ABD69), -50.0f);
    EXPECT_EQ(operand_reads(0x7AC152), 50.0f);
    EXPECT_EQ(operand_reads(0x7A0A13), 12.5f);
    EXPECT_EQ(operand_reads(0x7A0C73), -18.5f);
    EXPECT_EQ(operand_reads(0x7A0559), 18.5f);
    // The run starts two bytes before the redirected operand and stops four bytes after it, so the
    // whole instruction that holds the pointer executes.
    auto r = run(0x7C26C1 - 2, 0x7C26C1 + 4, {});  // an f64 load of the zero cell
    ASSERT_TRUE(r.reached) << r.describe();
    // value_or(1) makes an empty FPU result fail, instead of passing by default.
    EXPECT_EQ(r.st0.value_or(1), 0.0L);
}

// The player's direction is set opposite to the opponent's. A stub that read the player's own byte
// would then give the wrong sign in eax.
TEST_P(KemboHooks, SpiritsAimAlongTheOpponentsDirection) {
    balance_settings.kembo_vengeful_nuclear_spirits_aim_at_enemy = true;
    install();
    for (int8_t d : {int8_t{1}, int8_t{-1}}) {
        HostObject player, opponent;
        player.set<uint32_t>(off::opponent, opponent.address());
        player.set<int8_t>(off::direction, static_cast<int8_t>(-d));
        opponent.set<int8_t>(off::direction, d);
        sim::Registers in = marked_registers(0x5E, 0x202);
        in.ecx = player.address();
        // Carry and zero go in set and must come out set, so the stub may not leave any compare
        // result in the flags.
        in.eflags |= fl::carry | fl::zero;
        auto r = run(0x7C2658, 0x7C265F, in);
        ASSERT_TRUE(r.reached) << r.describe();
        EXPECT_EQ(r.regs.ecx, opponent.address());
        // The opponent's direction byte is sign-extended: -1 gives 0xFFFFFFFF and 1 gives 1.
        EXPECT_EQ(r.regs.eax, static_cast<uint32_t>(int32_t{d}));
        EXPECT_EQ(r.flags() & kArithmetic, fl::carry | fl::zero);
        EXPECT_EQ(r.regs.edx, in.edx);
        EXPECT_EQ(r.regs.esp, r.entry_esp);
    }
}

// Only level 1 is changed, into 2. Every other level reaches edx sign-extended as it was, so 3
// stays 3 and -1 becomes 0xFFFFFFFF.
TEST_P(KemboHooks, BulletCountTakesLevel1AsLevel2KeepingTheFlags) {
    balance_settings.kembo_vengeful_nuclear_spirits_lv1_bullet_count_upgrade = true;
    install();
    for (auto [skill, edx] : {std::pair{int8_t{1}, 2u}, {int8_t{0}, 0u}, {int8_t{2}, 2u}, {int8_t{3}, 3u},
                              {int8_t{-1}, 0xFFFFFFFFu}}) {
        // Two entry states, all clear and C|Z|S|O, must both come back unchanged; a compare left
        // inside the stub would show in either one.
        for (uint32_t flags : {0u, fl::carry | fl::zero | fl::sign | fl::overflow}) {
            HostObject player;
            player.set<int8_t>(off::kembo::spirits_skill_level, skill);
            sim::Registers in = marked_registers(0x5E, 0x202);
            in.ecx = player.address();
            in.eflags |= flags;
            auto r = run(0x7C263B, 0x7C2642, in);
            ASSERT_TRUE(r.reached) << r.describe();
            EXPECT_EQ(r.regs.edx, edx) << int(skill);
            EXPECT_EQ(r.flags() & kArithmetic, flags);
            EXPECT_EQ(r.regs.eax, in.eax);
            EXPECT_EQ(r.regs.ecx, in.ecx);
            EXPECT_EQ(r.regs.esp, r.entry_esp);
        }
    }
}

// `continues` is where the run must stop: `wait` or `release`. In delay mode only the tick
// decides: 75 waits and 76 releases, whatever the owner holds. Otherwise only the owner's sequence
// and subsequence decide.
TEST_P(KemboHooks, SpiritsReleaseByTickOrByTheOwnersMove) {
    constexpr uint32_t wait = 0x7C27BC, release = 0x7C27B5;
    struct Case {
        const char* what;
        bool delay_based;
        uint32_t tick;
        int16_t owner_sequence;
        uint16_t owner_sub;
        uint32_t continues;
        bool owner = true;
    };
    // "delay: the tick is signed" stores 0xFFFFFFFF. Read as -1 it stays below 76 and waits; an
    // unsigned read would release. Tick 500 in owner mode still waits, which shows the tick is
    // ignored there.
    const Case cases[] = {
        {"delay: tick 75", true, 75, 571, 1, wait},
        {"delay: tick 76", true, 76, 0, 0, release},
        {"delay: the tick is signed", true, 0xFFFFFFFF, 571, 1, wait},
        {"owner in 571, subsequence 1", false, 0, 571, 1, release},
        {"owner in 573, subsequence 1", false, 0, 573, 1, release},
        {"owner in 571, subsequence 0", false, 500, 571, 0, wait},
        {"owner in 572", false, 0, 572, 1, wait},
        {"no owner", false, 0, 0, 0, wait, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case reinstalls with its own option, so the settings and host state are reset
        // first.
        reset_balance_world();
        balance_settings.kembo_vengeful_nuclear_spirits_delay_based_activation = c.delay_based;
        install();
        HostObject spirit, owner, other;
        // In the "no owner" case the owner field is left unset, and that case is expected to wait.
        if (c.owner) spirit.set<uint32_t>(off::owner, owner.address());
        spirit.set<uint32_t>(off::sequence_tick, c.tick);
        owner.sequence(c.owner_sequence);
        owner.set<uint16_t>(off::subsequence, c.owner_sub);
        // Sequence -2 is the word 0xFFFE. Zero-extended into ecx, it shows the replayed movzx read
        // this object through eax.
        other.sequence(-2);
        nb::kembo_spirits_continuation = 0x1234;
        sim::Registers in = marked_registers(0x5E, 0x202);
        in.esi = spirit.address();
        in.eax = other.address();
        auto r = run(0x7C2797, c.continues, in);
        ASSERT_TRUE(r.reached) << r.describe();
        EXPECT_EQ(r.regs.ecx, 0xFFFEu);  // movzx ecx, word [eax+0x13C] replayed
        EXPECT_EQ(r.regs.eax, in.eax);
        EXPECT_EQ(r.regs.edx, in.edx);
        EXPECT_EQ(r.regs.esi, in.esi);
        EXPECT_EQ(r.regs.esp, r.entry_esp);
    }
}

// Nothing is set in balance_settings before install(), so this stub runs with no option. The calls
// must come in this order, each on the player, after the speed is stored.
TEST_P(KemboHooks, TheMoveAt7A796DAlwaysSpendsSpiritAfterStoringTheSpeed) {
    install();
    // The host has the speed on the FPU stack when it reaches the site.
    sim::place_code(sim::kScratchCode, [](asmjit::x86::Assembler& a) {
        // fld1 puts the speed 1.0 on the FPU stack. A depth of 0 at the end shows the stub popped
        // it when it stored it into speed_x.
        a.fld1();
        a.jmp(asmjit::imm(0x7A796D));
    });
    HostObject player;
    sim::Registers in = marked_registers(0x5E, 0x202);
    in.esi = player.address();
    in.ecx = player.address();
    auto r = run(sim::kScratchCode, 0x7A797C, in);
    ASSERT_TRUE(r.reached) << r.describe();
    EXPECT_EQ(player.get<float>(off::speed_x), 1.0f);
    EXPECT_EQ(r.fpu_depth, 0);
    EXPECT_EQ(calls(), (std::vector<std::pair<std::string, std::vector<uint32_t>>>{
                           {"game_routine_464980", {30}}, {"game_consume_spirit", {200, 120}}, {"game_routine_487870", {50}}}));
    for (const sim::HostCall& c : sim::fake_host().calls) EXPECT_EQ(c.self, player.address()) << c.routine;
    EXPECT_EQ(r.regs.eax, in.eax);
    EXPECT_EQ(r.regs.edx, in.edx);
    EXPECT_EQ(r.regs.esp, r.entry_esp);
}

// The old melt is ended by zeroing its counter, from 40 to 0. That happens only for melt sequence
// 815 in the shown case. The host method runs once in every case.
TEST_P(KemboHooks, GroundMeltEndsTheOldMeltThenRunsTheHostMethodWithTheSameStack) {
    struct Case {
        const char* what;
        int16_t sequence;
        uint16_t sub;
        int16_t owner_sequence;
        uint16_t owner_sub, owner_frame, owner_tick;
        bool ends;
        bool owner = true;
        bool option_at_call = true;
    };
    // The tick 2 / tick 3 pair shows that a non-zero frame or subsequence on the owner keeps the
    // melt alive. Owner sequences 519 and 524 fall outside what ends it.
    const Case cases[] = {
        {"owner starts 522", 815, 7, 522, 0, 0, 2, true},
        {"subsequence 9, owner 520", 815, 9, 520, 0, 0, 0, true},
        {"owner 523", 815, 7, 523, 0, 0, 0, true},
        {"owner tick 3", 815, 7, 522, 0, 0, 3, false},
        {"owner frame 1", 815, 7, 522, 0, 1, 0, false},
        {"owner subsequence 1", 815, 7, 522, 1, 0, 0, false},
        {"owner in 519", 815, 7, 519, 0, 0, 0, false},
        {"owner in 524", 815, 7, 524, 0, 0, 0, false},
        {"melt subsequence 8", 815, 8, 522, 0, 0, 0, false},
        {"another object", 814, 7, 522, 0, 0, 0, false},
        {"no owner", 815, 7, 522, 0, 0, 0, false, false},
        {"option read at the call", 815, 7, 522, 0, 0, 0, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reset_balance_world();
        place_host_object_method();
        balance_settings.kembo_ground_melt_disable_multiple_instances = true;
        install();
        // install() must have saved the slot's previous target, which is the host method placed
        // just before.
        EXPECT_EQ(nb::kembo_saved_ground_melt_slot, hook::address_of(reinterpret_cast<const void*>(&host_object_method)));
        // The "option read at the call" case turns the option off after install. The melt then
        // survives, so the hook checks the option on each call, not once at install.
        balance_settings.kembo_ground_melt_disable_multiple_instances = c.option_at_call;
        HostObject melt, owner;
        melt.sequence(c.sequence);
        melt.set<uint16_t>(off::subsequence, c.sub);
        melt.set<uint32_t>(off::kembo::ground_melt_counter, 40);
        if (c.owner) melt.set<uint32_t>(off::owner, owner.address());
        owner.sequence(c.owner_sequence);
        owner.set<uint16_t>(off::subsequence, c.owner_sub);
        owner.set<uint16_t>(off::frame_index, c.owner_frame);
        owner.set<uint16_t>(off::frame_tick, c.owner_tick);
        // read32 takes whatever the slot holds after install, which is the hook, and calls it with
        // melt as ecx and 0x77 on the stack.
        auto r = call(read32(host::vtable_slots::kembo_ground_melt), {0x77}, {.eax = 0xA, .ecx = melt.address(), .esi = 0x5E});
        ASSERT_TRUE(r.reached) << r.describe();
        EXPECT_EQ(melt.get<uint32_t>(off::kembo::ground_melt_counter), c.ends ? 0u : 40u);
        auto host = sim::fake_host().calls_to("kembo_object_method");
        ASSERT_EQ(host.size(), 1u);
        EXPECT_EQ(host[0].self, melt.address());
        EXPECT_EQ(host[0].args, std::vector<uint32_t>{0x77});
        EXPECT_EQ(r.regs.esp, r.entry_esp + 8);  // the host method removed its argument
        EXPECT_EQ(r.regs.esi, 0x5Eu);
    }
}

}  // namespace
