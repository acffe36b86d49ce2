// Vorna's doll-skill group: which rows each option writes, and every stub, call and handler run
// from its site in the simulated host with the stack 4, 8 and 12 bytes off 16.
#include <cmath>
#include <cstring>

#include "balance_byte_map.h"
#include "balance_test_support.h"
#include "host/balance_sites.h"
#include "host/characters/vorna.h"
#include "host/player_fields.h"
#include "host/writable_ranges.h"
#include "nextvesk/balance/character_installers.h"
#include "nextvesk/balance/characters/vorna/doll_skill_hooks.h"
#include "nextvesk/balance/characters/vorna/vorna_shared.h"
#include "nextvesk/balance/dispatch_tables.h"
#include "sim/host/host_character_routines.h"

namespace {

using namespace balance_test;
using nextvesk::BalanceSettings;
using nextvesk::balance_settings;
namespace nb = nextvesk::balance;
namespace off = host::offsets;
namespace vo = host::offsets::vorna;
using S = BalanceSettings;

// The integer is cast to uint32_t before le, so a negative v is passed as its two's-complement
// pattern. imm8, imm16 and imm32 differ only in the byte count they give le: 1, 2 or 4.
Expect imm8(uint32_t site, int32_t v) { return fixed(site, le(static_cast<uint32_t>(v), 1)); }
Expect imm16(uint32_t site, int32_t v) { return fixed(site, le(static_cast<uint32_t>(v), 2)); }
Expect imm32(uint32_t site, int32_t v) { return fixed(site, le(static_cast<uint32_t>(v), 4)); }
// Expects n consecutive 0x90 bytes starting at site.
Expect nop_run(uint32_t site, size_t n) { return fixed(site, std::vector<uint8_t>(n, 0x90)); }
// A call_to row carries no bytes of its own. The check is that the instruction at site calls the
// address of nb::vorna_spear_cancel_call, taken as a 32-bit value.
Expect calls_spear_cancel(uint32_t site) {
    return {Expect::call_to, site, {}, u32(reinterpret_cast<const void*>(&nb::vorna_spear_cancel_call))};
}

// The group's rows for `s`, as its gates let them through.
std::vector<Expect> vorna_doll_skill_writes(const BalanceSettings& s) {
    // An empty vorna_patch_level closes the whole group, including the rows added with a true gate
    // below. with_patch_level sets it to "i" so that the tests see rows.
    if (s.vorna_patch_level.empty()) return {};
    std::vector<Expect> w;
    // A row is appended only when its gate holds. add(true, ...) marks the rows that every set
    // patch level writes whatever the options say.
    auto add = [&](bool gate, std::initializer_list<Expect> rows) {
        if (gate) w.insert(w.end(), rows);
    };
    // The same recovery value goes to four byte-wide sites further down. The option test sets it
    // to 33 so that its rows differ from the host's bytes.
    const int32_t recovery = s.vorna_doll_arrangement_recovery_delay;
    add(true, {jump(0x52D968)});
    add(s.vorna_seeker_wire_set_air_usable, {jump(0x524A65), jump(0x525CC8), nop_run(0x519B73, 7)});
    add(s.vorna_seeker_wire_enable_graze_tolerance, {nop_run(0x52D9D9, 9)});
    // Either reverse option alone adds this one jump, so the "reverse b" and "reverse c" cases
    // expect identical rows.
    add(s.vorna_seeker_wire_reverse_b_version || s.vorna_seeker_wire_reverse_c_version, {jump(0x52DA40)});
    // The persist value only opens the gate and is not written itself. Eight 0x90 bytes are
    // followed by two fixed bytes at 0x52C520, which is 0x52C518 + 8. PersistOnHitLeavesEaxZero
    // runs these ten bytes and expects eax 0.
    add(s.vorna_doll_arrangement_persist_on_hit != 0, {nop_run(0x52C518, 8), fixed(0x52C520, {0x33, 0xC0})});
    // Always-written jump to the arrangement release stub that
    // ArrangementReleaseComparesTheTickWithTheDollsDelay runs.
    add(true, {jump(0x52C5F2)});
    // Each sequential option rewrites six pointer operands into the group's offset arrays. They
    // form two runs of three that take elements 0, 1 and 2 in order.
    const float* b = nb::vorna_arrangement_b_offsets;
    const float* c = nb::vorna_arrangement_c_offsets;
    add(s.vorna_doll_arrangement_b_sequential, {pointer(0x518077, &b[0]), pointer(0x5180E2, &b[1]), pointer(0x51814F, &b[2]),
                                                pointer(0x5185BF, &b[0]), pointer(0x51862A, &b[1]), pointer(0x518697, &b[2])});
    add(s.vorna_doll_arrangement_c_sequential, {pointer(0x518350, &c[0]), pointer(0x5183BD, &c[1]), pointer(0x51842A, &c[2]),
                                                pointer(0x51892C, &c[0]), pointer(0x518999, &c[1]), pointer(0x518A06, &c[2])});
    // Four byte sites take the recovery value. The two 1000-spear delays are written as 32-bit
    // immediates, each at its own site.
    add(true, {imm8(0x517FE1, recovery), imm8(0x518255, recovery), imm8(0x5184D8, recovery), imm8(0x5187E4, recovery),
               imm32(0x518BFD, s.vorna_1000_spear_dolls_b_delay_frames), imm32(0x518DC2, s.vorna_1000_spear_dolls_c_delay_frames)});
    // A level of 0 leaves all four 32-bit sites to the host. The option test uses 77 for the
    // nonzero case.
    const int32_t level = s.vorna_doll_arrangement_patch_level_value;
    add(level != 0, {imm32(0x518B2D, level), imm32(0x518CF4, level), imm32(0x518EC9, level), imm32(0x519116, level)});
    // Either cancel option adds the same seven rows. Six call sites are redirected to the cancel
    // stub, and one jump goes to the flag stub at 0x5264E3.
    add(s.vorna_1000_spear_dolls_cancelable_on_hit_b || s.vorna_1000_spear_dolls_cancelable_on_hit_c,
        {calls_spear_cancel(0x526861), calls_spear_cancel(0x5268A8), calls_spear_cancel(0x5265AD),
         calls_spear_cancel(0x526633), calls_spear_cancel(0x52651D), calls_spear_cancel(0x526907), jump(0x5264E3)});
    add(s.vorna_1000_spear_dolls_skillcard_air_c_version, {imm32(0x525DBC, 548)});
    // Unlike the arrangement persist rows, this one writes the option's own value as a byte, and
    // only when it is nonzero.
    add(s.vorna_doll_archers_persist_on_hit != 0, {imm8(0x52D19F, s.vorna_doll_archers_persist_on_hit)});
    add(s.vorna_doll_placement_multiple_instances, {jump(0x529DF2), jump(0x52A03E)});
    add(s.vorna_doll_placement_enable_236a, {pointer(0x51582A, &nb::vorna_placement_value_a),
                                             pointer(0x515840, &nb::vorna_placement_value_b), jump(0x5254DA), jump(0x5253A9)});
    // Written on every run, including when the level is 0.
    add(true, {imm8(0x52A445, s.vorna_returning_doll_double_hit_level)});
    // The option only gates these rows. The bytes written are always 0 and 4.
    add(s.vorna_returning_doll_reduce_startup_air, {imm8(0x515C20, 0), imm8(0x515C2E, 4)});
    // Same shape as the arrangement persist rows: eight 0x90 bytes, then the two fixed bytes at
    // 0x52A304 = 0x52A2FC + 8.
    add(s.vorna_returning_doll_persist_on_hit != 0, {nop_run(0x52A2FC, 8), fixed(0x52A304, {0x33, 0xC0})});
    add(true, {jump(0x52A796)});
    add(s.vorna_volatile_doll_explode_on_contact, {jump(0x52AE28)});
    // These two gates are complements, so exactly one of the rows at 0x53DB5F and 0x53DB6B is
    // present. With invincibility off, the "all off" case expects the sticky level 3 byte. In the
    // "b invincible" case that byte row is replaced by the jump.
    add(s.vorna_volatile_doll_b_invincible, {jump(0x53DB5F)});
    add(!s.vorna_volatile_doll_b_invincible, {imm8(0x53DB6B, s.vorna_volatile_doll_sticky_level)});
    const int32_t volatile_persist = s.vorna_volatile_doll_persist_on_hit;
    // One value goes to both sites. The option test uses 2.
    add(volatile_persist != 0, {imm8(0x52ADFA, volatile_persist), imm8(0x52B1F4, volatile_persist)});
    add(s.vorna_volatile_doll_stick_on_block, {jump(0x52AF66)});
    // Only a value of exactly 1 writes the four 16-bit 5s. A value of 3 writes none of these rows,
    // yet entries_for still expects the start handlers, because their gate is != 0.
    add(s.vorna_volatile_doll_reduce_startup == 1, {imm16(0x516670, 5), imm16(0x516ACC, 5), imm16(0x516F05, 5), imm16(0x517340, 5)});
    // Always-written jump to the stub that VolatileLevelLoadsEbxFromTheSkill runs.
    add(true, {jump(0x517971)});
    add(s.vorna_doll_cremation_persist_on_hit != 0, {imm8(0x52B374, s.vorna_doll_cremation_persist_on_hit)});
    add(true, {jump(0x52BAF3)});
    // The same constant 318 is written to five 32-bit sites.
    add(s.vorna_qev_multiple_instances,
        {imm32(0x52B7C3, 318), imm32(0x52B8FE, 318), imm32(0x52BD1E, 318), imm32(0x52C11D, 318), imm32(0x52C20D, 318)});
    const int32_t qev = s.vorna_qev_persist_on_hit, creation = s.vorna_qev_persist_on_creation;
    add(qev != 0, {imm8(0x52B950, qev), imm8(0x52BD4D, qev), imm8(0x52BF38, qev), imm8(0x52C23C, qev)});
    // Creation needs the hit value nonzero too. The "qev creation alone" case therefore expects no
    // qev rows at all.
    add(qev != 0 && creation != 0, {imm8(0x52B815, creation), imm8(0x52C14C, creation)});
    return w;
}
// The initializer runs during static initialization of this file. This hands the row function to
// register_set_writes before any test body runs.
const bool vorna_doll_skill_registered = register_set_writes("vorna doll skills", vorna_doll_skill_writes);

// Starts from a reset world, clears global_crushed_orb_regen_lv_4, and gives the group a non-empty
// patch level so its gate at the top of vorna_doll_skill_writes opens.
void with_patch_level() {
    reset_balance_world();
    balance_settings.global_crushed_orb_regen_lv_4 = 0;
    balance_settings.vorna_patch_level = "i";
}

// The handler-table entries of the group, with the options that put them in.
struct GroupEntry {
    // The test compares this pointer by address with the tables it scans.
    nb::SequenceHandlerTable* table;
    // Slot in the table, which is the sequence number the dispatcher looks up.
    uint32_t index;
    // The handler the slot must hold once the option is installed.
    nb::SequenceHandlerFn handler;
};
// Placement multiple adds one slot, 236a adds three, and any nonzero reduce_startup adds four
// slots that share one handler. Each other slot the test scans must stay null.
std::vector<GroupEntry> entries_for(const BalanceSettings& s) {
    std::vector<GroupEntry> e;
    if (s.vorna_doll_placement_multiple_instances) e.push_back({&nb::object_handlers_b, 810, nb::vorna_remember_owner_sequence});
    if (s.vorna_doll_placement_enable_236a) {
        e.push_back({&nb::player_handlers_a, 500, nb::vorna_placement_500_handler});
        e.push_back({&nb::player_handlers_a, 502, nb::vorna_placement_502_handler});
        e.push_back({&nb::player_handlers_b, 502, nb::vorna_placement_502_end});
    }
    // The gate here is != 0, while the 16-bit startup rows need exactly 1. "startup 3" therefore
    // expects handlers but no startup rows.
    if (s.vorna_volatile_doll_reduce_startup != 0)
        for (uint32_t i : {520u, 521u, 522u, 523u}) e.push_back({&nb::player_handlers_b, i, nb::vorna_volatile_start_handler});
    return e;
}

// Each option alone (from every option off) writes its rows and entries beside the always rows,
// and nothing else; all options off write only the always rows.
TEST(VornaDollSkills, EachOptionAloneWritesExactlyItsRows) {
    using Setter = void (*)(S&);
    // One entry per gate, plus "all off" as the baseline. Numeric options get values other than 0
    // and 1 where the rows could carry them, such as 2 and 77. The last entry sets two fields,
    // because creation only counts together with hit.
    const std::pair<const char*, Setter> options[] = {
        {"all off", [](S&) {}},
        {"air usable", [](S& s) { s.vorna_seeker_wire_set_air_usable = true; }},
        {"graze tolerance", [](S& s) { s.vorna_seeker_wire_enable_graze_tolerance = true; }},
        {"reverse b", [](S& s) { s.vorna_seeker_wire_reverse_b_version = true; }},
        {"reverse c", [](S& s) { s.vorna_seeker_wire_reverse_c_version = true; }},
        {"arrangement persist", [](S& s) { s.vorna_doll_arrangement_persist_on_hit = 2; }},
        {"arrangement b", [](S& s) { s.vorna_doll_arrangement_b_sequential = true; }},
        {"arrangement c", [](S& s) { s.vorna_doll_arrangement_c_sequential = true; }},
        {"arrangement level", [](S& s) { s.vorna_doll_arrangement_patch_level_value = 77; }},
        {"spear cancel b", [](S& s) { s.vorna_1000_spear_dolls_cancelable_on_hit_b = true; }},
        {"spear cancel c", [](S& s) { s.vorna_1000_spear_dolls_cancelable_on_hit_c = true; }},
        {"skillcard air c", [](S& s) { s.vorna_1000_spear_dolls_skillcard_air_c_version = true; }},
        {"archers persist", [](S& s) { s.vorna_doll_archers_persist_on_hit = 1; }},
        {"placement multiple", [](S& s) { s.vorna_doll_placement_multiple_instances = true; }},
        {"placement 236a", [](S& s) { s.vorna_doll_placement_enable_236a = true; }},
        {"returning startup", [](S& s) { s.vorna_returning_doll_reduce_startup_air = true; }},
        {"returning persist", [](S& s) { s.vorna_returning_doll_persist_on_hit = 1; }},
        {"explode on contact", [](S& s) { s.vorna_volatile_doll_explode_on_contact = true; }},
        {"b invincible", [](S& s) { s.vorna_volatile_doll_b_invincible = true; }},
        {"volatile persist", [](S& s) { s.vorna_volatile_doll_persist_on_hit = 2; }},
        {"stick on block", [](S& s) { s.vorna_volatile_doll_stick_on_block = true; }},
        {"startup 1", [](S& s) { s.vorna_volatile_doll_reduce_startup = 1; }},
        {"startup 3", [](S& s) { s.vorna_volatile_doll_reduce_startup = 3; }},
        {"cremation persist", [](S& s) { s.vorna_doll_cremation_persist_on_hit = 2; }},
        {"qev multiple", [](S& s) { s.vorna_qev_multiple_instances = true; }},
        {"qev persist", [](S& s) { s.vorna_qev_persist_on_hit = 1; }},
        {"qev creation alone", [](S& s) { s.vorna_qev_persist_on_creation = 2; }},
        {"qev persist and creation", [](S& s) { s.vorna_qev_persist_on_hit = 1, s.vorna_qev_persist_on_creation = 2; }},
    };
    // Each case rebuilds the world through with_patch_level, so no option set in an earlier case
    // carries over.
    for (auto [name, set] : options) {
        SCOPED_TRACE(name);
        with_patch_level();
        S& s = balance_settings;
        // Every gate of the group off, and values that differ from the host's bytes.
        s.vorna_seeker_wire_set_air_usable = s.vorna_seeker_wire_enable_graze_tolerance = false;
        s.vorna_seeker_wire_reverse_b_version = s.vorna_seeker_wire_reverse_c_version = false;
        s.vorna_doll_arrangement_b_sequential = s.vorna_doll_arrangement_c_sequential = false;
        s.vorna_1000_spear_dolls_cancelable_on_hit_b = s.vorna_1000_spear_dolls_cancelable_on_hit_c = false;
        s.vorna_1000_spear_dolls_skillcard_air_c_version = s.vorna_doll_placement_multiple_instances = false;
        s.vorna_doll_placement_enable_236a = s.vorna_returning_doll_reduce_startup_air = false;
        s.vorna_volatile_doll_explode_on_contact = s.vorna_volatile_doll_b_invincible = false;
        s.vorna_volatile_doll_stick_on_block = s.vorna_qev_multiple_instances = false;
        // Numeric gates are zeroed so that every != 0 gate in vorna_doll_skill_writes is closed
        // before set runs.
        s.vorna_doll_arrangement_persist_on_hit = s.vorna_doll_arrangement_patch_level_value = 0;
        s.vorna_doll_archers_persist_on_hit = s.vorna_returning_doll_persist_on_hit = 0;
        s.vorna_volatile_doll_persist_on_hit = s.vorna_volatile_doll_reduce_startup = 0;
        s.vorna_doll_cremation_persist_on_hit = s.vorna_qev_persist_on_hit = s.vorna_qev_persist_on_creation = 0;
        // These two values reach the always rows at the four recovery sites and, while
        // invincibility is off, the sticky level site. 33 and 3 make those rows visible in every
        // case.
        s.vorna_doll_arrangement_recovery_delay = 33;
        s.vorna_volatile_doll_sticky_level = 3;
        set(s);
        // Installation runs after set, so the rows reflect this case's option. Any install fault
        // would make the byte comparison meaningless.
        nextvesk::install_balance_patches();
        EXPECT_TRUE(nb::install_faults().empty());
        std::vector<Expect> expected = always_written();  // every set's rows, this one's included
        // Four jumps and two table pointers are expected in every case, whatever the options. The
        // pointers at 0x85C98C and 0x85CA1C point to nb::dispatch_object_wrappers and
        // nb::vorna_override_thunk.
        for (uint32_t site : {0x510582u, 0x5235E4u, 0x527291u, 0x53CE8Au}) expected.push_back(jump(site));
        expected.push_back(pointer(0x85C98C, reinterpret_cast<const void*>(&nb::dispatch_object_wrappers)));
        expected.push_back(pointer(0x85CA1C, reinterpret_cast<const void*>(&nb::vorna_override_thunk)));
        expect_byte_map(expected);
        // Scans all 21 slots, 3 tables by 7 indices. For "placement 236a", for example,
        // player_handlers_a[500] and [502] and player_handlers_b[502] must hold their handlers,
        // while object_handlers_b[810] and slots 520 to 523 must be null.
        auto want = entries_for(s);
        for (auto* table : {&nb::player_handlers_a, &nb::player_handlers_b, &nb::object_handlers_b})
            for (uint32_t i : {500u, 502u, 520u, 521u, 522u, 523u, 810u}) {
                auto it = std::find_if(want.begin(), want.end(), [&](const GroupEntry& e) { return e.table == table && e.index == i; });
                EXPECT_EQ(reinterpret_cast<const void*>((*table)[i].handler),
                          it == want.end() ? nullptr : reinterpret_cast<const void*>(it->handler))
                    << i;
            }
    }
    // Leaves the world reset so that the last option set in the loop does not reach later tests.
    reset_balance_world();
}

// Every option of the group on, ready to run the stubs.
class VornaDollSkillHook : public BalanceHookTest {
protected:
    // Turns on a subset of the options, not all of them. Graze tolerance, reverse c and the qev
    // options are left as reset leaves them. reduce_startup 3 installs the start handlers without
    // the 16-bit startup rows.
    void SetUp() override {
        with_patch_level();
        S& s = balance_settings;
        s.vorna_seeker_wire_set_air_usable = s.vorna_seeker_wire_reverse_b_version = true;
        s.vorna_doll_arrangement_persist_on_hit = s.vorna_returning_doll_persist_on_hit = 1;
        s.vorna_1000_spear_dolls_cancelable_on_hit_b = s.vorna_1000_spear_dolls_cancelable_on_hit_c = true;
        s.vorna_doll_placement_multiple_instances = s.vorna_doll_placement_enable_236a = true;
        s.vorna_volatile_doll_explode_on_contact = s.vorna_volatile_doll_b_invincible = true;
        s.vorna_volatile_doll_stick_on_block = true;
        s.vorna_volatile_doll_reduce_startup = 3;
        // Faster level 2 is why skill 1 adds 20 frames in the arrangement release test, while
        // skill 2 does not.
        s.vorna_doll_arrangement_faster_speed_level = 2;
        s.vorna_1000_spear_dolls_b_delay_frames = 30;
        // With the spear test's 0.8, a cancel leaves a proration of 0.8 × 0.5 = 0.4.
        s.vorna_1000_spear_dolls_proration_multiplier = 0.5f;
        nextvesk::install_balance_patches();
        // ASSERT in SetUp stops the test before any stub runs on a failed install.
        ASSERT_TRUE(nb::install_faults().empty());
    }
    // The registers a stub must hand back as they were, beside those it names.
    sim::Registers regs(uint32_t esi, uint32_t ecx = 0xC0C0C0C0) const {
        // Each register gets its own fill pattern, so expect_kept can tell which one a stub
        // changed. esi carries the object the stubs read, and ecx can be overridden for thiscall
        // sites.
        return {.eax = 0xA0A0A0A0, .ecx = ecx, .edx = 0xD0D0D0D0, .ebx = 0xB0B0B0B0, .ebp = 0xBBBB0000, .esi = esi,
                .edi = 0xD1D1D1D1};
    }
    // edx and ebp are always checked. eax, ebx, ecx, edi and esp are skipped only when their exact
    // lowercase name is listed, compared with strcmp. esi is not checked.
    static void expect_kept(const sim::SiteResult& r, std::initializer_list<const char*> except) {
        auto named = [&](const char* n) { return std::find_if(except.begin(), except.end(), [&](const char* e) { return std::strcmp(e, n) == 0; }) != except.end(); };
        if (!named("eax")) {
            EXPECT_EQ(r.regs.eax, 0xA0A0A0A0u);
        }
        if (!named("ebx")) {
            EXPECT_EQ(r.regs.ebx, 0xB0B0B0B0u);
        }
        if (!named("ecx")) {
            EXPECT_EQ(r.regs.ecx, 0xC0C0C0C0u);
        }
        EXPECT_EQ(r.regs.edx, 0xD0D0D0D0u);
        if (!named("edi")) {
            EXPECT_EQ(r.regs.edi, 0xD1D1D1D1u);
        }
        EXPECT_EQ(r.regs.ebp, 0xBBBB0000u);
        if (!named("esp")) {
            EXPECT_EQ(r.regs.esp, r.entry_esp);
        }
    }
};
// Instantiates every TEST_P of this fixture once for each stack offset the macro supplies.
BALANCE_MISALIGNED(VornaDollSkillHook);

// The owner's level x delta + constant is pushed in ecx; no owner counts as level 0.
TEST_P(VornaDollSkillHook, GrazeTolerancePushesTheOwnersTolerance) {
    // The owner at level 3 gets 3 × 5 + 10 = 25. An owner address of 0 counts as level 0, giving 0
    // × 5 + 10 = 10.
    balance_settings.vorna_seeker_wire_graze_delta = 5;
    balance_settings.vorna_seeker_wire_graze_constant = 10;
    HostObject wire, owner;
    owner.set<int8_t>(vo::seeker_wire_skill, 3);
    for (auto [owner_address, tolerance] : {std::pair{owner.address(), 25u}, {0u, 10u}}) {
        wire.set<uint32_t>(off::owner, owner_address);
        // The stub leaves the tolerance pushed: esp ends 4 below entry, and the top stack word
        // equals ecx.
        auto r = run(0x52D968, 0x52D96D, regs(wire.address()));
        ASSERT_TRUE(r.reached) << r.describe();
        EXPECT_EQ(r.regs.ecx, tolerance);
        EXPECT_EQ(r.stack_word(0), tolerance);
        EXPECT_EQ(r.regs.esp, r.entry_esp - 4);
        expect_kept(r, {"ecx", "esp"});
    }
}

TEST_P(VornaDollSkillHook, WireAirUsableAnswersItselfOrAsksTheHost) {
    struct Case {
        uint32_t input;
        int8_t skill;
        uint32_t result, reverse_flag;
        bool asks_host;
    };
    // Bit 0x40000000 with level 1 answers 1 and sets the flag. Bit 0x20000000 with level 4 answers
    // 1 and clears it. Level 0 or below, or input 1, asks the host once with p as self, returns
    // its 0x5A, keeps the flag at 7 and zeroes wire_air_state. Self-answered cases keep 0x99.
    const Case cases[] = {
        {0x40000000, 1, 1, 1, false},
        {0x20000000, 4, 1, 0, false},
        {0x40000000, 0, 0x5A, 7, true},    // no skill: the host decides, the flag stays
        {0x40000000, -1, 0x5A, 7, true},   // a negative level is no level
        {0x00000001, 2, 0x5A, 7, true},
    };
    // 0x5A sets the host's answer apart from the 1 the stub gives when it answers itself.
    sim::character_host_answers().routine_463530 = 0x5A;
    for (const Case& c : cases) {
        // Cleared per case, so calls_to counts only this case's call.
        sim::fake_host().reset();
        // A preset of 7 shows whether the stub wrote 0 or 1, or left the flag alone.
        nb::vorna_wire_reverse_flag = 7;
        HostObject p;
        p.set<uint32_t>(off::input_state, c.input);
        p.set<int8_t>(vo::seeker_wire_skill, c.skill);
        p.set<uint32_t>(vo::wire_air_state, 0x99);
        auto r = run(0x524A65, 0x524A6A, regs(p.address()));
        ASSERT_TRUE(r.reached) << r.describe();
        EXPECT_EQ(r.regs.eax, c.result);
        EXPECT_EQ(nb::vorna_wire_reverse_flag, c.reverse_flag);
        EXPECT_EQ(sim::fake_host().calls_to("game_routine_463530").size(), c.asks_host ? 1u : 0u);
        if (c.asks_host) {
            EXPECT_EQ(sim::fake_host().calls_to("game_routine_463530")[0].self, p.address());
        }
        EXPECT_EQ(p.get<uint32_t>(vo::wire_air_state), c.asks_host ? 0u : 0x99u);
        expect_kept(r, {"eax"});
    }
}

// eax 111 takes the air path; both paths replay eax -= 101 and its compare with 7.
TEST_P(VornaDollSkillHook, WireSwitchChoosesByEaxAndLeavesTheHostsCompare) {
    // 111 resumes at 0x524DEB, while 105 and 108 resume at 0x525CCE. The flags are those of an
    // unsigned compare of eax - 101 with 7. Worked: 111 gives 10, with neither zero nor carry. 105
    // gives 4, so carry is set. 108 gives 7, so zero is set.
    for (auto [eax, resume] : {std::pair{111u, 0x524DEBu}, {105u, 0x525CCEu}, {108u, 0x525CCEu}}) {
        HostObject p;
        auto in = regs(p.address());
        in.eax = eax;
        auto r = run(0x525CC8, resume, in);
        ASSERT_TRUE(r.reached) << r.describe();
        EXPECT_EQ(r.regs.eax, eax - 101);
        uint32_t v = eax - 101;
        EXPECT_EQ((r.flags() & hook::flags::zero) != 0, v == 7);
        EXPECT_EQ((r.flags() & hook::flags::carry) != 0, v < 7);
        expect_kept(r, {"eax"});
    }
}

// The owner's two order arrays are reversed over the dolls out, never past their four entries.
TEST_P(VornaDollSkillHook, WireReverseReversesTheOwnersDollOrderWithinTheArrays) {
    struct Case {
        int16_t dolls_out;
        std::vector<uint32_t> order;
    };
    // With 3 dolls out, the first three entries reverse to 3, 2, 1 and the fourth stays 4. A count
    // of 9 is held to the four entries, giving 4, 3, 2, 1. A count of 0 or below leaves the order
    // as it was.
    const Case cases[] = {{3, {3, 2, 1, 4, 5}}, {9, {4, 3, 2, 1, 5}}, {-2, {1, 2, 3, 4, 5}}, {0, {1, 2, 3, 4, 5}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dolls_out);
        // Set before each case, since the reversal only happens while the flag is nonzero.
        nb::vorna_wire_reverse_flag = 1;
        HostObject wire, owner;
        wire.set<uint32_t>(off::owner, owner.address());
        owner.set<int16_t>(vo::dolls_out, c.dolls_out);
        for (uint32_t i = 0; i < 4; ++i) owner.set<uint32_t>(vo::doll_order_a + 4 * i, i + 1);
        // The fifth word at +16 is read back as 5 below, which shows that no write goes past four
        // entries.
        for (uint32_t i = 0; i < 5; ++i) owner.set<uint32_t>(vo::doll_order_b + 4 * i, i + 1);  // a fifth word past it
        auto r = run(0x52DA40, 0x52DA46, regs(wire.address()));
        ASSERT_TRUE(r.reached) << r.describe();
        // The stub hands back the owner's address in eax.
        EXPECT_EQ(r.regs.eax, owner.address());
        for (uint32_t i = 0; i < 4; ++i) {
            EXPECT_EQ(owner.get<uint32_t>(vo::doll_order_a + 4 * i), c.order[i]) << i;
            EXPECT_EQ(owner.get<uint32_t>(vo::doll_order_b + 4 * i), c.order[i]) << i;
        }
        EXPECT_EQ(owner.get<uint32_t>(vo::doll_order_b + 16), 5u);
        expect_kept(r, {"eax"});
    }
    // Flag clear: no reversal; a wire at tick 600 or later loses its state, one earlier keeps it.
    nb::vorna_wire_reverse_flag = 0;
    // Tick 599 keeps wire_state 9 and tick 600 clears it to 0. In both cases the doll order stays
    // untouched with the flag at 0.
    for (auto [tick, state] : {std::pair{599u, 9u}, {600u, 0u}}) {
        HostObject wire, owner;
        wire.set<uint32_t>(off::owner, owner.address());
        wire.set<uint32_t>(off::sequence_tick, tick);
        wire.set<uint32_t>(vo::wire_state, 9);
        owner.set<int16_t>(vo::dolls_out, 2);
        owner.set<uint32_t>(vo::doll_order_a, 1);
        auto r = run(0x52DA40, 0x52DA46, regs(wire.address()));
        ASSERT_TRUE(r.reached) << r.describe();
        EXPECT_EQ(wire.get<uint32_t>(vo::wire_state), state);
        EXPECT_EQ(owner.get<uint32_t>(vo::doll_order_a), 1u);
    }
}

// The persist rows turn the host's hit reaction into eax := 0.
TEST_P(VornaDollSkillHook, PersistOnHitLeavesEaxZero) {
    HostObject doll;
    doll.set<uint32_t>(off::object_state, 3);
    for (uint32_t run_start : {0x52C518u, 0x52A2FCu}) {
        // Runs the ten written bytes, eight 0x90 and two fixed bytes, with object_state 3 in the
        // doll.
        auto r = run(run_start, run_start + 10, regs(doll.address()));
        ASSERT_TRUE(r.reached) << r.describe();
        EXPECT_EQ(r.regs.eax, 0u);
    }
}

// t = truncated parameter 3 (saturated), + 20 below the faster level; released once t <= the
// tick's low 16 bits taken signed. edi holds the subsequence on both paths.
TEST_P(VornaDollSkillHook, ArrangementReleaseComparesTheTickWithTheDollsDelay) {
    struct Case {
        uint16_t subsequence;
        int8_t skill;
        uint32_t tick;
        bool released;
        float delay = 30.9f;
    };
    // The delay 30.9 truncates to 30. Skill 1, below faster level 2, needs 30 + 20 = 50, so tick
    // 50 releases and 49 does not. Skill 2 needs 30. 0x10000 + 30 has low bits 30 and releases.
    // 0x8000 taken signed is -32768. Subsequences 0 and 0xFFFF never release here. A NaN delay
    // releases at tick 0.
    const Case cases[] = {
        {1, 1, 50, true}, {1, 1, 49, false}, {1, 2, 30, true}, {1, 2, 29, false},
        {1, 2, 0x10000 + 30, true}, {1, 2, 0x8000, false},  // low 16 bits, signed
        {0, 2, 100, false}, {0xFFFF, 2, 100, false},
        {1, 2, 0x7FFF, false, 3e9f}, {1, 1, 0x7FFF, false, 3e9f},  // saturated, and 20 more without a wrap
        {1, 2, 0, true, NAN},
    };
    for (const Case& c : cases) {
        // Parameter 3 is the fourth float. The doll stores the stack array's address, which stays
        // valid for the run.
        const float parameters[4] = {0, 0, 0, c.delay};
        HostObject doll, owner;
        doll.set<uint32_t>(off::owner, owner.address());
        doll.set<uint32_t>(vo::parameters, u32(parameters));
        doll.set<uint16_t>(off::subsequence, c.subsequence);
        doll.set<uint32_t>(off::sequence_tick, c.tick);
        owner.set<int8_t>(vo::doll_arrangement_skill, c.skill);
        // The resume address is itself the check: a released doll must reach 0x52F48B and a held
        // one 0x52C633, and reaching neither fails r.reached.
        auto r = run(0x52C5F2, c.released ? 0x52F48B : 0x52C633, regs(doll.address()));
        ASSERT_TRUE(r.reached) << c.tick << " " << r.describe();
        // 0xFFFF becomes 0xFFFFFFFF and 1 stays 1.
        EXPECT_EQ(r.regs.edi, static_cast<uint32_t>(int32_t{static_cast<int16_t>(c.subsequence)}));  // sign-extended
        expect_kept(r, {"edi"});
    }
}

// Through a rewritten call site (thiscall, one argument the callee removes, 16-bit result).
TEST_P(VornaDollSkillHook, SpearCancelCallCancelsOnlyInItsWindow) {
    struct Case {
        int sequence;
        int16_t id;
        uint16_t subsequence;
        uint32_t tick;
        uint16_t cancel_level;
        bool reverse_c;
        uint16_t result;
        uint32_t state = 1;
        bool combo_limit_off = false;  // system_combo_limit_disable: the opponent's timer is left alone
    };
    // Delay 30: sequence 302 on id 545 in subsequence 2 cancels (999) at tick 30, and at tick 29
    // returns the host's 20. Subsequence 3 cancels at any tick. 305 on 546 cancels in subsequence
    // 2. In subsequence 1 with reverse C, a cancel level of 50 returns 50 and 40 returns 20. State
    // 0 or 2 always gets 20.
    const Case cases[] = {
        {302, 545, 2, 30, 0, false, 999},  // the delay itself cancels
        {302, 545, 2, 29, 0, false, 20},   // one tick earlier asks the host
        {302, 545, 3, 0, 0, false, 999},
        {305, 546, 2, 0, 0, false, 999},
        {302, 546, 2, 0, 0, false, 20},
        {305, 546, 1, 0, 50, true, 50},    // reverse C cancels: 20 becomes 50 at cancel level 50
        {305, 546, 1, 0, 40, true, 20},
        {302, 545, 3, 0, 0, false, 20, 2},  // not in the hit state: the host's answer
        {305, 546, 2, 0, 0, false, 20, 0},
        {302, 545, 3, 0, 0, false, 999, 1, true},
    };
    balance_settings.vorna_1000_spear_dolls_b_delay_frames = 30;
    // The host's 20 marks a result the stub did not override.
    sim::balance_host_answers().routine_489610 = 20;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.sequence << " tick " << c.tick << " state " << c.state);
        balance_settings.vorna_general_reverse_c_cancels = c.reverse_c;
        balance_settings.system_combo_limit_disable = c.combo_limit_off;
        HostObject p, opponent;
        // The record is indexed in 16-bit words, so the byte offset is halved to place the cancel
        // level.
        uint16_t record[16] = {};
        record[off::cancel_level / 2] = c.cancel_level;
        p.set<uint32_t>(off::cancel_record, u32(record));
        p.set<uint32_t>(off::opponent, opponent.address());
        p.set<uint32_t>(off::object_state, c.state);
        p.sequence(c.id);
        p.set<uint16_t>(off::subsequence, c.subsequence);
        p.set<uint32_t>(off::sequence_tick, c.tick);
        p.set<float>(off::proration_multiplier, 0.8f);
        // regs(0, p.address()) puts p in ecx as the thiscall object, and the sequence number is
        // pushed as the one argument.
        auto r = run(0x526861, 0x526866, regs(0, p.address()), {static_cast<uint32_t>(c.sequence)});
        ASSERT_TRUE(r.reached) << r.describe();
        // Only the low 16 bits are the result, so the upper half of eax is not checked.
        EXPECT_EQ(r.regs.eax & 0xFFFF, c.result);
        EXPECT_EQ(r.regs.esp, r.entry_esp + 4);  // the argument removed
        EXPECT_EQ(r.regs.ebx, 0xB0B0B0B0u);
        EXPECT_EQ(r.regs.edi, 0xD1D1D1D1u);
        EXPECT_EQ(r.regs.ebp, 0xBBBB0000u);
        // A cancel sets the opponent's combo hold timer to 60, unless system_combo_limit_disable
        // is on. It also scales proration from 0.8 to 0.4 with SetUp's 0.5.
        bool cancelled = c.result == 999;
        EXPECT_EQ(opponent.get<uint16_t>(vo::combo_hold_timer), cancelled && !c.combo_limit_off ? 60 : 0);
        EXPECT_EQ(p.get<float>(off::proration_multiplier), cancelled ? 0.4f : 0.8f);
    }
}

