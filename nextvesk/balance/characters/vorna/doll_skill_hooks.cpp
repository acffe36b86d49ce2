// Vorna's doll-skill group: seeker wire, doll arrangement, 1000 spear dolls, doll archers,
// doll placement, returning doll, doll ambush, volatile doll, doll cremation and qev doll. The
// SP dolls' three rows are written by the block's shared steps. The table in the order it is
// written, then the bodies.
#include "nextvesk/balance/characters/vorna/doll_skill_hooks.h"

#include <algorithm>

#include "host/balance_routines.h"
#include "host/character_routines.h"
#include "host/characters/vorna.h"
#include "host/object_fields.h"
#include "host/player_fields.h"
#include "nextvesk/balance/body_support.h"
#include "nextvesk/balance/character_installers.h"
#include "nextvesk/balance/characters/vorna/vorna_shared.h"
#include "nextvesk/balance/dispatch_tables.h"
#include "nextvesk/balance/patch_rows.h"
#include "nextvesk/balance/replayed_code.h"

namespace nextvesk::balance {

namespace x86 = asmjit::x86;
namespace off = host::offsets;
namespace vorna = host::offsets::vorna;
namespace site = host::sites::vorna;
using host::read_field;
using host::write_field;

// Written by vorna_graze_tolerance_body on each run of its stub and then pushed onto the host's
// stack by push_graze_tolerance, so the host's code reads the value computed for this object, not
// a fixed one.
int32_t vorna_graze_tolerance = 0;
// Left by vorna_wire_air_body for load_wire_air_result to put in eax: 1 when the wire input is
// held and the wire skill is at least 1, otherwise whatever game_routine_463530 returned.
uint32_t vorna_wire_air_result = 0;
// Set only on the air body's input path and read later by vorna_wire_reverse_body; the fallback
// path leaves it alone, so it keeps its last value until input is taken again.
uint8_t vorna_wire_reverse_flag = 0;
// Starts at the ground site, so a resume before any run of the switch body goes where a non-111
// eax would send it.
ResumeCell vorna_wire_continuation = site::wire_switch_ground;
// Filled by the step row from the faster-speed-level option; the release body adds 20 frames to
// the delay when the arrangement skill is below this level.
int32_t vorna_arrangement_faster_level_cell = 0;
// Reset to 0 on each run of the release body, so every early return there means the doll is kept.
DecisionCell vorna_arrangement_release = 0;
// Each entry is the cell of two op rows, so one value feeds both sites that share its index, e.g.
// entry 1 (10.0) serves the second and fifth B rows.
float vorna_arrangement_b_offsets[3] = {20.0f, 10.0f, 30.0f};
float vorna_arrangement_c_offsets[3] = {10.0f, 20.0f, 30.0f};
// 1 when the object's sequence id is 200 or 546, else 0; compare_spear_flag tests it against 1 for
// the host's jump.
uint32_t vorna_spear_flag = 0;
// Shared by the route body and the input body, and resumed through by three rows; each body writes
// it before its stub resumes, so a value left by one is never used by the other.
ResumeCell vorna_placement_continuation = site::placement_input_default;
// 500 unless the input body takes its input-1 path, which sets 502; push_placement_sequence pushes
// whatever is here.
uint32_t vorna_placement_sequence = 500;
// The starting values match the 500 handler's; the 502 handler lowers both to 70% (20 to 14, 30 to
// 21).
float vorna_placement_value_a = 20.0f;
float vorna_placement_value_b = 30.0f;
// Both limits are rewritten on each run of their bodies and read by compare_hp_with through the
// address it captured.
int16_t vorna_ambush_hp_limit = 0;
int16_t vorna_qev_hp_limit = 0;
// Reset to the no-contact site on each run of the contact body; only its two explode paths change
// it.
ResumeCell vorna_volatile_continuation = site::volatile_no_contact;
// Filled by the two step rows from quick_1 and quick_2 and read by vorna_volatile_start_handler.
uint8_t vorna_volatile_quick_1 = 0;
uint8_t vorna_volatile_quick_2 = 0;
// 5, 6 or 7 from vorna_volatile_level_body, loaded into ebx after the body.
uint32_t vorna_volatile_level_value = 5;

namespace {

// --- what the stubs run after their bodies ---------------------------------------------------------
void push_graze_tolerance(x86::Assembler& a) {
    // The cell is read when the stub runs, after the body has written it, and the push puts the
    // tolerance where the host's code expects its argument.
    a.mov(x86::ecx, x86::dword_ptr(address_of_object(&vorna_graze_tolerance)));
    a.push(x86::ecx);
}
void wire_sequence_compare(x86::Assembler& a) {
    // Rebases eax by 101 and compares it with 7, so 108 becomes 7 and compares equal;
    // vorna_wire_switch_body has already read the unrebased eax, e.g. 111, before this runs.
    a.sub(x86::eax, 101);
    a.cmp(x86::eax, 7);
}
// Used on both exits of the release stub, so either resume site sees edi holding the sign-extended
// subsequence.
void load_subsequence_edi(x86::Assembler& a) { a.movsx(x86::edi, x86::word_ptr(x86::esi, off::subsequence)); }
void compare_spear_flag(x86::Assembler& a) { a.cmp(x86::dword_ptr(address_of_object(&vorna_spear_flag)), 1); }
// cmp word [esi+hp], limit: the limit goes through a borrowed register, given back by a mov so
// the compare's flags reach the host's conditional jump.
hook::Emitter compare_hp_with(const int16_t& limit) {
    // Captures the limit's address, not its value: the emitter is built once, yet each run
    // compares against what the body has just written.
    return [p = address_of_object(&limit)](x86::Assembler& a) {
        replay::borrow(x86::eax)(a);
        a.mov(x86::ax, x86::word_ptr(p));
        a.cmp(x86::word_ptr(x86::esi, off::hp), x86::ax);
        replay::give_back(x86::eax)(a);
    };
}
// eax := object_state; zero flag set when it is 1, 2 or 7.
void test_sticking_state(x86::Assembler& a) {
    asmjit::Label done = a.newLabel();
    a.mov(x86::eax, x86::dword_ptr(x86::esi, off::object_state));
    // 7 and 1 jump to done with the zero flag from their own equal compare; any other state falls
    // to the compare with 2, so state 3 leaves the zero flag clear.
    a.cmp(x86::eax, 7);
    a.je(done);
    a.cmp(x86::eax, 1);
    a.je(done);
    a.cmp(x86::eax, 2);
    a.bind(done);
}

// The sticking test replaces the host's code whole: nothing is replayed after it.
void nothing(x86::Assembler&) {}

// Post-body emitters built once: eax gets the wire air result or the owner, ebx gets the volatile
// level, and the placement sequence is pushed.
const hook::Emitter load_wire_air_result = replay::load_cell(x86::eax, vorna_wire_air_result);
const hook::Emitter load_owner = replay::load_owner(x86::eax);
const hook::Emitter push_placement_sequence = replay::push_cell(vorna_placement_sequence);
const hook::Emitter load_volatile_level = replay::load_cell(x86::ebx, vorna_volatile_level_value);

// With reduce_startup 1, quick_1 is 1 and quick_2 is 0; with 3 they are 0 and 1. The steps run
// only when the option is nonzero.
uint32_t quick_1(const S& s) { return s.vorna_volatile_doll_reduce_startup <= 1 ? 1 : 0; }
uint32_t quick_2(const S& s) { return s.vorna_volatile_doll_reduce_startup >= 2 ? 1 : 0; }

const Gate wire_air = on(&S::vorna_seeker_wire_set_air_usable);
// Open if either version is enabled; vorna_spear_cancel_call still checks each version's own
// setting against its sequence.
const Gate spear_cancel = any_of(on(&S::vorna_1000_spear_dolls_cancelable_on_hit_b), on(&S::vorna_1000_spear_dolls_cancelable_on_hit_c));
const Gate placement_multiple = on(&S::vorna_doll_placement_multiple_instances);
const Gate placement_236a = on(&S::vorna_doll_placement_enable_236a);
const Gate volatile_startup = nonzero(&S::vorna_volatile_doll_reduce_startup);
const Gate qev_persist = nonzero(&S::vorna_qev_persist_on_hit);

// Shorthands for the twelve offset rows only, undefined right after the table.
#define ARRANGEMENT_B on(&S::vorna_doll_arrangement_b_sequential)
#define ARRANGEMENT_C on(&S::vorna_doll_arrangement_c_sequential)

// Every row is written in order by write_rows and only when its gate holds. Rows at site 0 patch
// no code: step rows fill cells, and entry rows add a handler to a table under a sequence number.
// Jump-out rows resume either at a fixed site, through a continuation cell their body writes, or
// by branch_on or one_of. The three volatile rows keyed on b_invincible use on and unset, so the
// body stub and the sticky-level byte are never written together. Both persist-on-creation rows
// also need persist-on-hit.
const Row kVornaDollSkillRows[] = {
    // site    kind            gate                                                        value or stub                                                         continues at
    {0x52D968, Kind::jump_out, always,                                                     body_stub(vorna_graze_tolerance_body, push_graze_tolerance),           at(site::graze_continue)},
    {0x524A65, Kind::jump_out, wire_air,                                                   body_stub(vorna_wire_air_body, load_wire_air_result),                  at(site::wire_air_continue)},
    {0x525CC8, Kind::jump_out, wire_air,                                                   body_stub(vorna_wire_switch_body, wire_sequence_compare),              via(&vorna_wire_continuation)},
    {0x519B73, Kind::nop,      wire_air,                                                   nops(7)},
    {0x52D9D9, Kind::nop,      on(&S::vorna_seeker_wire_enable_graze_tolerance),           nops(9)},
    {0x52DA40, Kind::jump_out, any_of(on(&S::vorna_seeker_wire_reverse_b_version), on(&S::vorna_seeker_wire_reverse_c_version)),
                                                                                           body_stub(vorna_wire_reverse_body, load_owner),                        at(site::wire_reverse_continue)},
    {0x52C518, Kind::nop,      nonzero(&S::vorna_doll_arrangement_persist_on_hit),         nops(8)},
    {0x52C520, Kind::bytes,    nonzero(&S::vorna_doll_arrangement_persist_on_hit),         bytes({0x33, 0xC0})},
    {0,        Kind::step,     always,                                                     store_into(vorna_arrangement_faster_level_cell, option(&S::vorna_doll_arrangement_faster_speed_level))},
    {0x52C5F2, Kind::jump_out, always,                                                     branch_stub(vorna_arrangement_release_body, load_subsequence_edi, load_subsequence_edi),
                                                                                                                    branch_on(&vorna_arrangement_release, site::arrangement_released, site::arrangement_kept)},
    {0x518077, Kind::op,       ARRANGEMENT_B,                                              cell(vorna_arrangement_b_offsets[0])},
    {0x5180E2, Kind::op,       ARRANGEMENT_B,                                              cell(vorna_arrangement_b_offsets[1])},
    {0x51814F, Kind::op,       ARRANGEMENT_B,                                              cell(vorna_arrangement_b_offsets[2])},
    {0x5185BF, Kind::op,       ARRANGEMENT_B,                                              cell(vorna_arrangement_b_offsets[0])},
    {0x51862A, Kind::op,       ARRANGEMENT_B,                                              cell(vorna_arrangement_b_offsets[1])},
    {0x518697, Kind::op,       ARRANGEMENT_B,                                              cell(vorna_arrangement_b_offsets[2])},
    {0x518350, Kind::op,       ARRANGEMENT_C,                                              cell(vorna_arrangement_c_offsets[0])},
    {0x5183BD, Kind::op,       ARRANGEMENT_C,                                              cell(vorna_arrangement_c_offsets[1])},
    {0x51842A, Kind::op,       ARRANGEMENT_C,                                              cell(vorna_arrangement_c_offsets[2])},
    {0x51892C, Kind::op,       ARRANGEMENT_C,                                              cell(vorna_arrangement_c_offsets[0])},
    {0x518999, Kind::op,       ARRANGEMENT_C,                                              cell(vorna_arrangement_c_offsets[1])},
    {0x518A06, Kind::op,       ARRANGEMENT_C,                                              cell(vorna_arrangement_c_offsets[2])},
    {0x517FE1, Kind::u8,       always,                                                     option(&S::vorna_doll_arrangement_recovery_delay)},
    {0x518255, Kind::u8,       always,                                                     option(&S::vorna_doll_arrangement_recovery_delay)},
    {0x5184D8, Kind::u8,       always,                                                     option(&S::vorna_doll_arrangement_recovery_delay)},
    {0x5187E4, Kind::u8,       always,                                                     option(&S::vorna_doll_arrangement_recovery_delay)},
    {0x518BFD, Kind::u32,      always,                                                     option(&S::vorna_1000_spear_dolls_b_delay_frames)},
    {0x518DC2, Kind::u32,      always,                                                     option(&S::vorna_1000_spear_dolls_c_delay_frames)},
    {0x518B2D, Kind::u32,      nonzero(&S::vorna_doll_arrangement_patch_level_value),      option(&S::vorna_doll_arrangement_patch_level_value)},
    {0x518CF4, Kind::u32,      nonzero(&S::vorna_doll_arrangement_patch_level_value),      option(&S::vorna_doll_arrangement_patch_level_value)},
    {0x518EC9, Kind::u32,      nonzero(&S::vorna_doll_arrangement_patch_level_value),      option(&S::vorna_doll_arrangement_patch_level_value)},
    {0x519116, Kind::u32,      nonzero(&S::vorna_doll_arrangement_patch_level_value),      option(&S::vorna_doll_arrangement_patch_level_value)},
    {0x526861, Kind::call,     spear_cancel,                                               function(vorna_spear_cancel_call)},
    {0x5268A8, Kind::call,     spear_cancel,                                               function(vorna_spear_cancel_call)},
    {0x5265AD, Kind::call,     spear_cancel,                                               function(vorna_spear_cancel_call)},
    {0x526633, Kind::call,     spear_cancel,                                               function(vorna_spear_cancel_call)},
    {0x52651D, Kind::call,     spear_cancel,                                               function(vorna_spear_cancel_call)},
    {0x526907, Kind::call,     spear_cancel,                                               function(vorna_spear_cancel_call)},
    {0x5264E3, Kind::jump_out, spear_cancel,                                               body_stub(vorna_spear_sequence_flag_body, compare_spear_flag),         at(site::spear_flag_continue)},
    {0x525DBC, Kind::u32,      on(&S::vorna_1000_spear_dolls_skillcard_air_c_version),     constant(548)},
    {0x52D19F, Kind::u8,       nonzero(&S::vorna_doll_archers_persist_on_hit),             option(&S::vorna_doll_archers_persist_on_hit)},
    {0x529DF2, Kind::jump_out, placement_multiple,                                         body_stub(vorna_placement_route_body),                                 via(&vorna_placement_continuation)},
    {0x52A03E, Kind::jump_out, placement_multiple,                                         body_stub(vorna_placement_route_body),                                 via(&vorna_placement_continuation)},
    {0,        Kind::entry,    placement_multiple,                                         entry(object_handlers_b, 810, vorna_remember_owner_sequence)},
    {0x51582A, Kind::op,       placement_236a,                                             cell(vorna_placement_value_a)},
    {0x515840, Kind::op,       placement_236a,                                             cell(vorna_placement_value_b)},
    {0x5254DA, Kind::jump_out, placement_236a,                                             assembly(push_placement_sequence),                                     at(site::placement_push_continue)},
    {0x5253A9, Kind::jump_out, placement_236a,                                             body_stub(vorna_placement_input_body),                                 via(&vorna_placement_continuation)},
    {0,        Kind::entry,    placement_236a,                                             entry(player_handlers_a, 500, vorna_placement_500_handler)},
    {0,        Kind::entry,    placement_236a,                                             entry(player_handlers_a, 502, vorna_placement_502_handler)},
    {0,        Kind::entry,    placement_236a,                                             entry(player_handlers_b, 502, vorna_placement_502_end)},
    {0x52A445, Kind::u8,       always,                                                     option(&S::vorna_returning_doll_double_hit_level)},
    {0x515C20, Kind::u8,       on(&S::vorna_returning_doll_reduce_startup_air),            constant(0)},
    {0x515C2E, Kind::u8,       on(&S::vorna_returning_doll_reduce_startup_air),            constant(4)},
    {0x52A2FC, Kind::nop,      nonzero(&S::vorna_returning_doll_persist_on_hit),           nops(8)},
    {0x52A304, Kind::bytes,    nonzero(&S::vorna_returning_doll_persist_on_hit),           bytes({0x33, 0xC0})},
    {0x52A796, Kind::jump_out, always,                                                     body_stub(vorna_ambush_hp_body, compare_hp_with(vorna_ambush_hp_limit)), at(site::ambush_compare_continue)},
    {0x52AE28, Kind::jump_out, on(&S::vorna_volatile_doll_explode_on_contact),             body_stub(vorna_volatile_contact_body),                                via(&vorna_volatile_continuation)},
    {0x53DB5F, Kind::jump_out, on(&S::vorna_volatile_doll_b_invincible),                   body_stub(vorna_volatile_invincible_body),                             at(site::volatile_invincible_continue)},
    {0x53DB6B, Kind::u8,       unset(&S::vorna_volatile_doll_b_invincible),                option(&S::vorna_volatile_doll_sticky_level)},
    {0x52ADFA, Kind::u8,       nonzero(&S::vorna_volatile_doll_persist_on_hit),            option(&S::vorna_volatile_doll_persist_on_hit)},
    {0x52B1F4, Kind::u8,       nonzero(&S::vorna_volatile_doll_persist_on_hit),            option(&S::vorna_volatile_doll_persist_on_hit)},
    {0x52AF66, Kind::jump_out, on(&S::vorna_volatile_doll_stick_on_block),                 guard_stub(test_sticking_state, x86::CondCode::kZero, nothing), one_of(site::volatile_no_stick, site::volatile_sticks)},
    {0,        Kind::step,     volatile_startup,                                           store_into(vorna_volatile_quick_1, computed(quick_1))},
    {0,        Kind::step,     volatile_startup,                                           store_into(vorna_volatile_quick_2, computed(quick_2))},
    {0x516670, Kind::u16,      equals(&S::vorna_volatile_doll_reduce_startup, 1),          constant(5)},
    {0x516ACC, Kind::u16,      equals(&S::vorna_volatile_doll_reduce_startup, 1),          constant(5)},
    {0x516F05, Kind::u16,      equals(&S::vorna_volatile_doll_reduce_startup, 1),          constant(5)},
    {0x517340, Kind::u16,      equals(&S::vorna_volatile_doll_reduce_startup, 1),          constant(5)},
    {0,        Kind::entry,    volatile_startup,                                           entry(player_handlers_b, 520, vorna_volatile_start_handler)},
    {0,        Kind::entry,    volatile_startup,                                           entry(player_handlers_b, 521, vorna_volatile_start_handler)},
    {0,        Kind::entry,    volatile_startup,                                           entry(player_handlers_b, 522, vorna_volatile_start_handler)},
    {0,        Kind::entry,    volatile_startup,                                           entry(player_handlers_b, 523, vorna_volatile_start_handler)},
    {0x517971, Kind::jump_out, always,                                                     body_stub(vorna_volatile_level_body, load_volatile_level),            at(site::volatile_level_continue)},
    {0x52B374, Kind::u8,       nonzero(&S::vorna_doll_cremation_persist_on_hit),           option(&S::vorna_doll_cremation_persist_on_hit)},
    {0x52BAF3, Kind::jump_out, always,                                                     body_stub(vorna_qev_hp_body, compare_hp_with(vorna_qev_hp_limit)),     at(site::qev_compare_continue)},
    {0x52B7C3, Kind::u32,      on(&S::vorna_qev_multiple_instances),                       constant(318)},
    {0x52B8FE, Kind::u32,      on(&S::vorna_qev_multiple_instances),                       constant(318)},
    {0x52BD1E, Kind::u32,      on(&S::vorna_qev_multiple_instances),                       constant(318)},
    {0x52C11D, Kind::u32,      on(&S::vorna_qev_multiple_instances),                       constant(318)},
    {0x52C20D, Kind::u32,      on(&S::vorna_qev_multiple_instances),                       constant(318)},
    {0x52B950, Kind::u8,       qev_persist,                                                option(&S::vorna_qev_persist_on_hit)},
    {0x52BD4D, Kind::u8,       qev_persist,                                                option(&S::vorna_qev_persist_on_hit)},
    {0x52BF38, Kind::u8,       qev_persist,                                                option(&S::vorna_qev_persist_on_hit)},
    {0x52C23C, Kind::u8,       qev_persist,                                                option(&S::vorna_qev_persist_on_hit)},
    {0x52B815, Kind::u8,       all_of(nonzero(&S::vorna_qev_persist_on_hit), nonzero(&S::vorna_qev_persist_on_creation)),
                                                                                           option(&S::vorna_qev_persist_on_creation)},
    {0x52C14C, Kind::u8,       all_of(nonzero(&S::vorna_qev_persist_on_hit), nonzero(&S::vorna_qev_persist_on_creation)),
                                                                                           option(&S::vorna_qev_persist_on_creation)},
};

#undef ARRANGEMENT_B
#undef ARRANGEMENT_C

// Levels are read as signed bytes, so a level above 127 reads negative and falls below any
// positive threshold it is compared with.
int8_t skill(const void* player, uint32_t offset) { return read_field<int8_t>(player, offset); }

}  // namespace

// All the group's rows, gated by the current balance_settings.
void install_vorna_doll_skill_patches() { write_rows("vorna doll skills", kVornaDollSkillRows, balance_settings); }

int16_t vorna_doll_hp_limit(int32_t base, int32_t gain, int8_t level) {
    // E.g. base 100, gain 20, level 3 gives -160, stored as 0xFF60 and read back as -160; base
    // 40000 with level 0 gives -40000, whose low 16 bits read as 25536.
    int64_t limit = -(int64_t{base} + int64_t{level} * int64_t{gain});
    return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint64_t>(limit) & 0xFFFF));
}

