// Vorna's normal and air attack group: every stub, body and handler run from its host site (or from
// the dispatch site that reaches it) in the simulated host.
#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "balance_byte_map.h"
#include "balance_test_support.h"
#include "host/characters/vorna.h"
#include "host/player_fields.h"
#include "host/player_layout.h"
#include "nextvesk/balance/characters/vorna/attack_hooks.h"
#include "nextvesk/balance/dispatch_tables.h"
#include "nextvesk/balance/characters/vorna/vorna_shared.h"
#include "sim/host/fake_host.h"
#include "sim/host/host_character_routines.h"
#include "sim/runner/site_operands.h"
#include "vorna_test_support.h"

namespace {

using namespace balance_test;
using namespace vorna_test;
using nextvesk::BalanceSettings;
using nextvesk::balance_settings;
namespace nb = nextvesk::balance;
namespace off = host::offsets;
namespace own = host::offsets::vorna::attacks;
namespace fl = hook::flags;

// The host bytes the group writes for the options in `s`, written out from the rows' rules; the
// byte map of every installer test expects them (registered below).
std::vector<Expect> attack_writes(const BalanceSettings& s) {
    // With no patch level the group expects no bytes at all, which is what the no-patch-level test
    // checks through always_written().
    if (s.vorna_patch_level.empty()) return {};
    // Each byte of a run is 0x90, the x86 one-byte NOP.
    auto nops = [](size_t n) { return std::vector<uint8_t>(n, 0x90); };
    std::vector<Expect> out;
    // Rows are appended in call order and only when the gate holds, so a false gate adds nothing
    // and leaves the rows of earlier groups in place.
    auto group = [&out](bool gate, std::vector<Expect> rows) {
        if (gate) out.insert(out.end(), rows.begin(), rows.end());
    };
    group(s.vorna_dial_a_aaa_drop_fix, {jump(0x513D80)});
    // Any nonzero frame turns the row on; zero leaves it off. The per-option test uses 3.
    group(s.vorna_dial_a_charge_motion_frame != 0, {jump(0x513F38)});
    // Both alt flags share the single jump at 0x526708, so turning on either one writes the same
    // row.
    group(s.vorna_dial_a_enable_alt_5a || s.vorna_dial_a_enable_alt_4a, {jump(0x526708)});
    // The f32 operand at 0x5133D9 is written before the jump at 0x5133D7, which covers all of it
    // but its last byte: only 0x5133DC keeps the operand's (the high byte of the cell's address).
    group(s.vorna_2a_enable_slide,
          {pointer(0x51337D, &nb::vorna_2a_decay_constant), jump(0x51335E), jump(0x5133D7),
           fixed(0x5133DC, {static_cast<uint8_t>(u32(&nb::vorna_2a_start_constant) >> 24)})});
    // The spirit-drain row is one jump; its body is exercised by the 3A test from 0x52FEA0.
    group(s.vorna_3a_fix_spirit_drain, {jump(0x52FEA0)});
    // These rows are written whatever the options say. The two angle operands point at cells made
    // by once_widened, while the projection operand points straight at the settings field, so a
    // later change to that field is seen on the next run (the operands test sets 27.5 after
    // install).
    group(true, {pointer(0x5134C7, &nb::once_widened<&BalanceSettings::vorna_3a_angle_increment>()),
                 pointer(0x5134CD, &nb::once_widened<&BalanceSettings::vorna_3a_angle_initial>()),
                 pointer(0x5134DA, &balance_settings.vorna_3a_projection)});
    // The close 6A row is one jump at the host's choice site 0x526647.
    group(s.vorna_6a_enable_close_version, {jump(0x526647)});
    // NOP runs under their jump or call: the rest of each run stays NOP.
    group(s.vorna_fja_enabled, {jump(0x52F602), fixed(0x52F607, nops(8)), call_out(0x526925), jump(0x52692A),
                                fixed(0x52692F, nops(2)), jump(0x52377C)});
    // The three FA operands are always written; the activation distance and initial doll speed
    // point at the live fields, the decrement at a widened cell.
    group(true, {pointer(0x526752, &balance_settings.vorna_fa_activation_distance),
                 pointer(0x52F64B, &balance_settings.vorna_fa_doll_speed_init),
                 pointer(0x52F67B, &nb::once_widened<&BalanceSettings::vorna_fa_doll_speed_decr>())});
    // Two one-byte immediates, 8 and 10, are written only with instant land cancel on.
    group(s.vorna_j6a_instant_land_cancel, {fixed(0x5137AB, {8}), fixed(0x5137AD, {10})});
    // The land-cancel frame is cast to one byte, so only its low byte reaches the host: 0x105
    // becomes 5, as the every-option test checks at 0x5137A0.
    group(true, {fixed(0x5137A0, {static_cast<uint8_t>(s.vorna_j6a_land_cancel_frame)}),
                 pointer(0x530190, &nb::vorna_j6a_height), jump(0x51376F)});
    // Simulator mode writes the immediate 100 at two sites and adds the scale jump at 0x52F5AC.
    group(s.vorna_simulator_mode, {fixed(0x513731, {100}), fixed(0x5303D7, {100}), jump(0x52F5AC)});
    // Keeping j2A momentum is only a 24-byte NOP run; no code of the group runs there.
    group(s.vorna_j2a_retain_momentum, {fixed(0x5138EC, nops(24))});
    group(s.vorna_j2a_alt_method, {pointer(0x513867, &nb::vorna_j2a_alt_constant), jump(0x530478)});
    // The jump at 0x513B18 is followed at 0x513B1D (0x513B18 + 5) by 5 NOPs.
    group(s.vorna_j8a_instant_land_cancel, {jump(0x513B18), fixed(0x513B1D, nops(5))});
    // The j8A drop compare at 0x513ACA is written whatever the options say; its frame comes from
    // vorna_j8a_drop_frame.
    group(true, {jump(0x513ACA)});
    return out;
}
// Holding the result in a namespace-scope constant makes the registration run during static
// initialisation, before any test reads the byte map.
const bool attacks_registered = register_set_writes("vorna_attacks", attack_writes);

// The group's handler-table entries and the gate of each.
struct AttackEntry {
    nb::SequenceHandlerTable* table;
    // Slot within the table; for the player tables the tests below reach these slots by running
    // the matching sequence.
    uint32_t index;
    nb::SequenceHandlerFn handler;
    // Expected flag byte of the slot; only the three alt-A routine entries use 1.
    uint8_t flag;
    // Decides from the settings whether the slot must be filled or left null.
    bool (*gate)(const BalanceSettings&);
};
// Mirrors the gate of the jump at 0x526708, so the entries and the byte row turn on together.
bool alt_a(const BalanceSettings& s) { return s.vorna_dial_a_enable_alt_5a || s.vorna_dial_a_enable_alt_4a; }
bool slide_2a(const BalanceSettings& s) { return s.vorna_2a_enable_slide; }
bool close_6a(const BalanceSettings& s) { return s.vorna_6a_enable_close_version; }
bool fja(const BalanceSettings& s) { return s.vorna_fja_enabled; }
// Sequences 300, 320 and 330 share one routine, and slot 313 is filled in both player tables with
// different handlers, one for the routine and one for the end.
const AttackEntry kAttackEntries[] = {
    {&nb::player_handlers_a, 330, nb::vorna_alt_a_routine, 1, alt_a},
    {&nb::player_handlers_a, 300, nb::vorna_alt_a_routine, 1, alt_a},
    {&nb::player_handlers_a, 320, nb::vorna_alt_a_routine, 1, alt_a},
    {&nb::object_handlers_a, 821, nb::vorna_alt_a_doll_handler, 0, alt_a},
    {&nb::player_handlers_b, 303, nb::vorna_2a_end_handler, 0, slide_2a},
    {&nb::player_handlers_a, 313, nb::vorna_6a_close_resume, 0, close_6a},
    {&nb::player_handlers_b, 313, nb::vorna_6a_close_handler, 0, close_6a},
    {&nb::player_handlers_a, 311, nb::vorna_fja_handler, 0, fja},
};

// Also passed as the per-case callback of the each-option test, so every gate combination checks
// the slots as well as the bytes.
void expect_attack_entries(const BalanceSettings& s) {
    for (const AttackEntry& e : kAttackEntries) {
        // Reference into the live table, so the check sees what install_balance_patches left
        // there.
        const nb::SequenceHandler& at = (*e.table)[e.index];
        if (e.gate(s)) {
            // The handler pointers are compared as void pointers so a mismatch prints as two
            // addresses; the index names the slot in the message.
            EXPECT_EQ(reinterpret_cast<const void*>(at.handler), reinterpret_cast<const void*>(e.handler)) << e.index;
            EXPECT_EQ(at.flag, e.flag) << e.index;
            // A filled slot must carry a zero argument in every gated case.
            EXPECT_EQ(at.argument, 0u) << e.index;
        } else {
            // A slot whose gate is off must stay null; its flag and argument are not looked at.
            EXPECT_EQ(at.handler, nullptr) << e.index;
        }
    }
}

TEST(VornaAttackByteMap, EveryOptionOnWritesEveryRowAsTheTableSays) {
    // Every attack option is turned on before install so every gated row and entry is expected.
    prepare_vorna_byte_map(attack_options, true);
    balance_settings.vorna_j6a_land_cancel_frame = 0x105;  // the immediate takes the low byte
    nextvesk::install_balance_patches();
    // Checks the bytes against the byte map that the registered writers build.
    expect_byte_map(vorna_run_writes());
    // The written immediate is the low byte 5 of 0x105.
    EXPECT_EQ(hook::read_bytes(0x5137A0, 1)[0], 5);
    expect_attack_entries(balance_settings);
    // With FJA on, install must have set the routine entry it uses.
    EXPECT_NE(nb::vorna_fja_routine_entry, 0u);
    // The streamed message is built only when the check fails, so front() is called only on a
    // non-empty fault list.
    EXPECT_TRUE(nb::install_faults().empty()) << nb::install_faults().front();
    // Clears settings, tables and host bytes so later tests start from nothing.
    reset_balance_world();
}

// Each gate alone writes its own rows and entries and no other row of the group; with every
// option off only the always-written rows are left.
TEST(VornaAttackByteMap, EachOptionWritesOnlyItsOwnRows) {
    // Exactly the rows of the group(true) calls in attack_writes; every case expects these plus
    // its own list.
    const std::vector<uint32_t> ungated = {0x5134C7, 0x5134CD, 0x5134DA, 0x526752, 0x52F64B, 0x52F67B,
                                           0x5137A0, 0x530190, 0x51376F, 0x513ACA};
    // Each case starts from every option off, applies one change and expects only its listed rows.
    // The first case, with no change, expects the ungated rows alone.
    expect_each_option_writes_its_rows(attack_options, attack_writes, ungated, {
        {[](BalanceSettings&) {}, {}},
        {[](BalanceSettings& s) { s.vorna_dial_a_aaa_drop_fix = true; }, {0x513D80}},
        {[](BalanceSettings& s) { s.vorna_dial_a_charge_motion_frame = 3; }, {0x513F38}},
        {[](BalanceSettings& s) { s.vorna_dial_a_enable_alt_5a = true; }, {0x526708}},
        {[](BalanceSettings& s) { s.vorna_dial_a_enable_alt_4a = true; }, {0x526708}},
        {[](BalanceSettings& s) { s.vorna_2a_enable_slide = true; }, {0x51337D, 0x51335E, 0x5133D7, 0x5133DC}},
        {[](BalanceSettings& s) { s.vorna_3a_fix_spirit_drain = true; }, {0x52FEA0}},
        {[](BalanceSettings& s) { s.vorna_6a_enable_close_version = true; }, {0x526647}},
        {[](BalanceSettings& s) { s.vorna_fja_enabled = true; }, {0x52F602, 0x52F607, 0x526925, 0x52692A, 0x52692F, 0x52377C}},
        {[](BalanceSettings& s) { s.vorna_j6a_instant_land_cancel = true; }, {0x5137AB, 0x5137AD}},
        {[](BalanceSettings& s) { s.vorna_j6a_qel_height = true; }, {}},
        {[](BalanceSettings& s) { s.vorna_simulator_mode = true; }, {0x513731, 0x5303D7, 0x52F5AC}},
        {[](BalanceSettings& s) { s.vorna_j2a_retain_momentum = true; }, {0x5138EC}},
        {[](BalanceSettings& s) { s.vorna_j2a_alt_method = true; }, {0x513867, 0x530478}},
        {[](BalanceSettings& s) { s.vorna_j8a_instant_land_cancel = true; }, {0x513B18, 0x513B1D}},
    }, expect_attack_entries);
}

TEST(VornaAttackByteMap, NoPatchLevelNoRowAndNoEntry) {
    prepare_vorna_byte_map(attack_options, true);
    // Emptying the patch level after every option is on must override all of them.
    balance_settings.vorna_patch_level.clear();
    nextvesk::install_balance_patches();
    expect_byte_map(always_written());
    // No slot of the group may be filled without a patch level, whatever the gates say.
    for (const AttackEntry& e : kAttackEntries) EXPECT_EQ((*e.table)[e.index].handler, nullptr);
    reset_balance_world();
}

class VornaAttacks : public VornaHookTest {
protected:
    // The base setup runs first and all attack options are then turned on, so each test below only
    // changes what it needs before install().
    void SetUp() override {
        VornaHookTest::SetUp();
        attack_options(balance_settings, true);
    }
};
BALANCE_MISALIGNED(VornaAttacks);

// The four cases trace the gate: only tick 0 on frame 2 acts, setting the speed to 10 (or 15 with
// an alt flag) and clearing the slide byte; tick 1 or frame 1 leaves speed 3 and slide 1.
TEST_P(VornaAttacks, AaaDropOnItsFrameCallsTheSoundOnTheHostsEcxAndSetsTheSlideSpeed) {
    struct Case {
        uint16_t tick, frame;
        bool alt, acts;
        float speed;
    };
    const Case cases[] = {{0, 2, false, true, 10.0f}, {0, 2, true, true, 15.0f}, {1, 2, false, false, 3.0f},
                          {0, 1, false, false, 3.0f}};
    install();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.tick << " " << c.frame << " " << c.alt);
        // 5A is cleared so that the 4A flag alone decides the alt speed of each case.
        balance_settings.vorna_dial_a_enable_alt_5a = false;
        balance_settings.vorna_dial_a_enable_alt_4a = c.alt;
        // Each case gets a fresh call log, so the sound count below counts only this case's call.
        sim::fake_host().reset();
        HostObject player, sound;
        player.set<uint16_t>(off::frame_tick, c.tick);
        player.set<uint16_t>(off::frame_index, c.frame);
        player.set<uint8_t>(own::slide, 1);
        player.set<float>(off::speed_x, 3.0f);
        // Every register holds a distinct marker so expect_registers_kept catches any clobber. ECX
        // carries the sound object, which the call must receive as its self.
        sim::Registers in{.eax = 0xA1, .ecx = sound.address(), .edx = 0xD1, .ebx = 0xB1, .ebp = 0xE1,
                          .esi = player.address(), .edi = 0xF1, .eflags = 0x202 | fl::carry | fl::zero};
        auto r = run(0x513D80, 0x513DB7, in);
        ASSERT_TRUE(r.reached) << r.describe();
        expect_registers_kept(r, in);
        EXPECT_EQ(player.get<float>(off::speed_x), c.speed);
        EXPECT_EQ(player.get<uint8_t>(own::slide), c.acts ? 0 : 1);
        auto sounds = sim::fake_host().calls_to("game_routine_439490");
        // The sound routine runs once when the case acts and never otherwise, with the single
        // argument 28.
        ASSERT_EQ(sounds.size(), c.acts ? 1u : 0u);
        if (c.acts) {
            EXPECT_EQ(sounds[0].self, sound.address());
            EXPECT_EQ(sounds[0].args, std::vector<uint32_t>{28});
        }
    }
}