TEST_P(VornaDollSkillHook, SpearFlagStubLeavesTheFlagsOfItsCompare) {
    // Sequences 546 and 200 leave the zero flag set and 545 leaves it clear. No register may
    // change.
    for (auto [id, set] : {std::pair<int16_t, bool>{546, true}, {200, true}, {545, false}}) {
        HostObject p;
        p.sequence(id);
        auto r = run(0x5264E3, 0x5264EA, regs(p.address()));
        ASSERT_TRUE(r.reached) << r.describe();
        EXPECT_EQ((r.flags() & hook::flags::zero) != 0, set);
        expect_kept(r, {});
    }
}

TEST_P(VornaDollSkillHook, PlacementRoutesTheDollAndTheInput) {
    HostObject doll, owner;
    doll.set<uint32_t>(off::owner, owner.address());
    // The high half 0xABCD is set so that only the low 16 bits of the stored sequence can match
    // the owner's 502.
    doll.set<uint32_t>(vo::owner_sequence_at_creation, 0xABCD0000u | 502u);
    owner.sequence(502);
    owner.set<uint16_t>(off::frame_index, 1);
    // Subsequence 1 resumes at 0x52A05E. Subsequence 0 resumes at 0x529E72 when the owner's frame
    // index is 1, and at 0x529E0E when it is 0.
    for (auto [sub, frame, resume] : {std::tuple{1, 1, 0x52A05Eu}, {0, 1, 0x529E72u}, {0, 0, 0x529E0Eu}}) {
        doll.set<uint16_t>(off::subsequence, static_cast<uint16_t>(sub));
        owner.set<uint16_t>(off::frame_index, static_cast<uint16_t>(frame));
        auto r = run(0x529DF2, resume, regs(doll.address()));
        ASSERT_TRUE(r.reached) << r.describe();
        expect_kept(r, {});
    }
    doll.set<uint32_t>(off::owner, 0);  // no owner: only the subsequence decides
    // The last loop case left the subsequence at 0, and without an owner the second site resumes
    // at 0x529E72.
    ASSERT_TRUE(run(0x52A03E, 0x529E72, regs(doll.address())).reached);

    struct Case {
        uint32_t input;
        uint8_t skill_6ac;
        uint32_t resume, pushed;
        uint8_t skill_6a8 = 0;
    };
    // Input 2 routes to 0x5253B6 and pushes 500. Input 1 with both skill bytes 0 routes there too
    // but pushes 502. Input 1 with either skill byte set, or input 0, routes to 0x5254EE and
    // pushes 500.
    for (const Case& c : {Case{2, 0, 0x5253B6, 500}, Case{1, 0, 0x5253B6, 502}, Case{1, 1, 0x5254EE, 500},
                          Case{1, 0, 0x5254EE, 500, 1}, Case{0, 0, 0x5254EE, 500}}) {
        HostObject p;
        p.set<uint32_t>(off::input_state, c.input);
        p.set<uint8_t>(vo::doll_ambush_skill, c.skill_6ac);
        p.set<uint8_t>(0x6A8, c.skill_6a8);
        auto r = run(0x5253A9, c.resume, regs(p.address()));
        ASSERT_TRUE(r.reached) << r.describe();
        // The push run follows the route run on the same object, so it sees whatever state the
        // route left. 502 appears only in the one case routed to 0x5253B6 with input 1.
        auto pushed = run(0x5254DA, 0x5254DF, regs(p.address()));
        ASSERT_TRUE(pushed.reached) << pushed.describe();
        EXPECT_EQ(pushed.stack_word(0), c.pushed);
        EXPECT_EQ(pushed.regs.esp, pushed.entry_esp - 4);
    }
}