void vorna_graze_tolerance_body(hook::RegFrame* f) noexcept {
    const BalanceSettings& s = balance_settings;
    const void* o = host::owner(object_in(f));
    int32_t level = o ? skill(o, vorna::seeker_wire_skill) : 0;  // no owner: the tolerance without a level
    // E.g. level 2, delta 3 and constant 10 give a tolerance of 16.
    vorna_graze_tolerance = level * s.vorna_seeker_wire_graze_delta + s.vorna_seeker_wire_graze_constant;
}

void vorna_wire_air_body(hook::RegFrame* f) noexcept {
    void* p = object_in(f);
    uint32_t input = read_field<uint32_t>(p, off::input_state);
    // Both the input mask and a wire level of at least 1 are needed; this path skips
    // game_routine_463530 and leaves wire_air_state untouched.
    if ((input & vorna::wire_input_mask) != 0 && skill(p, vorna::seeker_wire_skill) >= 1) {
        // One bit of the same input word decides whether the reverse body will flip the doll
        // order.
        vorna_wire_reverse_flag = static_cast<uint8_t>((input >> vorna::wire_reverse_bit) & 1);
        vorna_wire_air_result = 1;
        return;
    }
    vorna_wire_air_result = host::game_routine_463530(p);
    // Only the host-routine path clears the wire's air state.
    write_field<uint32_t>(p, vorna::wire_air_state, 0);
}