TEST_P(VornaAttacks, ChargeMotionCompareLoadsOnlyCxFromTheOptionsLowByte) {
    // Only the low byte 7 of 0x307 reaches the compare.
    balance_settings.vorna_dial_a_charge_motion_frame = 0x307;  // low byte 7
    install();
    HostObject player;
    // Each frame is compared with 7: equal gives zero, 3 borrows and goes negative (carry and
    // sign), 9 sets neither.
    for (auto [frame, flags] : {std::pair{uint16_t{7}, fl::zero}, {uint16_t{3}, fl::carry | fl::sign}, {uint16_t{9}, 0u}}) {
        player.set<uint16_t>(off::frame_index, frame);
        sim::Registers in{.eax = 0xA1, .ecx = 0xCCCC1234, .esi = player.address()};
        auto r = run(0x513F38, 0x513F3F, in);
        ASSERT_TRUE(r.reached) << r.describe();
        // Only CX is loaded: the high half 0xCCCC of ECX survives and the low word becomes 7.
        EXPECT_EQ(r.regs.ecx, 0xCCCC0007u);
        EXPECT_EQ(r.flags() & kArithmetic, flags) << frame;
        // ECX and the flags are expected to change, so they are taken from the result before every
        // other register is checked.
        in.ecx = r.regs.ecx;
        in.eflags = r.regs.eflags;
        expect_registers_kept(r, in);
    }
}