// Entries 500 and 502 of table a choose the resume and the two values the redirects read.
TEST_P(VornaDollSkillHook, PlacementHandlersRunFromTheDispatchers) {
    // Sequence 502 leaves 14 and 21 in the two globals that the pointer rows at 0x51582A and
    // 0x515840 read, and 500 leaves 20 and 30.
    for (auto [sequence, a, b] : {std::tuple<int16_t, float, float>{502, 14.0f, 21.0f}, {500, 20.0f, 30.0f}}) {
        HostObject p;
        p.sequence(sequence);
        auto r = run(host::dispatch_sites::player_a, 0x5157E1, regs(p.address()));
        ASSERT_TRUE(r.reached) << r.describe();
        EXPECT_EQ(nb::vorna_placement_value_a, a);
        EXPECT_EQ(nb::vorna_placement_value_b, b);
    }
    HostObject p;
    p.sequence(502);
    p.set<uint32_t>(vo::move_end_7d0, 5);
    p.set<uint32_t>(vo::move_end_7d6, 6);
    // Entry 502 of table b sets object_state to 1, clears both move-end words and calls the host
    // routine 4636b0 once.
    auto r = run(host::dispatch_sites::player_b, host::dispatch_sites::player_b_handled, regs(p.address()));
    ASSERT_TRUE(r.reached) << r.describe();
    EXPECT_EQ(p.get<uint32_t>(off::object_state), 1u);
    EXPECT_EQ(p.get<uint32_t>(vo::move_end_7d0), 0u);
    EXPECT_EQ(p.get<uint32_t>(vo::move_end_7d6), 0u);
    EXPECT_EQ(sim::fake_host().calls_to("game_routine_4636b0").size(), 1u);
}