void vorna_wire_switch_body(hook::RegFrame* f) noexcept {
    // Sequence 111 resumes at the air site; every other value, including the other values the
    // host's range check accepts, resumes at the ground site.
    vorna_wire_continuation = f->eax == 111 ? site::wire_switch_air : site::wire_switch_ground;
}

void vorna_wire_reverse_body(hook::RegFrame* f) noexcept {
    void* wire = object_in(f);
    void* o = host::owner(wire);
    if (o && vorna_wire_reverse_flag != 0) {
        // The count is the host's and unchecked; both arrays hold four entries.
        int n = std::clamp<int>(read_field<int16_t>(o, vorna::dolls_out), 0, vorna::doll_order_capacity);
        // Both arrays are reversed over the same count, so their entries stay paired. E.g. with 3
        // dolls out, [a,b,c,d] becomes [c,b,a,d] and the fourth slot is kept.
        for (uint32_t array : {vorna::doll_order_a, vorna::doll_order_b}) {
            auto* entries = reinterpret_cast<uint32_t*>(static_cast<char*>(o) + array);
            std::reverse(entries, entries + n);
        }
    }
    // Runs whether or not the order was reversed; the tick is read as signed, so only ticks from
    // 600 up clear the wire state.
    if (static_cast<int32_t>(host::sequence_tick(wire)) >= 600) write_field<uint32_t>(wire, vorna::wire_state, 0);
}