// The spawn x is 400 + direction * 30 = 370, and the y is 20 + h. For 300 and 330 h is 100; for
// 320 it follows the opponent's height in these cases: 50 gives 150, 150 gives 180, -150 gives 0.
TEST_P(VornaAttacks, AltARoutineRunsInPlaceOfTheHostsFor300320And330) {
    install();
    struct Case {
        int16_t sequence;
        float opponent_y;
        float h;
        uint16_t subsequence = 0, tick = 1, frame = 1;
        bool spawns = true;
    };
    // The last three cases each break one spawn condition: subsequence 1, tick 2 or frame 2. Only
    // subsequence 0, tick 1, frame 1 makes the doll.
    for (Case c : {Case{300, 0, 100.0f}, Case{330, 0, 100.0f}, Case{320, 50.0f, 150.0f}, Case{320, 150.0f, 180.0f},
                   Case{320, -150.0f, 0.0f}, Case{300, 0, 100.0f, 1, 1, 1, false}, Case{300, 0, 100.0f, 0, 2, 1, false},
                   Case{300, 0, 100.0f, 0, 1, 2, false}}) {
        SCOPED_TRACE(testing::Message() << c.sequence << " " << c.subsequence << " " << c.tick << " " << c.frame);
        sim::fake_host().reset();
        HostObject player, opponent;
        player.sequence(c.sequence);
        player.set<uint32_t>(off::opponent, opponent.address());
        player.set<uint16_t>(off::subsequence, c.subsequence);
        player.set<uint16_t>(off::frame_tick, c.tick);
        player.set<uint16_t>(off::frame_index, c.frame);
        // Facing left makes the x offset negative and is passed on to the object as -1.
        player.set<int8_t>(off::direction, -1);
        player.set<float>(off::position_x, 400.0f);
        player.set<float>(off::position_y, 20.0f);
        player.set<uint8_t>(own::slide, 1);
        player.set<float>(off::speed_x, 3.0f);
        opponent.set<float>(off::position_y, c.opponent_y);
        auto r = run(0x510582, 0x51067D, {.esi = player.address()});  // flagged: the host's routine is skipped
        ASSERT_TRUE(r.reached) << r.describe();
        EXPECT_EQ(player.get<float>(off::speed_x), 2.5f);  // the slide slows by 0.5 a pass
        EXPECT_EQ(player.get<uint8_t>(own::slide), 1);
        auto made = sim::fake_host().calls_to("game_create_object");
        ASSERT_EQ(made.size(), c.spawns ? 1u : 0u);
        if (!c.spawns) continue;
        // The doll is created as object 821, the slot the doll handler entry is filled for.
        EXPECT_EQ(made[0].args[0], 821u);
        EXPECT_EQ(made[0].f32(1), 370.0f);
        EXPECT_EQ(made[0].f32(2), 20.0f + c.h);
        EXPECT_EQ(made[0].args[3], static_cast<uint32_t>(-1));
        EXPECT_EQ(made[0].args[4], 1u);
        EXPECT_EQ(made[0].args[6], 3u);
        EXPECT_EQ(made[0].f32(7), 30.0f);
        EXPECT_EQ(made[0].f32(8), c.h);
        EXPECT_EQ(made[0].f32(9), 0.0f);
    }
}

