// Nadro's hook set: the table in the order it is written, then the bodies.
// nadro_c_series_enable_6c_j6c belongs to the pattern generators, not to these rows.
#include "nextvesk/balance/characters/nadro_hooks.h"

#include "host/balance_routines.h"
#include "host/character_routines.h"
#include "host/characters/nadro.h"
#include "host/object_fields.h"
#include "nextvesk/balance/character_installers.h"
#include "nextvesk/balance/body_support.h"
#include "nextvesk/balance/patch_rows.h"
#include "nextvesk/balance/replayed_code.h"

namespace nextvesk::balance {

namespace x86 = asmjit::x86;
namespace off = host::offsets;
namespace site = host::sites::nadro;
using host::read_field;
using host::write_field;

// Stays 0 until the step row runs make_drop_fix_speed. The drop_fix stub reads these bits by
// address.
float nadro_drop_fix_speed = 0;
// The address the land-cancel stub resumes at. nadro_land_cancel_body sets it on each run.
ResumeCell nadro_land_cancel_continuation = site::land_cancel_continue;
// Zero until the first remap group's step row runs remap_made. Both remap gates read it, so only
// one group's slot rows are written.
OnceFlag nadro_remap_installed = 0;
// Receives the host entry from the pass-through slot when the first remap group swaps it.
SavedPointer nadro_saved_slot_a = 0;
// Receives the host per-tick update from the frame-update slot. nadro_remap_body is installed in
// front of it.
SavedPointer nadro_saved_slot_b = 0;

namespace {

// Runs as the step row just above the jump_out row whose stub reads this cell, so the cell holds
// 10.0 before the stub can run.
void make_drop_fix_speed() { nadro_drop_fix_speed = 10.0f; }

// The remap-installed cell is tested again before each key's swap, so a second key finds the
// first key's swap made and leaves the saved host entries alone.
bool remap_421_swaps(const S& s) { return s.nadro_remap_special_input_421_to_214 && !nadro_remap_installed; }
bool remap_214_swaps(const S& s) { return s.nadro_remap_special_input_214_to_22 && !nadro_remap_installed; }
// The third row of each remap group, run after both slot rows. Once it runs, the other group's
// gate evaluates false. nadro_remap_body checks both key settings on every tick, so one installed
// swap serves both remaps.
void remap_made() { nadro_remap_installed = 1; }

// Copies the speed as raw dword bits through a borrowed eax, so no x87 stack is used. It then
// pushes 28 before the stub continues at 0x494C9D.
void drop_fix(x86::Assembler& a) {
    replay::borrow(x86::eax)(a);
    a.mov(x86::eax, x86::dword_ptr(address_of_object(&nadro_drop_fix_speed)));
    a.mov(x86::dword_ptr(x86::esi, off::speed_x), x86::eax);
    replay::give_back(x86::eax)(a);
    a.push(28);
}
// ecx := esi either way; in sequence 303 on to the chain (first path), otherwise push 303 for the
// host's call (second path).
void chain(x86::Assembler& a, const hook::Paths& paths) {
    // If the sequence is 303, the compare falls through to the first, empty path, which one_of
    // ends at site::chain_taken. Otherwise jne takes the second path, push_303, which goes on to
    // 0x4B04B2.
    a.mov(x86::ecx, x86::esi);
    a.cmp(x86::word_ptr(x86::esi, off::sequence_id), 303);
    a.jne(paths.checked(1));
}
// The emitter for the second path, pushing 303 for the host's call.
void push_303(x86::Assembler& a) { a.push(asmjit::imm(303)); }
// Copies position_x from the object in eax to the object in esi through the x87 stack.
// replay_first runs it before nadro_rain_dance_body.
void copy_owner_x(x86::Assembler& a) {
    a.fld(x86::dword_ptr(x86::eax, off::position_x));
    a.fstp(x86::dword_ptr(x86::esi, off::position_x));
}

// These named gates are shared by every row of their group, so each group is written or skipped as
// a whole.
constexpr Gate kDisableMultihit = on(&S::nadro_2a_disable_multihit);
constexpr Gate kRainDance = unset(&S::nadro_rain_dance_whiff_cancel);
constexpr Gate kAmulet = on(&S::nadro_c_series_unset_flag);

// The step row comes ahead of the drop_fix stub that reads its cell. Each remap group is laid out
// as slot, slot, then step.
const Row kNadroRows[] = {
    // site                                  kind            gate                                                value or stub                                         continues at
    {0,                                      Kind::step,     on(&S::nadro_dial_a_aaa_drop_fix),                  run(make_drop_fix_speed)},
    {0x4959FD,                               Kind::jump_out, on(&S::nadro_dial_a_aaa_drop_fix),                  assembly(drop_fix),                                   at(0x494C9D)},
    {0x4950DF,                               Kind::u8,       on(&S::nadro_2a_fix_multihit_cancel),               constant(9)},
    {0x4950E2,                               Kind::nop,      kDisableMultihit,                                   through(0x4950EB)},
    {0x495105,                               Kind::u8,       kDisableMultihit,                                   constant(0x1C)},
    {0x49510D,                               Kind::nop,      kDisableMultihit,                                   through(0x495173)},
    {0x4B04AD,                               Kind::jump_out, on(&S::nadro_2a_enable_chain),                      choice_keeping_flags(chain, {{}, push_303}),                   one_of(site::chain_taken, 0x4B04B2)},
    {0x4951F8,                               Kind::jump_out, on(&S::nadro_3a_instant_landcancel_on_hit),         body_stub(nadro_3a_body),                             at(0x495203)},
    {0x4ACF33,                               Kind::op,       always,                                             field(&S::nadro_db_init_speed_x)},
    {0x49749B,                               Kind::op,       always,                                             field(&S::nadro_db_init_speed_y)},
    {0x4974A7,                               Kind::op,       always,                                             field(&S::nadro_db_init_gravity)},
    {0x4B1C1D,                               Kind::u8,       on(&S::nadro_b_series_2b_unlimited_range),          constant(100)},
    {0x497A4C,                               Kind::jump_out, unset(&S::nadro_c_series_jc_land_cancel_delay),     continuation_stub(hook::nothing(), nadro_land_cancel_body), via(&nadro_land_cancel_continuation)},
    {0x4A0669,                               Kind::u8,       always,                                             option(&S::nadro_ascension_kick_b_inv_level)},
    {0x4A15A6,                               Kind::nop,      kRainDance,                                         nops(6)},
    {0x4A1801,                               Kind::nop,      kRainDance,                                         nops(6)},
    {0x4A19E1,                               Kind::nop,      kRainDance,                                         nops(6)},
    {0x4A1BCD,                               Kind::nop,      kRainDance,                                         nops(6)},
    {0x4B56B6,                               Kind::jump_out, kRainDance,                                         replay_first(copy_owner_x, nadro_rain_dance_body),   at(0x4B56C2)},
    {0x4B32DB,                               Kind::nop,      on(&S::nadro_cautionary_border_infinite_graze_resistance), through(0x4B32EE)},
    {0x4937DB,                               Kind::op,       always,                                             field(&S::nadro_flight_speed)},
    {0x4925C6,                               Kind::op,       always,                                             field(&S::nadro_dash_speed_hold)},
    {host::vtable_slots::nadro_pass_through, Kind::slot,     when(remap_421_swaps),                              pass_through(&nadro_saved_slot_a)},
    {host::vtable_slots::nadro_frame_update, Kind::slot,     when(remap_421_swaps),                              pass_through(&nadro_saved_slot_b, nadro_remap_body)},
    {0,                                      Kind::step,     when(remap_421_swaps),                              run(remap_made)},
    {host::vtable_slots::nadro_pass_through, Kind::slot,     when(remap_214_swaps),                              pass_through(&nadro_saved_slot_a)},
    {host::vtable_slots::nadro_frame_update, Kind::slot,     when(remap_214_swaps),                              pass_through(&nadro_saved_slot_b, nadro_remap_body)},
    {0,                                      Kind::step,     when(remap_214_swaps),                              run(remap_made)},
    // The amulet distances: their gate is a settings field no key sets, so the group is never
    // written; jb follows b, so its first two sites would end with the jb value.
    {0x498400,                               Kind::u8,       kAmulet,                                            option(&S::nadro_velstra_amulet_b_distance)},
    {0x49847C,                               Kind::u8,       kAmulet,                                            option(&S::nadro_velstra_amulet_b_distance)},
    {0x49850D,                               Kind::u8,       kAmulet,                                            option(&S::nadro_velstra_amulet_b_distance)},
    {0x4985A7,                               Kind::u8,       kAmulet,                                            option(&S::nadro_velstra_amulet_b_distance)},
    {0x498908,                               Kind::u8,       kAmulet,                                            option(&S::nadro_velstra_amulet_c_distance)},
    {0x498984,                               Kind::u8,       kAmulet,                                            option(&S::nadro_velstra_amulet_c_distance)},
    {0x498A15,                               Kind::u8,       kAmulet,                                            option(&S::nadro_velstra_amulet_c_distance)},
    {0x498AA9,                               Kind::u8,       kAmulet,                                            option(&S::nadro_velstra_amulet_c_distance)},
    {0x498B4B,                               Kind::u8,       kAmulet,                                            option(&S::nadro_velstra_amulet_c_distance)},
    {0x498BE7,                               Kind::u8,       kAmulet,                                            option(&S::nadro_velstra_amulet_c_distance)},
    {0x498400,                               Kind::u8,       kAmulet,                                            option(&S::nadro_velstra_amulet_jb_distance)},
    {0x49847C,                               Kind::u8,       kAmulet,                                            option(&S::nadro_velstra_amulet_jb_distance)},
    {0x498ED2,                               Kind::u8,       kAmulet,                                            option(&S::nadro_velstra_amulet_jb_distance)},
    {0x498F4E,                               Kind::u8,       kAmulet,                                            option(&S::nadro_velstra_amulet_jb_distance)},
    {0x49940D,                               Kind::u8,       kAmulet,                                            option(&S::nadro_velstra_amulet_jc_distance)},
    {0x499489,                               Kind::u8,       kAmulet,                                            option(&S::nadro_velstra_amulet_jc_distance)},
    {0x49951A,                               Kind::u8,       kAmulet,                                            option(&S::nadro_velstra_amulet_jc_distance)},
    {0x4995B7,                               Kind::u8,       kAmulet,                                            option(&S::nadro_velstra_amulet_jc_distance)},
    {0x499659,                               Kind::u8,       kAmulet,                                            option(&S::nadro_velstra_amulet_jc_distance)},
    {0x4996F7,                               Kind::u8,       kAmulet,                                            option(&S::nadro_velstra_amulet_jc_distance)},
};

// Exact codes only: a code with two bits set is left as it is.
uint32_t remapped(uint32_t code, const uint32_t (&from)[4], const uint32_t (&to)[4]) {
    // An exact match returns the paired entry. With the 421 table, 0x20 becomes 0x2000, while 0x30
    // matches nothing and is returned unchanged.
    for (int i = 0; i < 4; ++i)
        if (code == from[i]) return to[i];
    return code;
}

}  // namespace

// Writes each row of kNadroRows against balance_settings, under the "nadro" label.
void install_nadro_patches() { write_rows("nadro", kNadroRows, balance_settings); }

void nadro_3a_body(hook::RegFrame* f) noexcept {
    void* p = object_in(f);
    // A nonzero hit_state calls base slot 2 with 0. Zero calls slot 3 with 2.
    if (read_field<uint32_t>(p, off::nadro::hit_state) != 0)
        host::game_object_base_slot2(p, 0);
    else
        host::game_object_base_slot3(p, 2);
}

void nadro_land_cancel_body(hook::RegFrame* f) noexcept {
    void* p = object_in(f);
    // The reset comes first, so the stub resumes at land_cancel_continue unless the landing test
    // below passes.
    nadro_land_cancel_continuation = site::land_cancel_continue;
    uint16_t sub = host::subsequence(p), frame = host::frame_index(p);
    // Subsequence 0 from frame 8 on, or subsequence 2 from frame 4 on, gets gravity 0.6 and
    // speed_y lowered by 0.6. For example, a speed_y of 3.0 becomes 2.4.
    if ((sub == 0 && frame >= 8) || (sub == 2 && frame >= 4)) {
        host::set_gravity(p, 0.6f);
        host::set_speed_y(p, host::speed_y(p) - 0.6f);
    }
    // The landing test runs whether or not the gravity change above applied.
    if (host::game_routine_487ea0(p)) nadro_land_cancel_continuation = site::land_cancel_landed;
}

void nadro_rain_dance_body(hook::RegFrame* f) noexcept {
    void* drop = object_in(f);
    void* owner = host::owner(drop);
    // Nothing happens if there is no owner or the owner already has a nonzero hit_state. So the
    // first drop to copy a nonzero state keeps it, and later drops do not overwrite it.
    if (!owner || read_field<uint32_t>(owner, off::nadro::hit_state) != 0) return;
    write_field<uint32_t>(owner, off::nadro::hit_state, read_field<uint32_t>(drop, off::nadro::hit_state));
}

void nadro_remap_body(hook::RegFrame* f) noexcept {
    // The player comes from ecx, not from object_in, because this body sits in front of a vtable
    // call.
    void* p = reinterpret_cast<void*>(static_cast<uintptr_t>(f->ecx));
    const BalanceSettings& s = balance_settings;
    uint8_t id = host::character_id(p);
    // Only character id 0 with the Nadro enable, or id 22 with the Effra enable, passes. Every
    // other player returns with special_input untouched.
    if (!((id == 0 && s.nadro_remap_special_input_enable_for_nadro) ||
          (id == 22 && s.nadro_remap_special_input_enable_for_effra)))
        return;
    uint32_t code = read_field<uint32_t>(p, off::nadro::special_input);
    // The 421 table runs first, and its outputs are not in the 214 table's inputs. With both keys
    // on, 0x20 becomes 0x2000 and stays that way, while 0x20000000 becomes 0x20. A code therefore
    // moves at most once per tick.
    if (s.nadro_remap_special_input_421_to_214) code = remapped(code, {0x10, 0x20, 0x40, 0x80}, {0x1000, 0x2000, 0x4000, 0x8000});
    if (s.nadro_remap_special_input_214_to_22)
        code = remapped(code, {0x10000000, 0x20000000, 0x40000000, 0x80000000}, {0x10, 0x20, 0x40, 0x80});
    // The field is written back on every passing call, even when the code did not change.
    write_field<uint32_t>(p, off::nadro::special_input, code);
}

}  // namespace nextvesk::balance