void vorna_arrangement_release_body(hook::RegFrame* f) noexcept {
    void* doll = object_in(f);
    vorna_arrangement_release = 0;
    const void* o = host::owner(doll);
    const auto* parameters = read_field<const float*>(doll, vorna::parameters);
    // A missing owner, missing parameters or any subsequence other than 1 leaves the doll kept.
    if (!o || !parameters || host::subsequence(doll) != 1) return;
    int64_t t = saturating_truncate(parameters[3]);  // wide: a saturated delay plus 20 must not wrap
    // E.g. a delay of 40 at arrangement level 1 with a faster level of 2 becomes 60; at level 2 or
    // more it stays 40.
    if (skill(o, vorna::doll_arrangement_skill) < vorna_arrangement_faster_level_cell) t += 20;
    // The tick is cut to a signed 16-bit value, so a tick of 32768 or more reads negative and
    // cannot release.
    if (t <= static_cast<int16_t>(host::sequence_tick(doll) & 0xFFFF)) vorna_arrangement_release = 1;
}

int16_t HOST_THISCALL vorna_spear_cancel_call(void* player, int sequence) noexcept {
    const BalanceSettings& s = balance_settings;
    const void* record = read_field<const void*>(player, off::cancel_record);
    // Without a cancel record the level is 0, which never matches the 50 checked below.
    uint16_t level = record ? read_field<uint16_t>(record, off::cancel_level) : 0;
    bool held = host::object_state(player) == 1;
    int16_t id = host::sequence_id(player);
    uint16_t sub = host::subsequence(player);
    bool cancel = false;
    // Version B: sequence 302 while held, on id 545. Subsequence 3 always cancels; subsequence 2
    // cancels once the tick reaches the B delay, e.g. delay 12 cancels at tick 12 but not at 11.
    if (s.vorna_1000_spear_dolls_cancelable_on_hit_b && sequence == 302 && held && id == 545)
        cancel = sub == 3 ||
                 (sub == 2 && host::sequence_tick(player) >= static_cast<uint32_t>(s.vorna_1000_spear_dolls_b_delay_frames));
    // Version C is tried only when B has not already cancelled: sequence 305, held, id 546,
    // subsequence 2.
    if (!cancel && s.vorna_1000_spear_dolls_cancelable_on_hit_c && sequence == 305 && held && id == 546)
        cancel = sub == 2;
    if (cancel) {
        void* opponent = host::opponent(player);
        // The opponent's combo hold timer is set to 60 unless the system combo limit is disabled
        // or there is no opponent.
        if (!s.system_combo_limit_disable && opponent) write_field<uint16_t>(opponent, vorna::combo_hold_timer, 60);
        float proration = read_field<float>(player, off::proration_multiplier);
        // The multiplier compounds, so each cancel scales the proration again: 0.9 twice leaves
        // 0.81 of the starting value.
        write_field<float>(player, off::proration_multiplier, proration * s.vorna_1000_spear_dolls_proration_multiplier);
        // 999 returns without calling the host's query at all.
        return 999;
    }
    int16_t r = host::game_routine_489610(player, sequence);
    // With reverse-C cancels on and a cancel level of 50, a host result of 20 is raised to 50; all
    // other results pass through unchanged.
    if (s.vorna_general_reverse_c_cancels && level == 50) return r == 20 ? 50 : r;
    return r;
}