// The slide of 0.5 a pass would take 0.25 below zero, so speed stops at 0 and the slide byte is
// cleared.
TEST_P(VornaAttacks, AltARoutineSlowsTheSlideAndLeavesOnTheHostsSignal) {
    install();
    HostObject player;
    player.sequence(300);
    player.set<uint8_t>(own::slide, 1);
    player.set<float>(off::speed_x, 0.25f);
    // A true answer from 438c60 makes the routine call slot 2 with 0 and create no doll.
    sim::character_host_answers().routine_438c60 = true;
    auto r = run(0x510582, 0x51067D, {.esi = player.address()});
    ASSERT_TRUE(r.reached) << r.describe();
    EXPECT_EQ(player.get<float>(off::speed_x), 0.0f);
    EXPECT_EQ(player.get<uint8_t>(own::slide), 0);
    auto slots = sim::fake_host().calls_to("game_object_base_slot2");
    ASSERT_EQ(slots.size(), 1u);
    EXPECT_EQ(slots[0].args, std::vector<uint32_t>{0});
    EXPECT_TRUE(sim::fake_host().calls_to("game_create_object").empty());
    // Without an opponent sequence 320 makes no doll.
    sim::character_host_answers().routine_438c60 = false;
    // The signal is switched off and the log cleared so the lone-player case is judged on its own
    // calls.
    sim::fake_host().reset();
    HostObject alone;
    alone.sequence(320);
    alone.set<uint16_t>(off::frame_tick, 1);
    alone.set<uint16_t>(off::frame_index, 1);
    ASSERT_TRUE(run(0x510582, 0x51067D, {.esi = alone.address()}).reached);
    EXPECT_TRUE(sim::fake_host().calls_to("game_create_object").empty());
}

// The owner takes the doll's state only when the doll's subsequence is nonzero (1 or 2 here), the
// owner is in 300, 320 or 330, and the state is nonzero; otherwise the owner keeps its 9.
TEST_P(VornaAttacks, AltADollHandsItsStateToAnOwnerInTheAltSequences) {
    install();
    struct Case {
        uint16_t subsequence;
        int16_t owner_sequence;
        uint32_t state, owner_after;
    };
    for (Case c : {Case{1, 300, 2, 2}, Case{2, 320, 3, 3}, Case{2, 330, 4, 4}, Case{0, 300, 2, 9}, Case{1, 301, 2, 9},
                   Case{1, 300, 0, 9}}) {
        HostObject doll, owner;
        doll.sequence(821);
        doll.set<uint32_t>(off::owner, owner.address());
        doll.set<uint16_t>(off::subsequence, c.subsequence);
        doll.set<uint32_t>(off::object_state, c.state);
        owner.sequence(c.owner_sequence);
        owner.set<uint32_t>(off::object_state, 9);
        ASSERT_TRUE(run(0x527291, 0x527298, {.esi = doll.address()}).reached);
        EXPECT_EQ(owner.get<uint32_t>(off::object_state), c.owner_after) << c.subsequence << " " << c.owner_sequence;
    }
    // An owner field of zero must still reach the resume address without a write.
    HostObject orphan;
    orphan.sequence(821);
    orphan.set<uint16_t>(off::subsequence, 1);
    orphan.set<uint32_t>(off::object_state, 2);
    EXPECT_TRUE(run(0x527291, 0x527298, {.esi = orphan.address()}).reached);
}

// Distances inside 120 either way push 321; exactly 120 pushes the host's 301.
TEST_P(VornaAttacks, AltAChoicePushes321Within120) {
    install();
    for (auto [dx, pushed] : {std::pair{119.5f, 321u}, {-119.5f, 321u}, {120.0f, 301u}}) {
        HostObject player, opponent;
        player.set<uint32_t>(off::opponent, opponent.address());
        player.set<float>(off::position_x, 200.0f);
        opponent.set<float>(off::position_x, 200.0f + dx);
        // The sign flag is set on entry to check that the flags are kept.
        sim::Registers in{.eax = 0xA1, .esi = player.address(), .eflags = 0x202 | fl::sign};
        auto r = run(0x526708, 0x52670D, in);
        ASSERT_TRUE(r.reached) << r.describe();
        // The site leaves exactly one dword pushed for the host code after it.
        EXPECT_EQ(r.regs.esp, r.entry_esp - 4);
        EXPECT_EQ(r.stack_word(0), pushed) << dx;
        expect_registers_kept(r, in);
    }
}

TEST_P(VornaAttacks, TwoASlideDecaysByFrame) {
    install();
    struct Case {
        int8_t slide;
        uint16_t frame;
        float speed, after;
        uint8_t slide_after;
    };
    // The third row traces the frame-5 decay: 10 * 0.67 - 0.1 = 6.6, with the slide byte 0.
    const Case cases[] = {
        {1, 4, 6.01f, 6.01f - 0.6f, 1},       // 6.01 is not above the bound
        {1, 4, 6.02f, 6.02f, 1},              // above it: kept
        {0, 5, 10.0f, 10.0f * 0.67f - 0.1f, 0},
        {1, 3, 0.5f, 0.0f, 0},                // below zero: stopped, slide over
        {1, 0, 0.0f, 0.0f, 0},                // the slide byte alone makes it act
        {-1, 2, 0.0f, 0.0f, 0xFF},            // a negative slide byte and no speed: nothing
    };
    for (const Case& c : cases) {
        HostObject player;
        player.set<int8_t>(own::slide, c.slide);
        player.set<uint16_t>(off::frame_index, c.frame);
        player.set<float>(off::speed_x, c.speed);
        sim::Registers in{.eax = 7, .esi = player.address()};
        // The run covers the replaced decay from the jump at 0x51335E up to the host's code at
        // 0x5133A7.
        auto r = run(0x51335E, 0x5133A7, in);
        ASSERT_TRUE(r.reached) << r.describe();
        expect_registers_kept(r, in);
        EXPECT_EQ(player.get<float>(off::speed_x), c.after) << c.frame << " " << c.speed;
        EXPECT_EQ(player.get<uint8_t>(own::slide), c.slide_after);
    }
    // The second site at 0x5133D7 turns speed 5.5 into 6.0 and speed 6.0 into 10.0.
    for (auto [speed, after] : {std::pair{5.5f, 6.0f}, {6.0f, 10.0f}}) {
        HostObject player;
        player.set<float>(off::speed_x, speed);
        ASSERT_TRUE(run(0x5133D7, 0x5133E3, {.esi = player.address()}).reached);
        EXPECT_EQ(player.get<float>(off::speed_x), after);
    }
}

TEST_P(VornaAttacks, TwoAEndAndCloseSixAEndThroughTableB) {
    install();
    HostObject player;
    // Table b's entry for 303 runs from the host's dispatch at 0x5235E4.
    player.sequence(303);
    player.set<uint32_t>(off::object_state, 4);
    player.set<uint32_t>(0x194, 0xFFFFFF00);  // 2A's end stores one byte there
    ASSERT_TRUE(run(0x5235E4, 0x52362E, {.esi = player.address()}).reached);
    // The end clears the object state.
    EXPECT_EQ(player.get<uint32_t>(off::object_state), 0u);
    // Only the low byte becomes 1; the upper bytes 0xFFFFFF stay.
    EXPECT_EQ(player.get<uint32_t>(own::finished), 0xFFFFFF01u);
    // For 313 the landing lock is set either way, but only slide 0 calls 4636b0, writes 1 to the
    // finished field and clears the state; slide 1 leaves both as they were.
    for (uint8_t slide : {uint8_t{0}, uint8_t{1}}) {
        sim::fake_host().reset();
        HostObject six;
        six.sequence(313);
        six.set<uint8_t>(own::slide, slide);
        six.set<uint32_t>(off::object_state, 4);
        six.set<uint32_t>(own::finished, 0xFFFFFF00);
        ASSERT_TRUE(run(0x5235E4, 0x52362E, {.esi = six.address()}).reached);
        EXPECT_EQ(six.get<uint8_t>(own::landing_lock), 1);
        EXPECT_EQ(sim::fake_host().calls_to("game_routine_4636b0").size(), slide ? 0u : 1u);
        EXPECT_EQ(six.get<uint32_t>(own::finished), slide ? 0xFFFFFF00u : 1u);
        EXPECT_EQ(six.get<uint32_t>(off::object_state), slide ? 4u : 0u);
    }
}

