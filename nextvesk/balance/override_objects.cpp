/*
 * Builds the override objects and sequence wrappers, and the rows that install them. An override
 * thunk takes the place of a host slot: run_override calls the object's pre_update, and only if
 * that allows it runs the saved host method and then post_update. The sequence wrappers act on the
 * owner of vorna's objects: before swaps the owner's sequence id, and for the 6B wrapper its skill
 * level, for the duration of the host method, and after swaps them back. sequence_allowed answers
 * a host permission check, also letting sequences 500 to 599 pass when field_802 is zero.
 */
#include "nextvesk/balance/override_objects.h"

#include "host/balance_routines.h"
#include "host/balance_sites.h"
#include "host/object_fields.h"
#include "host/player_fields.h"
#include "nextvesk/balance/characters/pelvo_hooks.h"
#include "nextvesk/balance/dispatch_tables.h"

namespace nextvesk::balance {

namespace x86 = asmjit::x86;
using namespace host::override_sites;

namespace {

// --- the defaults every override class inherits -------------------------------------------
HOST_ENTRY bool HOST_THISCALL allow(QEL_Char_Override*, void*) { return true; }
// thiscall makes the callee remove the eight stack arguments, so the declared count must match
// what the host pushes.
HOST_ENTRY bool HOST_THISCALL allow8(QEL_Char_Override*, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t,
                                     uint32_t, uint32_t) {
    return true;
}
HOST_ENTRY void HOST_THISCALL nothing(QEL_Char_Override*, void*) {}
// Default for the eight-argument post hook: answers 0 and removes the same eight arguments.
HOST_ENTRY uint32_t HOST_THISCALL zero8(QEL_Char_Override*, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t,
                                        uint32_t, uint32_t) {
    return 0;
}

// Vorna's C-series land rule: late enough in a landing C-series move, the host's land check
// (0x487EA0) ends it through the base slot 3.
HOST_ENTRY bool HOST_THISCALL vorna_pre_update(QEL_Char_Override*, void* character) {
    // e.g. sequence 416 qualifies from frame 5, while 414, 415 and 417 need frame 6; the tick must
    // be at least 1 in each case.
    int s = host::sequence_id(character);
    int f = host::frame_index(character);
    int t = host::frame_tick(character);
    // && evaluates left to right, so the host land check runs only after the option, sequence
    // range and subsequence tests pass.
    if (s >= 414 && s <= 417 && balance_settings.vorna_c_series_land_cancel_delay && host::subsequence(character) == 0 &&
        host::game_routine_487ea0(character) && t >= 1 && f >= (s == 416 ? 5 : 6))
        host::game_object_base_slot3(character, 2);
    // Always allows, so the host method and post_update still run after the land rule.
    return true;
}

// Slot order: pre_update, pre hooks 1 to 3, post_update, post hooks 1 to 3; vorna and pelvo differ
// from the default only in pre_update.
constexpr QEL_Char_Override_Vtable kDefaultOverride{allow, allow, allow8, allow, nothing, nothing, zero8, nothing};
constexpr QEL_Char_Override_Vtable kVornaOverride{vorna_pre_update, allow, allow8, allow, nothing, nothing, zero8, nothing};
constexpr QEL_Char_Override_Vtable kPelvoOverride{pelvo_charge_spirit, allow, allow8, allow, nothing, nothing, zero8, nothing};

void run_override(QEL_Char_Override& o, void* character) {
    // A false answer skips both the host method and post_update for this call.
    if (!o.vtable->pre_update(&o, character)) return;
    // saved_methods[0] holds the slot's previous pointer, written by the slot row before the thunk
    // was stored.
    host::routine<host::SlotVoidFn>(o.saved_methods[0])(character);
    o.vtable->post_update(&o, character);
}

// --- sequence wrappers ----------------------------------------------------------------------
void* owner_of(void* object) { return host::owner(object); }

HOST_ENTRY void HOST_THISCALL csp_reset(ISeqWrapper* self) { static_cast<SP_Wrapper_CSP*>(self)->active = 0; }
HOST_ENTRY void HOST_THISCALL csp_before(ISeqWrapper* self, void* object) {
    auto* w = static_cast<SP_Wrapper_CSP*>(self);
    // The wrappers change the owner, not the object the host method runs on.
    void* p = owner_of(object);
    int16_t s = host::sequence_id(p);
    // 565 runs as 566 and 567 as 569 during the host method; active records that after must swap
    // back.
    if (s == 565) {
        host::set_sequence_id(p, 566);
        w->active = 1;
    } else if (s == 567) {
        host::set_sequence_id(p, 569);
        w->active = 1;
    }
}
HOST_ENTRY void HOST_THISCALL csp_after(ISeqWrapper* self, void* object) {
    auto* w = static_cast<SP_Wrapper_CSP*>(self);
    // Restores only what before changed; if the host method moved the owner off 566 or 569, the id
    // stays and the next reset clears active.
    if (!w->active) return;
    void* p = owner_of(object);
    int16_t s = host::sequence_id(p);
    if (s == 566) {
        host::set_sequence_id(p, 565);
        w->active = 0;
    } else if (s == 569) {
        host::set_sequence_id(p, 567);
        w->active = 0;
    }
}

HOST_ENTRY void HOST_THISCALL sp6b_reset(ISeqWrapper* self) {
    auto* w = static_cast<SP_Wrapper_6B*>(self);
    w->active = 0;
    w->saved_level = 0;
}
HOST_ENTRY void HOST_THISCALL sp6b_before(ISeqWrapper* self, void* object) {
    auto* w = static_cast<SP_Wrapper_6B*>(self);
    void* p = owner_of(object);
    // Read before the sequence test, but after writes it back only when before set active.
    w->saved_level = host::read_field<int8_t>(p, host::offsets::skill_level_6ab);
    int16_t s = host::sequence_id(p);
    if (s == 451)
        host::set_sequence_id(p, 565);
    else if (s == 455)
        host::set_sequence_id(p, 567);
    else
        return;
    // The level is forced to 3 only for 451 and 455, for the duration of the host method.
    host::write_field<uint8_t>(p, host::offsets::skill_level_6ab, 3);
    w->active = 1;
}
HOST_ENTRY void HOST_THISCALL sp6b_after(ISeqWrapper* self, void* object) {
    auto* w = static_cast<SP_Wrapper_6B*>(self);
    if (!w->active) return;
    void* p = owner_of(object);
    int16_t s = host::sequence_id(p);
    if (s == 565) {
        host::set_sequence_id(p, 451);
        w->active = 0;
    } else if (s == 567) {
        host::set_sequence_id(p, 455);
        w->active = 0;
    }
    // Written back whenever before acted, even if the owner's id no longer matches 565 or 567.
    host::write_field<uint8_t>(p, host::offsets::skill_level_6ab, static_cast<uint8_t>(w->saved_level));
}

// Method order matches ISeqWrapper_Vtable: reset, before, after.
constexpr ISeqWrapper_Vtable kCspWrapper{csp_reset, csp_before, csp_after};
constexpr ISeqWrapper_Vtable k6bWrapper{sp6b_reset, sp6b_before, sp6b_after};

// Fire support: the C-series doll sequences 565, 566, 567 and 569 go on to the fire-support code
// (first path), any other is refused (second path). It stands for the host's compare of cx and its
// jump, whose flags go on: not equal where it is refused, as the doll's sequence switch hands them
// to the same host code.
void fire_support_check(x86::Assembler& a, const hook::Paths& paths) {
    // The first equal compare jumps to the allowed path with the equal flag set; with no match the
    // flags of the last compare with 569 stay not equal and the refused path is taken.
    for (int s : {565, 566, 567, 569}) {
        a.cmp(x86::cx, s);
        a.je(paths.checked(0));
    }
    a.jmp(paths.checked(1));
}

// The step records the host vtable base before the slot row swaps the frame-update slot.
const Row kVornaOverrideRows[] = {
    {0, Kind::step, always, run([] { vorna_wrappers.host_vtable = vorna_vtable; })},
    {vorna_frame_update_slot, Kind::slot, always,
     slot_function(reinterpret_cast<const void*>(&vorna_override_thunk), &vorna_wrappers.saved_methods[0])},
};

const Row kPelvoOverrideRows[] = {
    {0, Kind::step, always, run([] { pelvo_wrappers.host_vtable = pelvo_vtable; })},
    {pelvo_frame_update_slot, Kind::slot, always,
     slot_function(reinterpret_cast<const void*>(&pelvo_override_thunk), &pelvo_wrappers.saved_methods[0])},
};

// Each wrapper entry is a step gated by the same option as its stub, so the table entry exists
// only when that option is on.
const Row kSequenceWrapperRows[] = {
    // site                  kind             gate                                    value or stub                      continues at
    {0, Kind::step, on(&S::vorna_sp_dolls_c_fire_support), run([] { object_wrappers[834] = &sp_wrapper_csp; })},
    {fire_support_allowed, Kind::nop, on(&S::vorna_sp_dolls_c_fire_support), nops(fire_support_nop_length)},
    {fire_support, Kind::jump_out, on(&S::vorna_sp_dolls_c_fire_support), choice_with_compare_flags(fire_support_check),
                                                                                                      one_of(fire_support_allowed, fire_support_refused)},
    {0, Kind::step, on(&S::vorna_b_series_alt_6b_j6b), run([] { object_wrappers[831] = &sp_wrapper_6b; })},
};

}  // namespace

// Each object starts with its method table, empty saved methods and a zero host base; the rows
// fill the rest.
Vorna_Wrappers vorna_wrappers{{&kVornaOverride, {}, 0}};
Pelvo_Wrappers pelvo_wrappers{{&kPelvoOverride, {}, 0}};
Opik_Wrappers opik_wrappers{{&kDefaultOverride, {}, 0}};
// Both wrappers start inactive, and reset returns them there on every call.
SP_Wrapper_CSP sp_wrapper_csp{{&kCspWrapper}, 0};
SP_Wrapper_6B sp_wrapper_6b{{&k6bWrapper}, 0, 0};

HOST_ENTRY void HOST_THISCALL vorna_override_thunk(void* character) noexcept { run_override(vorna_wrappers, character); }
HOST_ENTRY void HOST_THISCALL pelvo_override_thunk(void* character) noexcept { run_override(pelvo_wrappers, character); }

// fastcall puts the player in ecx and q in edx, with no stack arguments, as the host calls it.
HOST_ENTRY __attribute__((fastcall)) bool sequence_allowed(void* player, int q) noexcept {
    const void* record = host::read_field<const void*>(player, host::offsets::cancel_record);
    int16_t v = host::read_field<int16_t>(record, host::offsets::cancel_level);
    // Allowed when the cancel record's level is at most the host routine's value for q; otherwise
    // only sequences 500 to 599 with field_802 zero pass.
    if (v <= host::game_routine_489610(player, q)) return true;
    int s = host::sequence_id(player);
    return s >= 500 && s <= 599 && host::read_field<uint8_t>(player, host::offsets::field_802) == 0;
}

// Each table is written whole or not at all, as write_rows decides.
void install_vorna_override() { write_rows("vorna override", kVornaOverrideRows, balance_settings); }
void install_pelvo_override() { write_rows("pelvo override", kPelvoOverrideRows, balance_settings); }
void install_sequence_wrappers() { write_rows("sequence wrappers", kSequenceWrapperRows, balance_settings); }

}  // namespace nextvesk::balance