void vorna_spear_sequence_flag_body(hook::RegFrame* f) noexcept {
    int16_t id = host::sequence_id(object_in(f));
    vorna_spear_flag = (id == 200 || id == 546) ? 1 : 0;
}

void vorna_placement_route_body(hook::RegFrame* f) noexcept {
    const void* doll = object_in(f);
    // Subsequence 1 and every other subsequence get separate sites; without an owner that choice
    // stands.
    vorna_placement_continuation = host::subsequence(doll) == 1 ? site::placement_doll_sub1 : site::placement_doll_other;
    const void* o = host::owner(doll);
    if (!o) return;
    // Only the low 16 bits of the stored sequence are compared, matching the 16-bit view of the
    // owner's current id.
    auto remembered = static_cast<uint16_t>(read_field<uint32_t>(doll, vorna::owner_sequence_at_creation));
    // When the owner is still in the sequence it had at the doll's creation and is on frame 0, the
    // shared-doll site wins over both subsequence sites.
    if (static_cast<uint16_t>(host::sequence_id(o)) == remembered && host::frame_index(o) == 0)
        vorna_placement_continuation = site::placement_shared_doll;
}

void vorna_placement_input_body(hook::RegFrame* f) noexcept {
    const void* p = object_in(f);
    // Both cells are reset on each run, so an input other than 1 or 2 resumes at the default site
    // with sequence 500.
    vorna_placement_continuation = site::placement_input_default;
    vorna_placement_sequence = 500;
    uint32_t input = read_field<uint32_t>(p, off::input_state);
    // Input 2 is accepted with sequence 500; input 1 is accepted with 502 only while both the
    // ambush and placement skill bytes are 0, and is otherwise left at the default.
    if (input == 2) vorna_placement_continuation = site::placement_input_accepted;
    if (input == 1 && read_field<uint8_t>(p, vorna::doll_ambush_skill) == 0 &&
        read_field<uint8_t>(p, vorna::doll_placement_skill) == 0) {
        vorna_placement_sequence = 502;
        vorna_placement_continuation = site::placement_input_accepted;
    }
}