TEST_P(VornaAttacks, ThreeASpiritDependsOnTheTargetsHeightThenTheOwnerLoadIsReplayed) {
    // The host's height answer is 40, the bound the target's height is compared against.
    sim::balance_host_answers().routine_4397f0 = 40.0f;
    install();
    // A target above 40 (40.5) gives spirit 70; one at exactly 40 gives 50.
    for (auto [height, spirit] : {std::pair{40.5f, uint16_t{70}}, {40.0f, uint16_t{50}}}) {
        sim::fake_host().reset();
        HostObject object, target, owner;
        FrameRecord record;
        // The hit record is a four-dword array whose first word must become 2 and last 65.
        uint32_t hit[4] = {9, 9, 9, 9};
        record.set<uint32_t>(own::frame_hit_record, u32(hit));
        object.set<uint32_t>(own::target, target.address());
        object.set<uint32_t>(own::frame_record, record.address());
        object.set<uint32_t>(off::owner, owner.address());
        target.set<float>(off::position_y, height);
        sim::Registers in{.ecx = 0xC1, .esi = object.address()};
        auto r = run(0x52FEA0, 0x52FEA6, in);
        ASSERT_TRUE(r.reached) << r.describe();
        // EAX must end holding the owner, the load the stub replays after its own code.
        EXPECT_EQ(r.regs.eax, owner.address());
        EXPECT_EQ(record.get<uint16_t>(own::frame_spirit_damage), spirit);
        EXPECT_EQ(hit[0], 2u);
        EXPECT_EQ(hit[3], 65u);
        // The height routine is called with the target as its self.
        EXPECT_EQ(sim::fake_host().calls_to("game_routine_4397f0").at(0).self, target.address());
    }
    // No hit record: only the spirit value; no target: nothing at all.
    HostObject object, target;
    FrameRecord record;
    object.set<uint32_t>(own::frame_record, record.address());
    object.set<uint32_t>(own::target, target.address());
    target.set<float>(off::position_y, 50.0f);
    ASSERT_TRUE(run(0x52FEA0, 0x52FEA6, {.esi = object.address()}).reached);
    EXPECT_EQ(record.get<uint16_t>(own::frame_spirit_damage), 70);
    FrameRecord untouched;
    object.set<uint32_t>(own::frame_record, untouched.address());
    object.set<uint32_t>(own::target, 0);
    ASSERT_TRUE(run(0x52FEA0, 0x52FEA6, {.esi = object.address()}).reached);
    // With no target the record keeps its zero spirit value.
    EXPECT_EQ(untouched.get<uint16_t>(own::frame_spirit_damage), 0);
}

TEST_P(VornaAttacks, OperandsReadTheCellsAndTheLiveFields) {
    balance_settings.vorna_3a_projection = 25.0f;
    balance_settings.vorna_fa_activation_distance = 150.0f;
    balance_settings.vorna_fa_doll_speed_init = 31.0f;
    balance_settings.vorna_j6a_qel_height = true;
    balance_settings.vorna_simulator_mode = false;
    install();
    // Changed after install: the projection row points at the live field, so the load sees 27.5,
    // not 25.
    balance_settings.vorna_3a_projection = 27.5f;  // a live field: read on every execution
    // 0.25 is the 2A decay cell, 15.0 the j6A height for qel on and simulator off, and 17.0 the
    // j2A alt cell.
    const std::pair<uint32_t, double> operands[] = {
        {0x51337D, 0.25}, {0x5134C7, 13.0}, {0x5134CD, -10.0}, {0x5134DA, 27.5}, {0x526752, 150.0},
        {0x52F64B, 31.0}, {0x52F67B, 3.0},  {0x530190, 15.0},  {0x513867, 17.0}};
    for (auto [operand, value] : operands) {
        // Each pointer row sits two bytes into its load, so running from operand - 2 to operand +
        // 4 executes exactly that instruction and leaves its value in ST0.
        auto r = run(operand - 2, operand + 4, {});
        ASSERT_TRUE(r.reached) << std::hex << operand << r.describe();
        ASSERT_TRUE(r.st0.has_value());
        EXPECT_EQ(static_cast<double>(*r.st0), value) << std::hex << operand;
    }
}

TEST_P(VornaAttacks, SixAChoiceFromTheHostsPathStartsTheCloseVersionWithinTheDistance) {
    // Distances up to 160 either way pick 313; 161 picks the host's 302.
    balance_settings.vorna_6a_activation_distance = 160.0;
    install();
    for (auto [dx, sequence] : {std::pair{160.0f, 313u}, {-160.0f, 313u}, {161.0f, 302u}}) {
        sim::fake_host().reset();
        HostObject player, opponent;
        player.set<uint32_t>(off::opponent, opponent.address());
        player.set<float>(off::position_x, 300.0f);
        opponent.set<float>(off::position_x, 300.0f + dx);
        auto r = run(0x526647, 0x526653, {.esi = player.address()});
        ASSERT_TRUE(r.reached) << r.describe();
        // The pushed sequence is consumed by slot 2, leaving ESP as on entry.
        EXPECT_EQ(r.regs.esp, r.entry_esp);  // the host's slot 2 took the pushed sequence
        auto started = sim::fake_host().calls_to("game_object_base_slot2");
        ASSERT_EQ(started.size(), 1u);
        EXPECT_EQ(started[0].args, std::vector<uint32_t>{sequence}) << dx;
        // The chosen sequence is also stored in vorna_variant_sequence.
        EXPECT_EQ(nb::vorna_variant_sequence, sequence);
    }
    // Sequence 313 then runs: table a sends the host's routine to the close version's code.
    HostObject player;
    player.sequence(313);
    // Reaching 0x513D13 from the host's dispatch shows table a's entry for 313 sends the routine
    // there.
    auto r = run(0x510582, 0x513D13, {.esi = player.address()});
    EXPECT_TRUE(r.reached) << r.describe();
}