// -(base + level x gain) in the host's 16 bits, then the signed compare of the doll's hp with it.
TEST_P(VornaDollSkillHook, HpLimitsComputeWideAndCompareInSixteenBits) {
    struct Case {
        uint32_t site, resume, skill;
        int32_t base, gain;
        int8_t level;
        int16_t limit;
    };
    // 100 + 2 × 50 = 200 gives a limit of -200. A level of -2 gives 10 - 10 = 0, so a negative
    // level is multiplied in as it is.
    const Case cases[] = {
        {0x52A796, 0x52A79D, vo::doll_ambush_skill, 100, 50, 2, -200},
        {0x52BAF3, 0x52BAFB, vo::qev_skill, 100, 50, 2, -200},
        {0x52BAF3, 0x52BAFB, vo::qev_skill, 2000000000, 2000000000, 100, static_cast<int16_t>(0x9C00)},  // -202e9, its low 16 bits
        {0x52A796, 0x52A79D, vo::doll_ambush_skill, 10, 5, -2, 0},
    };
    for (const Case& c : cases) {
        S& s = balance_settings;
        s.vorna_doll_ambush_doll_hp_base = s.vorna_qev_doll_hp_base = c.base;
        s.vorna_doll_ambush_doll_hp_gain = s.vorna_qev_doll_hp_gain = c.gain;
        // The helper is checked on its own before the stubs, with both skills' settings set to the
        // same base and gain.
        EXPECT_EQ(nb::vorna_doll_hp_limit(c.base, c.gain, c.level), c.limit);
        // One below, at and one above the limit check the equal and signed-less outcomes on each
        // side.
        for (int16_t hp : {static_cast<int16_t>(c.limit - 1), c.limit, static_cast<int16_t>(c.limit + 1)}) {
            HostObject doll, owner;
            doll.set<uint32_t>(off::owner, owner.address());
            doll.set<int16_t>(off::hp, hp);
            owner.set<int8_t>(c.skill, c.level);
            auto r = run(c.site, c.resume, regs(doll.address()));
            ASSERT_TRUE(r.reached) << r.describe();
            EXPECT_EQ((r.flags() & hook::flags::zero) != 0, hp == c.limit) << hp;
            // Signed less-than is read as the sign flag differing from the overflow flag.
            bool less = ((r.flags() & hook::flags::sign) != 0) != ((r.flags() & hook::flags::overflow) != 0);
            EXPECT_EQ(less, hp < c.limit) << hp;
            expect_kept(r, {});
        }
    }
}