void HOST_CDECL vorna_placement_500_handler(void*, uint32_t) {
    // Both placement handlers resume at the same site and differ only in the two values that the
    // 236A op rows read.
    player_handlers_a_resume = site::placement_resume;
    vorna_placement_value_a = 20.0f;
    vorna_placement_value_b = 30.0f;
}

void HOST_CDECL vorna_placement_502_handler(void*, uint32_t) {
    player_handlers_a_resume = site::placement_resume;
    vorna_placement_value_a = 14.0f;
    vorna_placement_value_b = 21.0f;
}

void HOST_CDECL vorna_placement_502_end(void* p, uint32_t) {
    // The object state is set before game_routine_4636b0 runs, and the two move-end fields are
    // cleared after it.
    host::set_object_state(p, 1);
    host::game_routine_4636b0(p);
    write_field<uint32_t>(p, vorna::move_end_7d0, 0);
    write_field<uint32_t>(p, vorna::move_end_7d6, 0);
}

void vorna_ambush_hp_body(hook::RegFrame* f) noexcept {
    const BalanceSettings& s = balance_settings;
    const void* o = host::owner(object_in(f));
    int8_t level = o ? skill(o, vorna::doll_ambush_skill) : 0;
    // A missing owner counts as level 0, so the limit is -base.
    vorna_ambush_hp_limit = vorna_doll_hp_limit(s.vorna_doll_ambush_doll_hp_base, s.vorna_doll_ambush_doll_hp_gain, level);
}