TEST_P(VornaAttacks, FjaCardStubGivesTheCardGainOnTheHostsRegistersAndKeepsThem) {
    // The record gets the card gain 200 in one field and twice it, 400, in another.
    balance_settings.vorna_fa_card_gain = 200;
    install();
    struct Case {
        uint32_t ecx, eax;
        bool taken;
    };
    // The ECX values are 301 (with unrelated upper bits 0x1234), 311 and 300. With EAX 0 or 3 the
    // gain is given; EAX 0xFFFF0002 or 0x8000 leaves it out.
    for (Case c : {Case{0x1234012D, 0, true}, Case{0x137, 0, true}, Case{0x12C, 3, true}, Case{0x12C, 0xFFFF0002, false},
                   Case{0x12C, 0x8000, false}}) {
        HostObject player;
        FrameRecord record;
        player.set<uint32_t>(own::frame_record, record.address());
        sim::Registers in{.eax = c.eax, .ecx = c.ecx, .esi = player.address(), .eflags = 0x202 | fl::overflow};
        // Giving the gain resumes at 0x52F62A and leaving it out at 0x52F60F.
        auto r = run(0x52F602, c.taken ? 0x52F62A : 0x52F60F, in);
        ASSERT_TRUE(r.reached) << std::hex << c.ecx << " " << c.eax << r.describe();
        expect_registers_kept(r, in);
        EXPECT_EQ(record.get<uint16_t>(own::frame_card_gain), c.taken ? 200 : 0);
        EXPECT_EQ(record.get<uint16_t>(own::frame_card_gain_twice), c.taken ? 400 : 0);
    }
}

// Inputs of one FJA choice case and the choice expected in vorna_fja_choice, where 0 means none is
// forced.
struct FjaChoiceCase {
    const char* what;
    // Two horizontal input words; either one, read with the facing, can count as backward in the
    // cases below.
    int32_t input, input_2;
    int8_t direction;
    bool by_distance;
    int32_t mapped_to_j4a;
    float dx;
    int16_t sequence;
    uint32_t state;
    // Level of the cancel record; the host's answer of 5 is the limit it is compared with.
    int16_t level;
    uint32_t choice;
};

TEST_P(VornaAttacks, FjaChoiceKeepsEveryRegisterAndForcesTheMoveTheHostAllows) {
    // A backward input with the j4A mapping or a distance of at least 140 gives 311; other forced
    // cases give 306. Some 320 and 300 states, and a level above 5, force nothing.
    const FjaChoiceCase cases[] = {
        {"neutral", 0, 0, 1, false, 0, 500, 0, 0, 0, 306},
        {"backward, mapped", -1, 0, 1, false, 1, 500, 0, 0, 0, 311},
        {"backward by the second input, facing left", 0, 1, -1, false, 0, 500, 0, 0, 0, 306},
        {"backward by the second input alone, mapped", 0, 1, -1, false, 1, 500, 0, 0, 0, 311},
        {"backward with distance: distance not looked at", -1, 0, 1, true, 1, 10, 0, 0, 0, 311},
        {"distance, near", 0, 0, 1, true, 0, 139, 0, 0, 0, 306},
        {"distance, far", 0, 0, 1, true, 0, 140, 0, 0, 0, 311},
        {"in 320 with state 3: not forced", 0, 0, 1, false, 0, 500, 320, 3, 0, 0},
        {"in 320 with state 1: forced", 0, 0, 1, false, 0, 500, 320, 1, 0, 306},
        {"in 320 with state 0: not forced", 0, 0, 1, false, 0, 500, 320, 0, 0, 0},
        {"in 300 with state 0: not forced", 0, 0, 1, false, 0, 500, 300, 0, 0, 0},
        {"in 299 with state 3: forced", 0, 0, 1, false, 0, 500, 299, 3, 0, 306},
        {"level above the host's", 0, 0, 1, false, 0, 500, 0, 0, 6, 0},
        {"level equal to the host's", 0, 0, 1, false, 0, 500, 0, 0, 5, 306},
        {"negative level: below the host's as signed words", 0, 0, 1, false, 0, 500, 0, 0, -1, 306},
        {"direction times INT_MIN", INT32_MIN, 0, -1, false, 1, 500, 0, 0, 0, 306},
    };
    // Level answer of the host; a cancel record level above it blocks the forced move.
    sim::balance_host_answers().routine_489610 = 5;
    install();
    for (const FjaChoiceCase& c : cases) {
        SCOPED_TRACE(c.what);
        balance_settings.vorna_fja_activate_by_distance = c.by_distance;
        balance_settings.vorna_fja_move_mapped_to_j4a = c.mapped_to_j4a;
        balance_settings.vorna_fja_activation_distance = 140.0;
        sim::fake_host().reset();
        HostObject player, opponent;
        CancelRecord record(c.level);
        player.set<uint32_t>(off::opponent, opponent.address());
        player.set<uint32_t>(off::cancel_record, record.address());
        player.set<int32_t>(own::input_x, c.input);
        player.set<int32_t>(own::input_x_2, c.input_2);
        player.set<int8_t>(off::direction, c.direction);
        player.set<float>(off::position_x, 100.0f);
        // The sentinel 7 is cleared only when a move is chosen, so the check below ties the field
        // to the choice.
        player.set<uint32_t>(off::forced_sequence_state, 7);
        player.sequence(c.sequence);
        player.set<uint32_t>(off::object_state, c.state);
        opponent.set<float>(off::position_x, 100.0f + c.dx);
        // All registers and flags hold markers, as the call site must leave the host's state
        // unchanged.
        sim::Registers in{.eax = 0xA1, .ecx = 0xC1, .edx = 0xD1, .ebx = 0xB1, .ebp = 0xE1, .esi = player.address(),
                          .edi = 0xF1, .eflags = 0x202 | fl::carry | fl::sign};
        auto r = run(0x526925, 0x52692A, in);
        ASSERT_TRUE(r.reached) << r.describe();
        expect_registers_kept(r, in);
        EXPECT_EQ(nb::vorna_fja_choice, c.choice);
        EXPECT_EQ(player.get<uint32_t>(off::forced_sequence_state), c.choice ? 0u : 7u);
    }
}

TEST_P(VornaAttacks, FjaPushStartsTheForcedMoveThroughTheHostsSlotOrGoesOnWithout) {
    install();
    // Only 306 and 311 start a move through slot 2 with the player as self; 0 and 312 go on with
    // EAX and the flags as they were.
    for (uint32_t choice : {306u, 311u, 0u, 312u}) {
        sim::fake_host().reset();
        HostObject player;
        nb::vorna_fja_choice = choice;
        sim::Registers in{.eax = 0xA1, .esi = player.address(), .eflags = 0x202 | fl::zero | fl::carry};
        auto r = run(0x52692A, 0x52653D, in);
        ASSERT_TRUE(r.reached) << r.describe();
        // In both paths the stack ends as on entry.
        EXPECT_EQ(r.regs.esp, r.entry_esp);
        auto started = sim::fake_host().calls_to("game_object_base_slot2");
        bool forced = choice == 306 || choice == 311;
        ASSERT_EQ(started.size(), forced ? 1u : 0u) << choice;
        if (forced) {
            EXPECT_EQ(started[0].args, std::vector<uint32_t>{choice});
            EXPECT_EQ(started[0].self, player.address());
        } else {
            EXPECT_EQ(r.regs.eax, 0xA1u);
            EXPECT_EQ(r.flags(), in.eflags & sim::kObservableFlags);
        }
    }
}