// Box i lies at hit_boxes + i × hit_box_size and holds x0, y0, x1, y1 as four consecutive 32-bit
// ints.
void set_box(HostObject& o, int i, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    const int32_t box[4] = {x0, y0, x1, y1};
    for (int k = 0; k < 4; ++k) o.set<int32_t>(vo::hit_boxes + static_cast<uint32_t>(i) * vo::hit_box_size + 4u * k, box[k]);
}

// Boxes touching (edges included) explode; so does a doll at or below the ground on its next
// step. A count of 0 or less has no boxes, and no box past the 23 that fit is read.
TEST_P(VornaDollSkillHook, VolatileContactExplodesOnTouchingBoxesOrTheGround) {
    struct Case {
        const char* name;
        int8_t doll_count;
        int box_index;
        int32_t target_x0, target_y0, target_x1, target_y1;
        uint8_t flag_194;
        uint32_t state;
        float ground;
        bool explodes;
    };
    // The doll's box spans 0..10 on both axes. A target edge at 10, or at 0, touches and explodes.
    // A gap of 1 on any side does not. With y 100 and speed -5, the next y is 95: ground 95
    // explodes, ground 94.5 does not. Flag 194 set or state 1 blocks the explosion even at the
    // ground.
    const Case cases[] = {
        {"edges touch", 1, 0, 10, 10, 40, 40, 0, 0, 0.0f, true},
        {"low edges touch", 1, 0, -30, -30, 0, 0, 0, 0, 0.0f, true},
        {"below, apart", 1, 0, -30, -30, 0, -1, 0, 0, 0.0f, false},
        {"left, apart", 1, 0, -30, -30, -1, 0, 0, 0, 0.0f, false},
        {"above, apart", 1, 0, 10, 11, 40, 40, 0, 0, 0.0f, false},
        {"second box touches", 2, 1, 10, 10, 40, 40, 0, 2, 0.0f, true},
        {"apart", 1, 0, 11, 10, 40, 40, 0, 0, 0.0f, false},
        {"ground reached", 1, 0, 11, 10, 40, 40, 0, 0, 95.0f, true},  // y 100 + speed -5
        {"just above the ground", 1, 0, 11, 10, 40, 40, 0, 0, 94.5f, false},
        {"count zero", 0, 0, 10, 10, 40, 40, 0, 0, 0.0f, false},
        {"count negative", -3, 0, 10, 10, 40, 40, 0, 0, 0.0f, false},
        {"box past the capacity", 100, 23, 10, 10, 40, 40, 0, 0, 0.0f, false},
        {"last box that fits", 100, 22, 10, 10, 40, 40, 0, 0, 0.0f, true},
        {"already flagged", 1, 0, 10, 10, 40, 40, 1, 0, 95.0f, false},
        {"state 1", 1, 0, 10, 10, 40, 40, 0, 1, 95.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The fake host's routine 4397f0 answers with the case's ground height.
        sim::balance_host_answers().routine_4397f0 = c.ground;
        HostObject doll, target;
        doll.set<uint32_t>(off::opponent, target.address());
        doll.set<int8_t>(vo::hit_box_count, c.doll_count);
        doll.set<uint8_t>(vo::object_flag_194, c.flag_194);
        doll.set<uint32_t>(off::object_state, c.state);
        doll.set<float>(off::position_y, 100.0f);
        doll.set<float>(off::speed_y, -5.0f);
        // All 24 slots are filled far from the target, index 23 included, so only c.box_index can
        // touch. The capacity case thereby shows that slot 23 is not read.
        for (int i = 0; i < 24; ++i) set_box(doll, i, -100, -100, -90, -90);  // far from the target
        set_box(doll, c.box_index, 0, 0, 10, 10);
        target.set<int8_t>(vo::hit_box_count, 1);
        set_box(target, 0, c.target_x0, c.target_y0, c.target_x1, c.target_y1);
        // The resume address decides the outcome: 0x52AE2E for an explosion and 0x52AEE4
        // otherwise.
        auto r = run(0x52AE28, c.explodes ? 0x52AE2E : 0x52AEE4, regs(doll.address()));
        ASSERT_TRUE(r.reached) << r.describe();
        expect_kept(r, {});
    }
}

// The doll the host holds in esi (ecx holds something else): flagged when the owner is not in 520
// and its level, sign-extended, is not below the sticky level as unsigned words.
TEST_P(VornaDollSkillHook, VolatileInvincibleFlagsTheDollFromItsOwnersLevel) {
    balance_settings.vorna_volatile_doll_sticky_level = 3;
    struct Case {
        int16_t owner_sequence;
        int8_t level;
        uint8_t flag;
    };
    // Owner in 521 with level 3 flags the doll, while level 2 does not. An owner in 520 never
    // flags. Level -1 sign-extends to 0xFFFF, which is not below 3 as an unsigned word, so it
    // flags.
    for (const Case& c : {Case{521, 3, 1}, Case{521, 2, 0}, Case{520, 4, 0}, Case{521, -1, 1}}) {
        HostObject doll, owner;
        doll.set<uint32_t>(off::owner, owner.address());
        owner.sequence(c.owner_sequence);
        owner.set<int8_t>(vo::volatile_doll_skill, c.level);
        HostObject other;  // what ecx holds: a doll of its own, with the same owner
        other.set<uint32_t>(off::owner, owner.address());
        // esi holds the doll and ecx the other object. Only esi's doll may be flagged, and ecx
        // must come back unchanged.
        auto r = run(0x53DB5F, 0x53DB74, regs(doll.address(), other.address()));
        ASSERT_TRUE(r.reached) << r.describe();
        EXPECT_EQ(doll.get<uint8_t>(vo::object_flag_194), c.flag) << c.level;
        EXPECT_EQ(other.get<uint8_t>(vo::object_flag_194), 0) << c.level;
        EXPECT_EQ(r.regs.ecx, other.address());
        expect_kept(r, {"ecx"});
    }
    HostObject orphan;
    // A doll with no owner set gets no flag, and the run still reaches the resume.
    ASSERT_TRUE(run(0x53DB5F, 0x53DB74, regs(orphan.address())).reached);
    EXPECT_EQ(orphan.get<uint8_t>(vo::object_flag_194), 0);
}

// The code at either address reads the flags of the state's compare (equal where it sticks, not
// equal where not), whatever flags it had before the site.
TEST_P(VornaDollSkillHook, StickOnBlockGoesByTheObjectState) {
    // States 1, 2 and 7 stick and end past the flag reader at 0x52B023. The others end at
    // 0x52AF7D. Each is tried with every entry flag state, so the result cannot come from flags
    // left before the site.
    for (uint32_t state : {0u, 1u, 2u, 3u, 7u, 8u}) {
        for (uint32_t flags : kEntryFlagStates) {
            HostObject doll;
            doll.set<uint32_t>(off::object_state, state);
            bool sticks = state == 1 || state == 2 || state == 7;
            sim::Registers in = regs(doll.address());
            in.eflags = flags;
            // kFlagReaderSize is added because the run must get through the flag-reading code
            // after the site, not just to the site.
            auto r = run(0x52AF66, (sticks ? 0x52B023 : 0x52AF7D) + sim::kFlagReaderSize, in);
            ASSERT_TRUE(r.reached) << state << " " << flags << " " << r.describe();
            // The state is left in eax.
            EXPECT_EQ(r.regs.eax, state);
        }
    }
}

TEST_P(VornaDollSkillHook, VolatileLevelLoadsEbxFromTheSkill) {
    // Levels 0 and 2 give 5, 3 gives 6, and 4 gives 7. The byte is unsigned, so 200 also gives 7.
    for (auto [skill, value] : {std::pair<uint8_t, uint32_t>{0, 5}, {2, 5}, {3, 6}, {4, 7}, {200, 7}}) {
        HostObject p;
        p.set<uint8_t>(vo::volatile_level_skill, skill);
        auto r = run(0x517971, 0x517981, regs(p.address()));
        ASSERT_TRUE(r.reached) << r.describe();
        EXPECT_EQ(r.regs.ebx, value) << int{skill};
        expect_kept(r, {"ebx"});
    }
}

// Entries 520 to 523 of table b; the quick start (reduce startup 3) sets the jump.
TEST_P(VornaDollSkillHook, VolatileStartHandlerRunsFromTheDispatcher) {
    for (uint16_t sub : {uint16_t{0}, uint16_t{1}}) {
        sim::fake_host().reset();
        HostObject p;
        // Subsequence 0 is tried on sequence 520 and subsequence 1 on 523, both handled by the
        // same entry.
        p.sequence(static_cast<int16_t>(520 + sub * 3));
        p.set<uint16_t>(off::subsequence, sub);
        p.set<uint32_t>(off::object_state, 4);
        p.set<uint32_t>(vo::move_end_7d0, 5);
        // The raw offset 0x7D6 is filled with all ones and read back through vo::move_end_7d6 as
        // 0.
        p.set<uint32_t>(0x7D6, 0xFFFFFFFF);
        p.set<uint8_t>(vo::move_flag_7f4, 9);
        auto r = run(host::dispatch_sites::player_b, host::dispatch_sites::player_b_handled, regs(p.address()));
        ASSERT_TRUE(r.reached) << r.describe();
        EXPECT_EQ(p.get<uint32_t>(off::object_state), 0u);
        EXPECT_EQ(p.get<uint32_t>(vo::move_end_7d0), 0u);
        EXPECT_EQ(p.get<uint32_t>(vo::move_end_7d6), 0u);
        EXPECT_EQ(p.get<uint8_t>(vo::move_flag_7f4), 0);  // quick 1 is 0 for a level of 3
        EXPECT_EQ(p.get<float>(off::speed_x), -7.5f);
        EXPECT_EQ(p.get<float>(off::speed_y), 12.5f);
        EXPECT_EQ(p.get<float>(off::gravity), 0.7f);
        EXPECT_EQ(sim::fake_host().calls_to("game_routine_4636b0").size(), 1u);
        // The base slot5 call happens only in subsequence 0. The 4636b0 call happens in both.
        EXPECT_EQ(sim::fake_host().calls_to("game_object_base_slot5").size(), sub == 0 ? 1u : 0u);
    }
    // Level 1: 0x7F4 := 1 and no quick start; level 2: the quick start without the flag.
    for (auto [level, flag, speed_y] : {std::tuple{1, uint8_t{1}, 0.0f}, {2, uint8_t{0}, 12.5f}}) {
        SCOPED_TRACE(level);
        // Reinstalling keeps the start handlers, since both 1 and 2 are nonzero. Level 1 also
        // writes the 16-bit startup rows again.
        balance_settings.vorna_volatile_doll_reduce_startup = level;
        nextvesk::install_balance_patches();
        HostObject p;
        p.sequence(521);
        p.set<uint16_t>(off::subsequence, 1);
        p.set<uint8_t>(vo::move_flag_7f4, 9);
        // Level 1 leaves flag 1 and speed_y 0, with no quick start. Level 2 clears the flag and
        // sets speed_y to 12.5.
        auto r = run(host::dispatch_sites::player_b, host::dispatch_sites::player_b_handled, regs(p.address()));
        ASSERT_TRUE(r.reached) << r.describe();
        EXPECT_EQ(p.get<uint8_t>(vo::move_flag_7f4), flag);
        EXPECT_EQ(p.get<float>(off::speed_y), speed_y);
    }
}

}  // namespace