void vorna_qev_hp_body(hook::RegFrame* f) noexcept {
    const BalanceSettings& s = balance_settings;
    const void* o = host::owner(object_in(f));
    int8_t level = o ? skill(o, vorna::qev_skill) : 0;
    vorna_qev_hp_limit = vorna_doll_hp_limit(s.vorna_qev_doll_hp_base, s.vorna_qev_doll_hp_gain, level);
}

namespace {

// Four int32 edges read as one block; their order must match the host's box layout.
struct HitBox {
    int32_t x0, y0, x1, y1;
};

// The object's boxes as the host counts them: none for a count of 0 or less, and never more than
// fit before the object's next fields.
int hit_box_count(const void* object) {
    return std::clamp<int>(read_field<int8_t>(object, vorna::hit_box_count), 0, vorna::hit_box_capacity);
}
HitBox hit_box(const void* object, int i) {
    // Box i sits i × hit_box_size bytes past the first box; callers keep i below hit_box_count.
    return read_field<HitBox>(object, vorna::hit_boxes + static_cast<uint32_t>(i) * vorna::hit_box_size);
}
// Edges are inclusive, so boxes that only share an edge touch: a.x1 = 10 and b.x0 = 10 overlap.
bool overlap(const HitBox& a, const HitBox& b) { return a.x1 >= b.x0 && b.x1 >= a.x0 && a.y1 >= b.y0 && b.y1 >= a.y0; }
bool boxes_touch(const void* a, const void* b) {
    // Stops at the first overlapping pair; an object with no boxes touches nothing.
    for (int i = 0; i < hit_box_count(a); ++i)
        for (int j = 0; j < hit_box_count(b); ++j)
            if (overlap(hit_box(a, i), hit_box(b, j))) return true;
    return false;
}

}  // namespace