TEST_P(VornaAttacks, FjaSpeedLoadIsSkippedForSequencesWhoseLowByteIs0x37) {
    install();
    // 55, 567 and 823 have low byte 0x37 and skip to 0x5237A8; 56 and 311 do not.
    for (int16_t sequence : {int16_t{55}, int16_t{567}, int16_t{823}, int16_t{56}, int16_t{311}}) {
        HostObject player;
        player.sequence(sequence);
        player.set<float>(off::speed_x, 4.5f);
        bool skips = (sequence & 0xFF) == 0x37;
        sim::Registers in{.eax = 3, .esi = player.address(), .eflags = 0x202 | fl::carry};
        auto r = run(0x52377C, skips ? 0x5237A8 : 0x523782, in);
        ASSERT_TRUE(r.reached) << sequence << r.describe();
        expect_registers_kept(r, in);
        // The skipping path loads nothing; the other loads speed_x, leaving one value on the FPU
        // stack.
        EXPECT_EQ(r.fpu_depth, skips ? 0 : 1);
        if (!skips) {
            EXPECT_EQ(static_cast<float>(*r.st0), 4.5f);
        }
    }
}

TEST_P(VornaAttacks, FjaRoutineReplacesTheHostsRoutineFor311) {
    balance_settings.vorna_fja_h_multiplier = 2.0f;
    balance_settings.vorna_fja_v_multiplier = 3.0f;
    balance_settings.vorna_fja_initial_gravity_multiplier = 4.0f;
    // With onset 5, frames up to 5 use gravity 0.5 * 4, so speed_y goes 1.0 - 2.0 = -1.0; frame 6
    // uses the plain 0.5 and gives 0.5.
    balance_settings.vorna_fja_gravity_onset = 5;
    install();
    struct Case {
        const char* what;
        uint16_t subsequence, frame, tick;
        uint32_t sequence_tick;
        bool landing;
        float speed_x, speed_y;
        std::vector<std::string> calls;  // slot 2 with its argument
        bool signal = false;             // game_routine_438c60's answer
    };
    // The first case's sequence tick 0x10000 is expected to apply the multipliers: speed_x 1 * 2 =
    // 2 and speed_y 1 * 3 = 3.
    const Case cases[] = {
        {"first tick: multipliers", 0, 0, 1, 0x10000, false, 2.0f, 3.0f, {"game_routine_438c60"}},
        {"early frame: heavy gravity", 0, 5, 1, 3, false, 1.0f, 1.0f - 0.5f * 4.0f, {"game_routine_438c60"}},
        {"late frame: plain gravity", 0, 6, 1, 3, false, 1.0f, 0.5f, {"game_routine_438c60"}},
        {"landing", 0, 6, 1, 3, true, 1.0f, 0.5f,
         {"game_routine_487ea0", "game_object_base_slot2(10)", "game_routine_4397f0", "game_routine_4636b0"}},
        {"doll frame", 0, 2, 0, 3, false, 1.0f, 1.0f - 0.5f * 4.0f, {"game_routine_438c60", "game_create_object"}},
        {"doll frame with the host's signal: slot 2(0), then on", 0, 2, 0, 3, false, 1.0f, 1.0f - 0.5f * 4.0f,
         {"game_routine_438c60", "game_object_base_slot2(0)", "game_create_object"}, true},
        {"subsequence 1 start", 1, 0, 0, 0, false, 2.0f, 3.0f,
         {"game_routine_487ca0", "game_routine_438c60", "game_routine_438c60", "game_object_base_slot2(9)"}},
        {"subsequence 1 with the host's signal: slot 2(0) and stop", 1, 0, 0, 0, false, 1.0f, 1.0f,
         {"game_routine_487ca0", "game_routine_438c60", "game_object_base_slot2(0)"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sim::fake_host().reset();
        sim::character_host_answers().routine_438c60 = c.signal;
        sim::balance_host_answers().routine_487ea0 = c.landing;
        // The height answer is set for every case but is only expected to be called in the landing
        // case.
        sim::balance_host_answers().routine_4397f0 = 12.0f;
        HostObject player;
        player.sequence(311);
        player.set<uint16_t>(off::subsequence, c.subsequence);
        player.set<uint16_t>(off::frame_index, c.frame);
        player.set<uint16_t>(off::frame_tick, c.tick);
        player.set<uint32_t>(off::sequence_tick, c.sequence_tick);
        player.set<float>(off::speed_x, 1.0f);
        player.set<float>(off::speed_y, 1.0f);
        player.set<float>(off::gravity, 0.5f);
        player.set<float>(off::position_x, 50.0f);
        player.set<int8_t>(off::direction, 1);
        sim::Registers in{.eax = 0xA1, .ebx = 0xB1, .esi = player.address(), .edi = 0xF1};
        auto r = run(0x510582, 0x51067D, in);
        ASSERT_TRUE(r.reached) << r.describe();
        // Only EBX and EDI are checked; the routine may change the other registers.
        EXPECT_EQ(r.regs.ebx, 0xB1u);
        EXPECT_EQ(r.regs.edi, 0xF1u);
        std::vector<std::string> names;
        for (const auto& call : sim::fake_host().calls) {
            // The landing test 487ea0 is listed only in the landing case, since the other cases do
            // not list it.
            if (call.routine == "game_object_base_slot2")
                names.push_back(call.routine + "(" + std::to_string(call.args.at(0)) + ")");
            else if (call.routine != "game_routine_487ea0" || c.landing)
                names.push_back(call.routine);
        }
        EXPECT_EQ(names, c.calls);
        EXPECT_EQ(player.get<float>(off::speed_x), c.speed_x);
        EXPECT_EQ(player.get<float>(off::speed_y), c.speed_y);
        if (c.landing) {
            EXPECT_EQ(player.get<float>(off::position_y), 12.0f);
        }
        for (const auto& made : sim::fake_host().calls_to("game_create_object")) {
            // The FJA doll is object 849 at x 50 + 30 = 80, with y 100.
            EXPECT_EQ(made.args[0], 849u);
            EXPECT_EQ(made.f32(1), 80.0f);
            EXPECT_EQ(made.f32(2), 100.0f);
            EXPECT_EQ(made.f32(7), 100.0f);
            EXPECT_EQ(made.f32(9), 1.0f);
        }
    }
}

TEST_P(VornaAttacks, JSixAHeightCellFollowsItsTwoKeys) {
    // The cell is 10 with neither key, 15 with qel alone, and 20 whenever simulator mode is on.
    for (auto [qel, simulator, height] : {std::tuple{false, false, 10.0}, {true, false, 15.0}, {true, true, 20.0},
                                          {false, true, 20.0}}) {
        // Each combination starts from a reset world so the cell is computed by a fresh install.
        reset_balance_world();
        attack_options(balance_settings, true);
        balance_settings.vorna_j6a_qel_height = qel;
        balance_settings.vorna_simulator_mode = simulator;
        install();
        EXPECT_EQ(nb::vorna_j6a_height, height) << qel << simulator;
    }
}

TEST_P(VornaAttacks, JSixAGravityAndJEightADropCompareTheFrameWithTheirCellsInAx) {
    balance_settings.vorna_j6a_gravity_onset = 0x10009;  // low 16 bits 9
    balance_settings.vorna_j8a_drop_frame = 6;
    install();
    // The host code at either address reads the compare's flags, whatever flags it had before the site.
    struct Compare {
        uint32_t site, first, second, eax_in, eax_out;
        std::vector<std::pair<uint16_t, bool>> frames;  // frame, goes on at `first`
    };
    // For j6A, frame 8 and 0xFFFF (-1 as a signed word) are below 9 and go on at the first
    // address, and 9 does not. For j8A frame 6 goes on at the first address and 7 at the second.
    // In each, EAX keeps its high half and takes the cell in AX.
    const Compare compares[] = {
        {0x51376F, 0x51378A, 0x513778, 0x12340000, 0x12340009, {{8, true}, {9, false}, {0xFFFF, true}}},  // j6A: below the onset
        {0x513ACA, 0x513AD3, 0x513ADF, 0x56780000, 0x56780006, {{6, true}, {7, false}}},                  // j8A: at the drop frame
    };
    // Every entry flag state must give the same branch, so the compare alone sets the flags the
    // host code reads.
    for (uint32_t flags : kEntryFlagStates) {
        for (const Compare& c : compares) {
            for (auto [frame, first] : c.frames) {
                HostObject player;
                player.set<uint16_t>(off::frame_index, frame);
                // The run ends after the flag-reading instruction at the branch target, so
                // reaching it proves which way the host went.
                uint32_t resume = (first ? c.first : c.second) + sim::kFlagReaderSize;
                auto r = run(c.site, resume, {.eax = c.eax_in, .esi = player.address(), .eflags = flags});
                ASSERT_TRUE(r.reached) << std::hex << c.site << " " << frame << " " << flags << r.describe();
                EXPECT_EQ(r.regs.eax, c.eax_out) << std::hex << c.site;
            }
        }
    }
}

TEST_P(VornaAttacks, SimulatorScalesOnItsTwoSubsequencesThenLoadsTheSubsequence) {
    install();
    struct Case {
        uint16_t subsequence;
        uint32_t tick;
        float scale;
    };
    // Subsequences 14 and 15 on tick 0 double both scales; tick 1 or subsequence 13 leave 1.0.
    for (Case c : {Case{14, 0, 2.0f}, Case{15, 0, 2.0f}, Case{15, 1, 1.0f}, Case{13, 0, 1.0f}}) {
        HostObject player;
        player.set<uint16_t>(off::subsequence, c.subsequence);
        player.set<uint32_t>(off::sequence_tick, c.tick);
        player.set<float>(host::layout::scale_x, 1.0f);
        player.set<float>(host::layout::scale_y, 1.0f);
        auto r = run(0x52F5AC, 0x52F5B3, {.eax = 0xFFFFFFFF, .esi = player.address()});
        ASSERT_TRUE(r.reached) << r.describe();
        // EAX starts all ones and must end equal to the subsequence, so the load fills all 32
        // bits.
        EXPECT_EQ(r.regs.eax, c.subsequence);
        EXPECT_EQ(player.get<float>(host::layout::scale_x), c.scale);
        EXPECT_EQ(player.get<float>(host::layout::scale_y), c.scale);
    }
}

TEST_P(VornaAttacks, JTwoAObjectEndsOnItsFirstTickOfSubsequence18ElseLendsItsStateToTheOwner) {
    install();
    HostObject object, owner;
    object.set<uint32_t>(off::owner, owner.address());
    // Subsequence 18 on tick 0 ends the object: the low byte of finished becomes 1 and the state
    // is cleared.
    object.set<uint16_t>(off::subsequence, 18);
    object.set<uint32_t>(off::object_state, 3);
    object.set<uint32_t>(own::finished, 0xFFFFFF00);  // one byte stored
    ASSERT_TRUE(run(0x530478, 0x53049E, {.esi = object.address()}).reached);
    EXPECT_EQ(object.get<uint32_t>(own::finished), 0xFFFFFF01u);
    EXPECT_EQ(object.get<uint32_t>(off::object_state), 0u);
    EXPECT_EQ(owner.get<uint32_t>(off::object_state), 0u);
    // From tick 1 on, the owner takes the object's state, 3 here.
    object.set<uint32_t>(off::sequence_tick, 1);
    object.set<uint32_t>(off::object_state, 3);
    ASSERT_TRUE(run(0x530478, 0x53049E, {.esi = object.address()}).reached);
    EXPECT_EQ(owner.get<uint32_t>(off::object_state), 3u);
    // With no owner the body must still reach its resume address.
    object.set<uint32_t>(off::owner, 0);
    EXPECT_TRUE(run(0x530478, 0x53049E, {.esi = object.address()}).reached);
}

TEST_P(VornaAttacks, JEightAInstantLandCancelCallsSlot2With10AndLeavesThroughTheRoutinesExit) {
    install();
    HostObject player;
    sim::Registers in{.eax = 0xA1, .ecx = 0xC1, .edx = 0xD1, .esi = player.address(), .eflags = 0x202 | fl::sign};
    // The run must come out at the routine's exit 0x510AD8 with every register kept.
    auto r = run(0x513B18, 0x510AD8, in);
    ASSERT_TRUE(r.reached) << r.describe();
    expect_registers_kept(r, in);
    auto slots = sim::fake_host().calls_to("game_object_base_slot2");
    ASSERT_EQ(slots.size(), 1u);
    // Slot 2 is called once with 10 and the player as self.
    EXPECT_EQ(slots[0].args, std::vector<uint32_t>{10});
    EXPECT_EQ(slots[0].self, player.address());
}

TEST_P(VornaAttacks, BodiesWithoutOpponentOrRecordKeepTheHostsChoiceAndWriteNothing) {
    balance_settings.vorna_fja_activate_by_distance = true;
    install();
    HostObject player;  // no opponent, no frame record, no cancel record
    auto alt = run(0x526708, 0x52670D, {.esi = player.address()});
    ASSERT_TRUE(alt.reached) << alt.describe();
    // With no opponent the alt choice pushes the host's 301.
    EXPECT_EQ(alt.stack_word(0), 301u);
    auto six = run(0x526647, 0x526653, {.esi = player.address()});
    ASSERT_TRUE(six.reached) << six.describe();
    // With no opponent the 6A choice starts the host's 302.
    EXPECT_EQ(sim::fake_host().calls_to("game_object_base_slot2").at(0).args, std::vector<uint32_t>{302});
    player.set<uint32_t>(off::forced_sequence_state, 7);
    // By-distance choice without an opponent forces nothing.
    ASSERT_TRUE(run(0x526925, 0x52692A, {.esi = player.address()}).reached);  // by distance, no opponent
    EXPECT_EQ(nb::vorna_fja_choice, 0u);
    HostObject opponent;
    player.set<uint32_t>(off::opponent, opponent.address());
    ASSERT_TRUE(run(0x526925, 0x52692A, {.esi = player.address()}).reached);  // no cancel record
    EXPECT_EQ(nb::vorna_fja_choice, 0u);
    // Neither missing-record run clears the forced state.
    EXPECT_EQ(player.get<uint32_t>(off::forced_sequence_state), 7u);
    // The card gain's path still follows the host's registers.
    EXPECT_TRUE(run(0x52F602, 0x52F62A, {.ecx = 301, .esi = player.address()}).reached);
}

}  // namespace
