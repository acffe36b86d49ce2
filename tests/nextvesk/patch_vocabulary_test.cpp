// The vocabulary the character sets are written in, each piece run from a site of the host's
// scratch code: gates, computed values, NOP ranges, once-computed and install-time cells,
// handler-table entries, stubs entered by call or through a slot, extra-call routines, the
// per-path branch stub, the shared replayed instructions, and the faults a table can hold.
#include <cmath>
#include <map>

#include "balance_byte_map.h"
#include "balance_test_support.h"
#include "hook/code_writer.h"
#include "host/balance_routines.h"
#include "host/balance_sites.h"
#include "host/player_fields.h"
#include "host/writable_ranges.h"
#include "nextvesk/balance/body_support.h"
#include "nextvesk/balance/derived_cells.h"
#include "nextvesk/balance/dispatch_tables.h"
#include "nextvesk/balance/patch_rows.h"
#include "nextvesk/balance/replayed_code.h"
#include "sim/host/host_content.h"

namespace {

using namespace balance_test;
using nextvesk::balance_settings;
namespace nb = nextvesk::balance;
namespace x86 = asmjit::x86;
namespace off = host::offsets;
namespace fl = hook::flags;
using nb::Kind;
using S = nextvesk::BalanceSettings;

constexpr uint32_t kSites = sim::kScratchCode + 0x2000;

template <size_t N>
void write(const nb::Row (&rows)[N]) {
    host::WritableRanges writable;
    nb::write_rows("test", rows, balance_settings);
}

uint32_t read32(uint32_t address) {
    uint32_t v;
    std::memcpy(&v, host::at<void>(address), 4);
    return v;
}

class PatchVocabulary : public BalanceHookTest {};
BALANCE_MISALIGNED(PatchVocabulary);

// --- gates -----------------------------------------------------------------------------------
TEST(PatchVocabularyGates, EachGateHoldsExactlyWhenItsTestSays) {
    struct Case {
        const char* what;
        nb::Gate gate;
        void (*set)(S&);
        bool holds;
    };
    const Case cases[] = {
        {"unset, key off", nb::unset(&S::nillo_simulator_mode), [](S& s) { s.nillo_simulator_mode = false; }, true},
        {"unset, key on", nb::unset(&S::nillo_simulator_mode), [](S& s) { s.nillo_simulator_mode = true; }, false},
        {"equals 1, is 1", nb::equals(&S::vorna_volatile_doll_reduce_startup, 1), [](S& s) { s.vorna_volatile_doll_reduce_startup = 1; }, true},
        {"equals 1, is 2", nb::equals(&S::vorna_volatile_doll_reduce_startup, 1), [](S& s) { s.vorna_volatile_doll_reduce_startup = 2; }, false},
        {"differs 2, is 2", nb::differs(&S::vorna_c_series_bullet_colors, 2), [](S& s) { s.vorna_c_series_bullet_colors = 2; }, false},
        {"differs 2, is 4", nb::differs(&S::vorna_c_series_bullet_colors, 2), [](S& s) { s.vorna_c_series_bullet_colors = 4; }, true},
        {"all of, one zero", nb::all_of(nb::nonzero(&S::vorna_qev_persist_on_hit), nb::nonzero(&S::vorna_qev_persist_on_creation)),
         [](S& s) { s.vorna_qev_persist_on_hit = 3; s.vorna_qev_persist_on_creation = 0; }, false},
        {"all of, both set", nb::all_of(nb::nonzero(&S::vorna_qev_persist_on_hit), nb::nonzero(&S::vorna_qev_persist_on_creation)),
         [](S& s) { s.vorna_qev_persist_on_hit = 3; s.vorna_qev_persist_on_creation = -1; }, true},
        {"any of, second only", nb::any_of(nb::on(&S::nillo_simulator_mode), nb::nonzero(&S::global_max_health)),
         [](S& s) { s.nillo_simulator_mode = false; s.global_max_health = 5; }, true},
        {"around 50: 50.005", nb::beyond(&S::bessa_highjump_speed_x, 0.01f, 50.0f), [](S& s) { s.bessa_highjump_speed_x = 50.005f; }, false},
        {"around 50: 49.98", nb::beyond(&S::bessa_highjump_speed_x, 0.01f, 50.0f), [](S& s) { s.bessa_highjump_speed_x = 49.98f; }, true},
        {"around 50: 0", nb::beyond(&S::bessa_highjump_speed_x, 0.01f, 50.0f), [](S& s) { s.bessa_highjump_speed_x = 0; }, true},
        {"around 50: not a number", nb::beyond(&S::bessa_highjump_speed_x, 0.01f, 50.0f), [](S& s) { s.bessa_highjump_speed_x = NAN; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reset_balance_world();
        c.set(balance_settings);
        // The gate in front of a u8 row at a site of its own: written or left as the host's.
        static nb::Row row;  // a gate changes per case: one static row, no stub involved
        row = {kSites, Kind::u8, c.gate, nb::constant(0x5A)};
        {
            host::WritableRanges writable;
            nb::write_rows("test", &row, 1, balance_settings);
        }
        EXPECT_EQ(hook::read_bytes(kSites, 1)[0], c.holds ? 0x5A : 0xCC);
    }
    reset_balance_world();
}

// --- values ------------------------------------------------------------------------------------
uint32_t return_delay(const S& s) { return s.vorna_b_series_return_on_spell_cancel ? 600 : 999; }
uint32_t bullets_times_interval(const S& s) {
    return static_cast<uint32_t>(s.vorna_c_series_number_of_bullets * s.vorna_c_series_firing_interval + 8);
}

// mov eax, imm32 at each site: the row rewrites the immediate, running the instruction shows it.
TEST_P(PatchVocabulary, ComputedAndFlagValuesReachTheHostInstruction) {
    struct Case {
        void (*set)(S&);
        uint32_t eax_600_999, eax_bullets, eax_flag;
    };
    const Case cases[] = {
        {[](S& s) { s.vorna_b_series_return_on_spell_cancel = true; s.vorna_c_series_number_of_bullets = 5; s.vorna_c_series_firing_interval = 3; s.lumeri_j6a_disable = true; },
         600, 23, 1},
        {[](S& s) { s.vorna_b_series_return_on_spell_cancel = false; s.vorna_c_series_number_of_bullets = 0; s.vorna_c_series_firing_interval = 9; s.lumeri_j6a_disable = false; },
         999, 8, 0},
    };
    static const nb::Row rows[] = {
        {kSites + 1, Kind::u32, nb::always, nb::computed(return_delay)},
        {kSites + 6, Kind::u32, nb::always, nb::computed(bullets_times_interval)},
        {kSites + 11, Kind::u8, nb::always, nb::option(&S::lumeri_j6a_disable)},
    };
    for (const Case& c : cases) {
        reset_balance_world();
        sim::place_code(kSites, [](x86::Assembler& a) {
            a.mov(x86::eax, 0x11111111);
            a.mov(x86::ecx, 0x22222222);
            a.mov(x86::edx, 0x33333333);
        });
        c.set(balance_settings);
        write(rows);
        auto r = run(kSites, kSites + 15, {});
        ASSERT_TRUE(r.reached) << r.describe();
        EXPECT_EQ(r.regs.eax, c.eax_600_999);
        EXPECT_EQ(r.regs.ecx, c.eax_bullets);
        EXPECT_EQ(r.regs.edx, 0x33333300u | c.eax_flag);  // only the low byte is written
    }
}

// An inclusive range: first through last, both ends NOP'd, the byte after it kept.
TEST_P(PatchVocabulary, AnInclusiveNopRangeCoversBothEnds) {
    sim::place_code(kSites, [](x86::Assembler& a) {
        for (int i = 0; i < 4; ++i) a.inc(x86::eax);  // 4 bytes, each one instruction
        a.inc(x86::ecx);
    });
    static const nb::Row rows[] = {{kSites, Kind::nop, nb::always, nb::through(kSites + 3)}};
    write(rows);
    EXPECT_EQ(hook::read_bytes(kSites, 5), (std::vector<uint8_t>{0x90, 0x90, 0x90, 0x90, 0x41}));
    auto r = run(kSites, kSites + 5, {.eax = 7, .ecx = 7});
    ASSERT_TRUE(r.reached) << r.describe();
    EXPECT_EQ(r.regs.eax, 7u);
    EXPECT_EQ(r.regs.ecx, 8u);
}

// Fields no character set reads through these forms, so this test is their only maker.
float scaled_margin(const S& s) { return static_cast<float>(static_cast<double>(s.nillo_flight_speed_y) + 1280.0); }
double doubled_health(const S& s) { return 2.0 * s.global_max_health; }
alignas(8) double doubled = 0;

TEST_P(PatchVocabulary, OnceCellsHoldTheirFormsAndInstallTimeCellsTheirWidth) {
    balance_settings.nillo_flight_speed_y = -2.5f;
    balance_settings.nillo_toad_god_inv_level = -7;
    balance_settings.global_max_health = 0x12345;
    static uint16_t low16 = 0;
    static uint8_t low8 = 0;
    static float copied = 0;
    static const nb::Row rows[] = {
        {kSites + 2, Kind::op, nb::always, nb::cell(&nb::once_negated<&S::nillo_flight_speed_y>)},
        {kSites + 8, Kind::op, nb::always, nb::cell(&nb::once_absolute<&S::nillo_flight_speed_y>)},
        {kSites + 14, Kind::op, nb::always, nb::cell(&nb::once_minus_absolute<&S::nillo_flight_speed_y>)},
        {kSites + 20, Kind::op, nb::always, nb::cell(&nb::once_int_widened<&S::nillo_toad_god_inv_level>)},
        {kSites + 26, Kind::op, nb::always, nb::cell(&nb::once_computed<float, scaled_margin>)},
        {0, Kind::step, nb::always, nb::store_into(low16, nb::option(&S::global_max_health))},
        {0, Kind::step, nb::always, nb::store_into(low8, nb::option(&S::global_max_health))},
        {0, Kind::step, nb::always, nb::store_into(copied, &S::nillo_flight_speed_y)},
        {0, Kind::step, nb::always, nb::compute_into(doubled, doubled_health)},
        {kSites + 32, Kind::op, nb::always, nb::cell(doubled)},
    };
    struct Load {
        bool f64;
        double value;
    };
    const Load loads[] = {{false, 2.5}, {false, 2.5}, {false, -2.5}, {true, -7.0}, {false, 1277.5}, {true, 2.0 * 0x12345}};
    for (size_t i = 0; i < std::size(loads); ++i)
        sim::place_code(kSites + 6 * i, [&](x86::Assembler& a) {
            if (loads[i].f64)
                a.fld(x86::qword_ptr(0x87F308));
            else
                a.fld(x86::dword_ptr(0x87F300));
        });
    write(rows);
    for (size_t i = 0; i < std::size(loads); ++i) {
        auto r = run(kSites + 6 * i, kSites + 6 * i + 6, {});
        ASSERT_TRUE(r.reached) << r.describe();
        ASSERT_TRUE(r.st0.has_value());
        EXPECT_EQ(static_cast<double>(*r.st0), loads[i].value) << i;
    }
    EXPECT_EQ(low16, 0x2345);
    EXPECT_EQ(low8, 0x45);
    EXPECT_EQ(copied, -2.5f);
}

// --- stubs entered by call, through a slot, or by the dispatcher --------------------------------
uint32_t body_saw_esi = 0;
void change_eax_body(hook::RegFrame* f) noexcept {
    body_saw_esi = f->esi;
    f->eax += 0x100;
}

// NOP 12 then a call to a body that keeps every register (0x526925's form): the body's eax change
// comes back, flags and the other registers are the host's, and the host goes on after the call.
TEST_P(PatchVocabulary, ACallToABodyKeepsEveryRegisterAndReturns) {
    sim::place_code(kSites, [](x86::Assembler& a) {
        for (int i = 0; i < 12; ++i) a.inc(x86::edx);
        a.lea(x86::ecx, x86::ptr(x86::ecx, 1));  // changes no flag
    });
    static const nb::Row rows[] = {
        {kSites, Kind::nop, nb::always, nb::through(kSites + 11)},
        {kSites, Kind::call, nb::always, nb::called_body(change_eax_body)},
    };
    write(rows);
    EXPECT_EQ(hook::read_bytes(kSites, 1)[0], 0xE8);
    EXPECT_EQ(hook::read_bytes(kSites + 5, 7), std::vector<uint8_t>(7, 0x90));
    auto r = run(kSites, kSites + 15, {.eax = 1, .ecx = 2, .edx = 3, .esi = 0x5E, .eflags = 0x202 | fl::carry | fl::zero});
    ASSERT_TRUE(r.reached) << r.describe();
    EXPECT_EQ(r.regs.eax, 0x101u);
    EXPECT_EQ(r.regs.ecx, 3u);
    EXPECT_EQ(r.regs.edx, 3u);
    EXPECT_EQ(body_saw_esi, 0x5Eu);
    EXPECT_EQ(r.flags() & (fl::carry | fl::zero), fl::carry | fl::zero);
    EXPECT_EQ(r.regs.esp, r.entry_esp);
}

nb::SavedPointer pass_saved = 0;
nb::SavedPointer pass_saved_bare = 0;
// Two slots, one with a body in front of the saved entry and one bare: both end in the host's
// own routine with its arguments and its stack cleanup.
TEST_P(PatchVocabulary, APassThroughSlotRunsItsBodyThenTheSavedEntry) {
    constexpr uint32_t kSlots = kSites + 0x100;
    sim::place_u32(kSlots, host::addr::game_routine_464980);
    sim::place_u32(kSlots + 4, host::addr::game_routine_464980);
    static const nb::Row rows[] = {
        {kSlots, Kind::slot, nb::always, nb::pass_through(&pass_saved, change_eax_body)},
        {kSlots + 4, Kind::slot, nb::always, nb::pass_through(&pass_saved_bare)},
    };
    write(rows);
    EXPECT_EQ(pass_saved, host::addr::game_routine_464980);
    EXPECT_EQ(pass_saved_bare, host::addr::game_routine_464980);
    HostObject object;
    for (uint32_t slot : {kSlots, kSlots + 4}) {
        sim::fake_host().reset();
        body_saw_esi = 0;
        auto r = call(read32(slot), {11}, {.ecx = object.address(), .esi = 0x77});
        ASSERT_TRUE(r.reached) << r.describe();
        EXPECT_EQ(r.regs.esp, r.entry_esp + 8);  // the return address and the host's one argument
        auto seen = sim::fake_host().calls_to("game_routine_464980");
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].self, object.address());
        EXPECT_EQ(seen[0].args, std::vector<uint32_t>{11});
        EXPECT_EQ(body_saw_esi, slot == kSlots ? 0x77u : 0u);
    }
}

uint32_t extra_routine_entry = 0;
uint32_t extra_saw_eax = 0;
void extra_routine_body(hook::RegFrame* f) noexcept {
    body_saw_esi = f->esi;
    extra_saw_eax = f->eax;
}
void HOST_CDECL extra_call_handler(void*, uint32_t) { nb::player_handlers_a_extra_call = extra_routine_entry; }

// An entry whose handler asks for an extra call to a routine row's stub: the dispatcher calls it
// with the host registers (the replayed sequence id in eax, the player in esi) and goes on at the
// flag address.
TEST_P(PatchVocabulary, AnExtraCallRoutineRunsWithTheHostRegisters) {
    static const nb::Row rows[] = {
        {0, Kind::routine, nb::always, nb::routine_into(extra_routine_entry, extra_routine_body)},
        {0, Kind::entry, nb::always, nb::entry(nb::player_handlers_a, 311, extra_call_handler)},
        {0, Kind::entry, nb::always, nb::entry(nb::object_handlers_b, 870, nb::noop_handler)},
    };
    {
        host::WritableRanges writable;
        nb::install_dispatchers();
        nb::write_rows("test", rows, balance_settings);
    }
    expect_tables({{&nb::player_handlers_a, 311, extra_call_handler}, {&nb::object_handlers_b, 870, nb::noop_handler}});
    EXPECT_NE(extra_routine_entry, 0u);
    HostObject player;
    player.sequence(311 + 1024);  // masked to the entry
    auto r = run(host::dispatch_sites::player_a, host::dispatch_sites::player_a_flag, {.esi = player.address()});
    ASSERT_TRUE(r.reached) << r.describe();
    EXPECT_EQ(body_saw_esi, player.address());
    EXPECT_EQ(extra_saw_eax, 311u + 1024u);
    HostObject object;
    object.sequence(870);
    auto o = run(host::dispatch_sites::object_b, host::dispatch_sites::object_b + host::dispatch_sites::displaced_length,
                 {.esi = object.address()});
    ASSERT_TRUE(o.reached) << o.describe();
    EXPECT_EQ(o.regs.eax, 870u);
}

nb::DecisionCell decision = 0;
void decide_on_eax(hook::RegFrame* f) noexcept { decision = f->eax == 1 ? 1 : 0; }

// A branch with code of its own on each path, and a replacement with code after its body.
TEST_P(PatchVocabulary, BranchPathsAndReplacementRunTheirOwnCode) {
    static const nb::Row rows[] = {
        {kSites, Kind::jump_out, nb::always,
         nb::branch_stub(decide_on_eax, nb::replay::load_constant(x86::ecx, 0x5E7), nb::replay::load_owner(x86::ecx)),
         nb::branch_on(&decision, kSites + 0x40, kSites + 0x50)},
        {kSites + 0x20, Kind::jump_out, nb::always, nb::replacement_stub(change_eax_body, nb::replay::load_sequence_tick()),
         nb::at(kSites + 0x60)},
    };
    write(rows);
    HostObject object;
    object.set<uint32_t>(off::owner, 0x0123);
    object.set<uint32_t>(off::sequence_tick, 44);
    for (uint32_t eax : {1u, 2u}) {
        auto r = run(kSites, eax == 1 ? kSites + 0x40 : kSites + 0x50,
                     {.eax = eax, .esi = object.address(), .eflags = 0x202 | fl::sign});
        ASSERT_TRUE(r.reached) << r.describe();
        EXPECT_EQ(r.regs.ecx, eax == 1 ? 0x5E7u : 0x0123u);
        EXPECT_EQ(r.flags() & kArithmetic, fl::sign);
    }
    auto r = run(kSites + 0x20, kSites + 0x60, {.eax = 1, .esi = object.address()});
    ASSERT_TRUE(r.reached) << r.describe();
    EXPECT_EQ(r.regs.eax, 44u);  // the body's eax is replaced by the load after it
}

// eax 2 takes the second path, any other value but 1 the third, 1 the first.
void by_eax(x86::Assembler& a, const hook::Paths& paths) {
    a.cmp(x86::eax, 2);
    a.je(paths.checked(1));
    a.cmp(x86::eax, 1);
    a.jne(paths.checked(2));
}
void second_when_eax_2(x86::Assembler& a, const hook::Paths& paths) {
    a.cmp(x86::eax, 2);
    a.je(paths.checked(1));
}
uint32_t body_saw_ecx = 0;
void note_ecx(hook::RegFrame* f) noexcept { body_saw_ecx = f->ecx; }

// A choice goes on at the row's address of the path it takes, each path running its own code (the
// third a body), with the host's flags and every register the paths leave alone; a compare stub
// leaves the flags of its compare instead, as the host's own compare and jump would.
TEST_P(PatchVocabulary, AChoiceGoesOnAtItsRowsAddressesKeepingTheHostsFlags) {
    static const nb::Row rows[] = {
        {kSites, Kind::jump_out, nb::always,
         nb::choice_keeping_flags(by_eax, {{}, nb::replay::load_constant(x86::ecx, 0x5E7), hook::call_body(note_ecx)}),
         nb::one_of(kSites + 0x40, kSites + 0x50, kSites + 0x60)},
        {kSites + 0x10, Kind::jump_out, nb::always, nb::choice_with_compare_flags(by_eax), nb::one_of(kSites + 0x40, kSites + 0x50, kSites + 0x60)},
    };
    write(rows);
    for (auto [eax, resume] : {std::pair{1u, kSites + 0x40}, {2u, kSites + 0x50}, {3u, kSites + 0x60}}) {
        SCOPED_TRACE(eax);
        body_saw_ecx = 0;
        const sim::Registers in = {.eax = eax, .ecx = 0xC, .edx = 0xD, .esi = 0x5151, .eflags = 0x202 | fl::sign | fl::carry};
        auto r = run(kSites, resume, in);
        ASSERT_TRUE(r.reached) << r.describe();
        EXPECT_EQ(r.flags() & kArithmetic, fl::sign | fl::carry);
        EXPECT_EQ(r.regs.ecx, eax == 2 ? 0x5E7u : 0xCu);
        EXPECT_EQ(body_saw_ecx, eax == 3 ? 0xCu : 0u);
        EXPECT_EQ(r.regs.eax, eax);
        EXPECT_EQ(r.regs.edx, 0xDu);
        EXPECT_EQ(r.regs.esp, r.entry_esp);
        auto c = run(kSites + 0x10, resume, in);
        ASSERT_TRUE(c.reached) << c.describe();
        EXPECT_EQ(c.flags() & kArithmetic, eax == 3 ? 0u : fl::zero);  // the last cmp: eax with 2, or with 1
        EXPECT_EQ(c.regs.esp, c.entry_esp);
    }
}

// --- the shared replayed instructions ----------------------------------------------------------
uint32_t pushed_cell = 0x1234;
uint16_t cell16 = 0xFFFE;
uint8_t cell8 = 0x80;
void nothing_body(hook::RegFrame*) noexcept {}

TEST_P(PatchVocabulary, TheSharedReplayedInstructionsDoWhatTheHostsDid) {
    namespace rp = nb::replay;
    static const nb::Row rows[] = {
        {kSites + 0x00, Kind::jump_out, nb::always, nb::body_stub(nothing_body, rp::load_subsequence()), nb::at(kSites + 0x80)},
        {kSites + 0x08, Kind::jump_out, nb::always, nb::body_stub(nothing_body, rp::load_subsequence_zero_extended()), nb::at(kSites + 0x80)},
        {kSites + 0x10, Kind::jump_out, nb::always, nb::body_stub(nothing_body, rp::compare_object_state(5)), nb::at(kSites + 0x80)},
        {kSites + 0x18, Kind::jump_out, nb::always, nb::body_stub(nothing_body, rp::store_byte_18c(0xB)), nb::at(kSites + 0x80)},
        {kSites + 0x20, Kind::jump_out, nb::always, nb::body_stub(nothing_body, rp::push_cell(pushed_cell)), nb::at(kSites + 0x80)},
        {kSites + 0x28, Kind::jump_out, nb::always,
         nb::body_stub(nothing_body, rp::then(rp::load_cell(x86::eax, cell16), rp::load_cell(x86::cx, cell16), rp::load_cell(x86::edx, cell8))),
         nb::at(kSites + 0x80)},
        {kSites + 0x30, Kind::jump_out, nb::always,
         nb::body_stub(nothing_body, rp::then(rp::borrow(x86::eax), rp::load_owner(), rp::give_back(x86::eax))), nb::at(kSites + 0x80)},
        {kSites + 0x38, Kind::jump_out, nb::always, nb::replay_first(rp::call_host(host::addr::game_routine_487ca0), nothing_body),
         nb::at(kSites + 0x80)},
        {kSites + 0x40, Kind::jump_out, nb::always,
         nb::body_stub(nothing_body, rp::then(rp::load_owner(x86::eax), rp::load_sequence_id_zero_extended(x86::ecx, x86::eax))),
         nb::at(kSites + 0x80)},
    };
    write(rows);
    HostObject object;
    object.set<int16_t>(off::subsequence, -2);
    object.set<uint32_t>(off::object_state, 5);
    object.set<uint32_t>(off::owner, 0xABC);
    auto from = [&](uint32_t site) {
        auto r = run(site, kSites + 0x80, {.eax = 9, .ecx = 0xFFFFFFFF, .esi = object.address()}, {0, 0});
        EXPECT_TRUE(r.reached) << r.describe();
        return r;
    };
    auto r = from(kSites);
    EXPECT_EQ(r.regs.eax, 0xFFFFFFFEu);
    r = from(kSites + 0x08);
    EXPECT_EQ(r.regs.eax, 0xFFFEu);
    r = from(kSites + 0x10);
    EXPECT_EQ(r.flags() & fl::zero, fl::zero);
    object.set<uint32_t>(off::object_state, 0x105);  // the whole dword is compared, not its low byte
    r = from(kSites + 0x10);
    EXPECT_EQ(r.flags() & fl::zero, 0u);
    r = from(kSites + 0x18);
    EXPECT_EQ(object.get<uint8_t>(off::field_18c), 0xB);
    r = from(kSites + 0x20);
    EXPECT_EQ(r.regs.esp, r.entry_esp - 4);
    EXPECT_EQ(r.stack_word(0), 0x1234u);
    r = from(kSites + 0x28);
    EXPECT_EQ(r.regs.eax, 0xFFFEu);
    EXPECT_EQ(r.regs.ecx, 0xFFFFFFFEu);  // cx alone, the upper half the host's
    EXPECT_EQ(r.regs.edx, 0x80u);
    r = from(kSites + 0x30);
    EXPECT_EQ(r.regs.eax, 9u);  // borrowed and given back
    sim::fake_host().reset();
    r = from(kSites + 0x38);
    ASSERT_TRUE(r.reached) << r.describe();
    EXPECT_EQ(sim::fake_host().calls_to("game_routine_487ca0").size(), 1u);
    HostObject owner;
    owner.sequence(-2);
    object.set<uint32_t>(off::owner, owner.address());
    r = from(kSites + 0x40);
    EXPECT_EQ(r.regs.eax, owner.address());
    EXPECT_EQ(r.regs.ecx, 0xFFFEu);  // the owner's sequence id, zero-extended
}

// --- faults ------------------------------------------------------------------------------------
std::unique_ptr<hook::Stub> no_stub(const nb::Row&) { return nullptr; }
nb::ResumeCell resume_cell = 0;
int steps_run = 0;

bool pristine(uint32_t from, uint32_t to) {
    for (uint32_t a = from; a < to; ++a)
        if (*host::at<uint8_t>(a) != sim::host().pristine(a)) return false;
    return true;
}

// Each faulty row is found whatever its gate and reported with its set; its table is left whole,
// its sound rows too.
TEST(PatchVocabularyFaults, FaultyRowsAreFoundAndLeaveTheirTableUnwritten) {
    reset_balance_world();
    static const nb::Row rows[] = {
        {kSites + 0x00, Kind::jump_out, nb::unset(&S::nillo_simulator_mode), nb::body_stub(nothing_body)},
        {kSites + 0x08, Kind::jump_out, nb::always, nb::branch_stub(decide_on_eax), nb::at(kSites + 0x80)},
        {kSites + 0x10, Kind::jump_out, nb::always, nb::continuation_stub(nb::replay::load_subsequence(), nothing_body), nb::at(kSites + 0x80)},
        {kSites + 0x18, Kind::nop, nb::always, nb::through(kSites + 0x17)},
        {0, Kind::entry, nb::always, nb::entry(nb::player_handlers_a, 1024, nb::noop_handler)},
        {kSites + 0x20, Kind::call, nb::always, nb::body_stub(nothing_body), nb::at(kSites + 0x80)},
        {kSites + 0x28, Kind::jump_out, nb::always, nb::choice_keeping_flags(by_eax), nb::at(kSites + 0x80)},
        // by_eax takes a third path, which a choice of two does not list; nor has it a third path for code.
        {kSites + 0x38, Kind::jump_out, nb::unset(&S::nillo_simulator_mode), nb::choice_with_compare_flags(by_eax),
         nb::one_of(kSites + 0x80, kSites + 0x90)},
        {kSites + 0x40, Kind::jump_out, nb::always, nb::choice_keeping_flags(second_when_eax_2, {{}, {}, nb::replay::load_owner()}),
         nb::one_of(kSites + 0x80, kSites + 0x90)},
        {kSites + 0x30, Kind::jump_out, nb::always, nb::body_stub(nothing_body), nb::via(&resume_cell)},
    };
    const size_t faulty_rows = 9;  // every row but the last
    size_t found = 0;
    for (size_t i = 0; i + 1 < std::size(rows); ++i) found += nb::row_faults(rows[i]).empty() ? 0 : 1;
    EXPECT_EQ(found, faulty_rows);
    EXPECT_TRUE(nb::row_faults(rows[faulty_rows]).empty());
    balance_settings.nillo_simulator_mode = true;  // the first row's gate does not hold: still a fault
    write(rows);
    EXPECT_TRUE(pristine(kSites, kSites + 0x48));
    ASSERT_EQ(nb::install_faults().size(), faulty_rows + 1);
    EXPECT_EQ(nb::install_faults().front(), "test: the row at 0x852000 has no continue address");
    EXPECT_NE(nb::install_faults()[6].find("test: the row at 0x852028 continues in a way"), std::string::npos)
        << nb::install_faults()[6];
    EXPECT_EQ(nb::install_faults()[7], "test: the row at 0x852038 takes a path its one_of does not list");
    EXPECT_EQ(nb::install_faults()[8], "test: the row at 0x852040 has code for a path its one_of does not list");
    EXPECT_EQ(nb::install_faults().back(), "test: none of its rows was written");
    reset_balance_world();
}

// The same table ending in a row of `kind` whose stub cannot be made: a jump-out, a call
// replacement or a slot. Tables stay put for the process, as the installer's do.
nb::SavedPointer saved_slot;
const std::vector<nb::Row>& table_failing_at(Kind kind) {
    static std::map<Kind, std::vector<nb::Row>> tables;
    auto [it, fresh] = tables.try_emplace(kind);
    if (fresh) {
        nb::Value failing = nb::stub(no_stub, kind == Kind::jump_out ? nb::Continues::fixed : nb::Continues::returns);
        if (kind == Kind::slot) failing.saved = &saved_slot;
        it->second = {
            {kSites + 0x00, Kind::nop, nb::always, nb::nops(8)},
            {kSites + 0x00, Kind::jump_out, nb::always, nb::body_stub(nothing_body), nb::at(kSites + 0x80)},
            {0, Kind::step, nb::always, nb::run([] { ++steps_run; })},
            {0, Kind::entry, nb::always, nb::entry(nb::player_handlers_a, 5, nb::noop_handler)},
            {kSites + 0x10, Kind::u32, nb::always, nb::constant(0x5A5A5A5A)},
            {kSites + 0x18, kind, nb::on(&S::nillo_simulator_mode), failing,
             kind == Kind::jump_out ? nb::at(kSites + 0x80) : hook::Next{}},
        };
    }
    return it->second;
}

// A later row whose stub cannot be made leaves the whole table as it was: no byte, step or entry
// of it, not even the NOP run whose jump it would have lost; a row whose gate does not hold needs
// no stub. So for a jump-out, a call replacement and a slot alike.
TEST(PatchVocabularyFaults, ATableWhoseLaterStubCannotBeMadeWritesNothing) {
    for (Kind kind : {Kind::jump_out, Kind::call, Kind::slot}) {
        SCOPED_TRACE(static_cast<int>(kind));
        const std::vector<nb::Row>& rows = table_failing_at(kind);
        auto write_table = [&] {
            host::WritableRanges writable;
            nb::write_rows("test", rows.data(), rows.size(), balance_settings);
        };
        reset_balance_world();
        steps_run = 0;
        balance_settings.nillo_simulator_mode = true;
        write_table();
        EXPECT_TRUE(pristine(kSites, kSites + 0x20));
        EXPECT_EQ(steps_run, 0);
        expect_tables({});
        EXPECT_EQ(nb::install_faults(), (std::vector<std::string>{"test: the stub of the row at 0x852018 could not be assembled",
                                                                  "test: none of its rows was written"}));
        // The same table with that row's gate closed is written whole.
        reset_balance_world();
        balance_settings.nillo_simulator_mode = false;
        write_table();
        EXPECT_EQ(hook::read_bytes(kSites, 8)[0], 0xE9);
        EXPECT_EQ(hook::read_bytes(kSites + 5, 3), (std::vector<uint8_t>{0x90, 0x90, 0x90}));
        EXPECT_EQ(read32(kSites + 0x10), 0x5A5A5A5Au);
        EXPECT_EQ(steps_run, 1);
        EXPECT_TRUE(nb::install_faults().empty());
    }
    reset_balance_world();
}

// A set's own host answers start from their defaults in every test, like the shared ones.
struct ScriptedAnswers {
    bool routine_438c60 = false;
    float height = 12.5f;
};

TEST(PatchVocabularyHostAnswers, EachSetsAnswersAreResetWithTheSharedOnes) {
    sim::host_answers<ScriptedAnswers>().routine_438c60 = true;
    sim::host_answers<ScriptedAnswers>().height = 1.0f;
    reset_balance_world();
    EXPECT_FALSE(sim::host_answers<ScriptedAnswers>().routine_438c60);
    EXPECT_EQ(sim::host_answers<ScriptedAnswers>().height, 12.5f);
}

}  // namespace