void vorna_volatile_contact_body(hook::RegFrame* f) noexcept {
    void* doll = object_in(f);
    vorna_volatile_continuation = site::volatile_no_contact;
    uint32_t state = host::object_state(doll);
    // A doll with object_flag_194 set (set by the invincible body), or in any state other than 0
    // or 2, stays at the no-contact site.
    if (read_field<uint8_t>(doll, vorna::object_flag_194) != 0 || (state != 0 && state != 2)) return;
    const void* target = host::opponent(doll);
    // Touching the opponent explodes at once, without the ground test.
    if (target && boxes_touch(doll, target)) {
        vorna_volatile_continuation = site::volatile_explodes;
        return;
    }
    double ground = host::game_routine_4397f0(doll);
    // E.g. ground 0, y 5 and speed_y -6 give 0 ≥ -1, so it explodes; with speed_y -4 the test is 0
    // ≥ 1 and it does not.
    if (ground >= static_cast<double>(host::position_y(doll)) + static_cast<double>(host::speed_y(doll)))
        vorna_volatile_continuation = site::volatile_explodes;
}

void vorna_volatile_invincible_body(hook::RegFrame* f) noexcept {
    void* doll = object_in(f);  // the host's method on the doll, which the host holds in esi
    const void* o = host::owner(doll);
    // Does nothing without an owner or while the owner is in sequence 520.
    if (!o || host::sequence_id(o) == 520) return;
    auto level = static_cast<uint32_t>(static_cast<int32_t>(skill(o, vorna::volatile_doll_skill)));
    // At or above the sticky level, the doll gets object_flag_194, which makes
    // vorna_volatile_contact_body skip it.
    if (level >= static_cast<uint32_t>(balance_settings.vorna_volatile_doll_sticky_level))
        write_field<uint8_t>(doll, vorna::object_flag_194, 1);
}

void vorna_volatile_level_body(hook::RegFrame* f) noexcept {
    uint8_t level = read_field<uint8_t>(object_in(f), vorna::volatile_level_skill);
    // Levels 0 to 2 give 5, level 3 gives 6, and 4 or more give 7.
    vorna_volatile_level_value = level <= 2 ? 5 : level == 3 ? 6 : 7;
}

void HOST_CDECL vorna_volatile_start_handler(void* p, uint32_t) {
    // Shared by sequences 520 to 523: each start resets state, clears both move-end fields and
    // sets the move flag from quick_1.
    host::set_object_state(p, 0);
    host::game_routine_4636b0(p);
    write_field<uint32_t>(p, vorna::move_end_7d0, 0);
    write_field<uint32_t>(p, vorna::move_end_7d6, 0);
    write_field<uint8_t>(p, vorna::move_flag_7f4, vorna_volatile_quick_1);
    // Without quick_2 the handler stops here, leaving speed and gravity to the host.
    if (!vorna_volatile_quick_2) return;
    // Only subsequence 0 calls the base slot before the fixed launch: speed x -7.5, speed y 12.5,
    // gravity 0.7.
    if (host::subsequence(p) == 0) host::game_object_base_slot5(p);
    host::set_speed_x(p, -7.5f);
    host::set_speed_y(p, 12.5f);
    host::set_gravity(p, 0.7f);
}

}  // namespace nextvesk::balance
