/*
 * Lays down host code at the sites the balance installer patches, so hooks find the instructions,
 * routines and vtables they expect. Fake routines record their calls and answer from
 * BalanceHostAnswers. Hand-assembled sequences stand at the dispatch and system sites. Vtable
 * slots record which method was called. place_balance_sites runs the steps in an order that
 * matters: character routines fill slot 17 of the base vtable before place_vtables copies it
 * whole. reset_balance_host returns the shared answers, the character answers and every registered
 * per-set struct to their defaults.
 */
#include "sim/host/host_balance.h"

#include <vector>

#include "hook/code_writer.h"
#include "host/balance_routines.h"
#include "host/balance_sites.h"
#include "host/image.h"
#include "host/object_fields.h"
#include "host/player_fields.h"
#include "sim/host/fake_host.h"
#include "sim/host/host_character_routines.h"
#include "sim/host/host_content.h"
#include "sim/runner/site_operands.h"

namespace sim {

namespace {

namespace x86 = asmjit::x86;
namespace ds = host::dispatch_sites;
namespace os = host::override_sites;
namespace ss = host::system_sites;
namespace off = host::offsets;

HOST_ENTRY int16_t HOST_THISCALL fake_489610(void* player, int sequence) {
    record_host_call("game_routine_489610", player, {static_cast<uint32_t>(sequence)});
    // The scripted level is returned whatever the sequence; the sequence is only recorded.
    return balance_host_answers().routine_489610;
}
HOST_ENTRY void HOST_THISCALL fake_46d950(void* player) {
    record_host_call("game_routine_46d950", player, {});
    // A zero answer leaves the player's first field alone; otherwise it is overwritten with the
    // scripted vtable.
    if (uint32_t vtable = balance_host_answers().vtable_after_46d950) host::write_field(player, 0, vtable);
}
HOST_ENTRY void HOST_THISCALL fake_483d60(void* player) { record_host_call("game_routine_483d60", player, {}); }
HOST_ENTRY bool HOST_THISCALL fake_487ea0(void* character) {
    record_host_call("game_routine_487ea0", character, {});
    return balance_host_answers().routine_487ea0;
}
// Records what the hit routine sees: its arguments, then the combo's proration and counter, then
// the bits of the owner's proration multiplier (0 without an owner).
HOST_ENTRY void HOST_THISCALL fake_47aa50(void* self, void* object, uint32_t value) {
    // The combo proration is a signed 16-bit value widened with its sign, so -5 records as
    // 0xFFFFFFFB, while the counter is widened with zeros.
    const void* combo = host::read_field<const void*>(object, off::combo_record);
    void* owner = host::owner(object);
    record_host_call("game_routine_47aa50", self,
           {hook::address_of(object), value, static_cast<uint32_t>(host::read_field<int16_t>(combo, off::combo_proration)),
            host::read_field<uint16_t>(combo, off::combo_counter),
            owner ? host::read_field<uint32_t>(owner, off::proration_multiplier) : 0u});
}
// Base slot 2, after the host's own first instructions: the value arrives in eax (pushed).
HOST_ENTRY void HOST_THISCALL fake_slot2(void* object, int value) {
    record_host_call("game_object_base_slot2", object, {static_cast<uint32_t>(value)});
}
// Slot 4 of vorna's objects: records the owner's sequence id and skill byte during the call.
HOST_ENTRY void HOST_THISCALL fake_vorna_object_slot4(void* object) {
    void* owner = host::owner(object);
    record_host_call("vorna_object_slot4", object,
           {static_cast<uint32_t>(host::sequence_id(owner)), host::read_field<uint8_t>(owner, off::skill_level_6ab)});
    // The owner's fields were recorded before either move, so the record shows the state at entry.
    // A zero answer means no move, so sequence 0 cannot be scripted as a target.
    if (int16_t next = balance_host_answers().vorna_object_slot4_moves_to)
        host::set_sequence_id(object, static_cast<uint16_t>(next));
    if (int16_t next = balance_host_answers().vorna_object_slot4_moves_owner_to)
        host::set_sequence_id(owner, static_cast<uint16_t>(next));
}
HOST_ENTRY void HOST_THISCALL fake_object_slot4(void* object) { record_host_call("object_slot4", object, {}); }
HOST_ENTRY void HOST_THISCALL fake_object_slot8(void* object) { record_host_call("object_slot8", object, {}); }
HOST_ENTRY void HOST_THISCALL fake_own_slot2(void* object, int value) {
    record_host_call("own_slot2", object, {static_cast<uint32_t>(value)});
}
HOST_ENTRY void HOST_THISCALL fake_own_slot3(void* object, int value) {
    record_host_call("own_slot3", object, {static_cast<uint32_t>(value)});
}
HOST_ENTRY void HOST_THISCALL fake_own_slot5(void* object) { record_host_call("own_slot5", object, {}); }
HOST_ENTRY void HOST_THISCALL fake_vorna_frame_update(void* character) { record_host_call("vorna_frame_update", character, {}); }
HOST_ENTRY void HOST_THISCALL fake_pelvo_frame_update(void* character) { record_host_call("pelvo_frame_update", character, {}); }

// Host code from `address` up to `end`, padded with nops.
void place_block(uint32_t address, uint32_t end, const std::function<void(x86::Assembler&)>& emit) {
    // nop_until pads from the end of the emitted instructions up to end, so the next host
    // instruction still begins at end.
    place_code(address, [&](x86::Assembler& a) {
        emit(a);
        nop_until(a, address, end);
    });
}

void place_routines() {
    using namespace host::addr;
    route_to_fake(game_routine_489610, reinterpret_cast<const void*>(&fake_489610));
    route_to_fake(game_routine_46d950, reinterpret_cast<const void*>(&fake_46d950));
    route_to_fake(game_routine_483d60, reinterpret_cast<const void*>(&fake_483d60));
    route_to_fake(game_routine_47aa50, reinterpret_cast<const void*>(&fake_47aa50));
    route_to_fake(game_routine_487ea0, reinterpret_cast<const void*>(&fake_487ea0));
    // Base slot 2 begins with mov eax, [esp+4]; push esi (the hard-landing site), then hands the
    // value on in eax.
    place_code(game_object_base_slot2, [](x86::Assembler& a) {
        a.mov(x86::eax, x86::dword_ptr(x86::esp, 4));
        a.push(x86::esi);
        // The value is pushed as the fake's stack argument while ecx still holds the object. The
        // thiscall fake pops that argument itself, pop esi undoes the prologue's push, and ret 4
        // drops the caller's one argument.
        a.push(x86::eax);
        a.call(asmjit::imm(hook::address_of(&fake_slot2)));
        a.pop(x86::esi);
        a.ret(4);
    });
    // game_consume_spirit begins with a 2-byte instruction that does nothing (mov edi, edi).
    place_code(game_consume_spirit, [](x86::Assembler& a) { a.mov(x86::edi, x86::edi); });
}

void place_vtables() {
    // Slots 2, 3 and 5 hold host addresses whose code is routed to fakes, while slots 4 and 8
    // point straight at C++ fakes, so a call through any of them is recorded.
    place_u32(kBaseObjectVtable + 2 * 4, host::addr::game_object_base_slot2);
    place_u32(kBaseObjectVtable + 3 * 4, host::addr::game_object_base_slot3);
    place_u32(kBaseObjectVtable + 4 * 4, hook::address_of(&fake_object_slot4));
    place_u32(kBaseObjectVtable + 5 * 4, host::addr::game_object_base_slot5);
    place_u32(kBaseObjectVtable + 8 * 4, hook::address_of(&fake_object_slot8));
    // Slot 17 is the character routines' (placed before), so the copy follows the base vtable whole.
    for (uint32_t slot = 0; slot < kObjectVtableSlots; ++slot)
        place_u32(kOwnSlotsObjectVtable + 4 * slot, *host::at<uint32_t>(kBaseObjectVtable + 4 * slot));
    // These three are written after the copy loop, which would otherwise put the base entries
    // back.
    place_u32(kOwnSlotsObjectVtable + 2 * 4, hook::address_of(&fake_own_slot2));
    place_u32(kOwnSlotsObjectVtable + 3 * 4, hook::address_of(&fake_own_slot3));
    place_u32(kOwnSlotsObjectVtable + 5 * 4, hook::address_of(&fake_own_slot5));
    // These are single vtable entries elsewhere in host data, overwritten with the fakes'
    // addresses.
    place_u32(ds::object_wrapper_slot, hook::address_of(&fake_vorna_object_slot4));
    place_u32(os::vorna_frame_update_slot, hook::address_of(&fake_vorna_frame_update));
    place_u32(os::pelvo_frame_update_slot, hook::address_of(&fake_pelvo_frame_update));
}

void place_dispatch_sites() {
    // Each dispatch site loads the sign-extended sequence id of the object in esi into eax.
    for (uint32_t site : {ds::player_a, ds::player_b, ds::object_a, ds::object_b})
        place_code(site, [](x86::Assembler& a) { a.movsx(x86::eax, x86::word_ptr(x86::esi, off::sequence_id)); });
    // Vorna's fire-support check: only sequence 565 goes on; the 13 bytes after it test 566.
    place_block(os::fire_support, os::fire_support_allowed, [](x86::Assembler& a) {
        a.cmp(x86::cx, 565);
        a.jne(asmjit::imm(os::fire_support_refused));
    });
    // The second block begins where the first block's padding ends and fills
    // fire_support_nop_length bytes.
    place_block(os::fire_support_allowed, os::fire_support_allowed + os::fire_support_nop_length,
                [](x86::Assembler& a) {
                    a.cmp(x86::cx, 566);
                    a.jne(asmjit::imm(os::fire_support_refused));
                });
}

void place_system_sites() {
    place_code(ss::alt_reigeki, [](x86::Assembler& a) { a.cmp(x86::dword_ptr(x86::esi, off::field_758), 0); });
    place_code(ss::proration_call, [](x86::Assembler& a) { a.call(asmjit::imm(host::addr::game_routine_47aa50)); });
    // The constants are written with their host values first, so each listed operand, once made to
    // read its f64 from the constant's address, reads 50.0 or 0.85 until something patches it.
    place_f64(kAirMotionHeightConstant, kAirMotionHeightHost);
    place_f64(kComboCorrectionConstant, kComboCorrectionHost);
    for (uint32_t operand : ss::air_motion_height_operands)
        place_operand_read(operand, OperandRead::f64, kAirMotionHeightConstant);
    for (uint32_t operand : ss::combo_correction_operands)
        place_operand_read(operand, OperandRead::f64, kComboCorrectionConstant);
    // One memory operand is shared by the three airtech sites: the untech frame as a 16-bit word
    // at ebp plus airtech_untech_frame_offset, sign-extended on load.
    x86::Mem untech = x86::word_ptr(x86::ebp, ss::airtech_untech_frame_offset);
    place_code(ss::airtech_untech, [&](x86::Assembler& a) {
        a.movsx(x86::eax, untech);
        a.mov(x86::ecx, x86::dword_ptr(x86::edi, off::field_16c));
    });
    place_code(ss::airtech_counter_hit, [&](x86::Assembler& a) {
        a.movsx(x86::eax, untech);
        // lea eax, [eax + eax] doubles the untech value, so 12 becomes 24.
        a.lea(x86::eax, x86::ptr(x86::eax, x86::eax, 1));
    });
    place_code(ss::airtech_untech_b, [&](x86::Assembler& a) {
        a.movsx(x86::ecx, untech);
        a.mov(x86::eax, x86::dword_ptr(x86::edi, off::field_16c));
    });
    // Sets bit 0x20 in the proration flags byte of the object in eax.
    place_code(ss::counter_hit, [](x86::Assembler& a) { a.or_(x86::byte_ptr(x86::eax, off::proration_flags), 0x20); });
    // Sign-extends ax and takes the short jump to dash_cancel_taken when edi is greater as a
    // signed value; edi 10 against ax 8 jumps.
    place_code(ss::dash_cancel, [](x86::Assembler& a) {
        a.movsx(x86::eax, x86::ax);
        a.cmp(x86::edi, x86::eax);
        a.short_().jg(asmjit::imm(ss::dash_cancel_taken));
    });
    // The code on either side of the jump reads the flags of that compare.
    place_flag_reader(ss::dash_cancel_taken, x86::CondCode::kSignedGT);
    place_flag_reader(ss::dash_cancel_refused, x86::CondCode::kSignedLE);
    // The air-jump routine: push esi; mov esi, ecx; then the host's own test, here refusing.
    place_code(ss::airjump - 3, [](x86::Assembler& a) {
        a.push(x86::esi);
        a.mov(x86::esi, x86::ecx);
        a.xor_(x86::eax, x86::eax);
        a.pop(x86::esi);
        a.ret();
    });
    // Placed one byte early, so the site address lies one byte into the compare.
    place_code(ss::input_236_via_4136 - 1, [](x86::Assembler& a) { a.cmp(x86::eax, 0x12345678); });
    place_code(ss::force_max_skill_level - 1, [](x86::Assembler& a) { a.cmp(x86::al, 4); });
    for (uint32_t site : {ss::framestop_a, ss::framestop_b})
        place_code(site, [](x86::Assembler& a) {
            // Copies the attacker's and defender's stop lengths from the record at ebp into the
            // stop counters of the objects in edi and esi.
            a.mov(x86::dx, x86::word_ptr(x86::ebp, off::framestop_attacker));
            a.mov(x86::ax, x86::word_ptr(x86::ebp, off::framestop_defender));
            a.mov(x86::word_ptr(x86::edi, off::stop_counter), x86::dx);
            a.mov(x86::word_ptr(x86::esi, off::stop_counter), x86::ax);
        });
    // Loads the opponent's sign-extended sequence id into ecx and decrements the border countdown
    // byte, padded up to border_resume.
    place_block(ss::border, ss::border_resume, [](x86::Assembler& a) {
        a.mov(x86::eax, x86::dword_ptr(x86::esi, off::opponent));
        a.movsx(x86::ecx, x86::word_ptr(x86::eax, off::sequence_id));
        a.dec(x86::byte_ptr(x86::esi, off::border_countdown));
    });
    place_code(ss::weather_countdown, [](x86::Assembler& a) { a.dec(x86::word_ptr(x86::ecx, 0xC)); });
    // Placed one byte early, so ss::weather is the address just after the nop. The routine counts
    // a call in weather_counter, decrements weather_timer and returns.
    place_code(ss::weather - 1, [](x86::Assembler& a) {
        a.nop();
        a.inc(x86::dword_ptr(ss::weather_counter));
        a.dec(x86::word_ptr(ss::weather_timer));
        a.ret();
    });
    place_code(ss::up_flight, [](x86::Assembler& a) { a.mov(x86::eax, x86::dword_ptr(x86::esi, off::input_state)); });
    // Every byte non-zero: a value written narrower than 32 bits shows.
    place_code(ss::max_health - 1, [](x86::Assembler& a) { a.mov(x86::ecx, 0xA0A0A0A0); });
    x86::Mem orb = x86::word_ptr(x86::esi, off::orb_progress);
    const std::pair<uint32_t, int> imm_levels[] = {
        {ss::orb_regen_lv_1, 5}, {ss::orb_regen_lv_2, 2}, {ss::orb_regen_lv_3, 3}, {ss::orb_regen_lv_5, 10}};
    // Each add starts 7 bytes before its site address, so the site lies 7 bytes into the
    // instruction.
    for (auto [imm, value] : imm_levels)
        place_code(imm - 7, [&](x86::Assembler& a) { a.add(orb, value); });
    // Level 4 adds cx instead of an immediate, so its code starts at the site itself.
    place_code(ss::orb_regen_lv_4, [&](x86::Assembler& a) { a.add(orb, x86::cx); });
}

}  // namespace

// A function-local static shared by every fake, living across tests; only reset_balance_host puts
// it back.
BalanceHostAnswers& balance_host_answers() {
    static BalanceHostAnswers answers;
    return answers;
}

namespace {

// Reset functions that host_answers<T>() registers on first use, one per answers type; entries are
// only ever added.
std::vector<void (*)()>& answer_resets() {
    static std::vector<void (*)()> resets;
    return resets;
}

}  // namespace

void on_balance_host_reset(void (*reset)()) { answer_resets().push_back(reset); }

void reset_balance_host() {
    balance_host_answers() = {};
    character_host_answers() = {};
    // Runs after the two shared structs are reassigned, so every per-set struct also returns to
    // its defaults.
    for (void (*reset)() : answer_resets()) reset();
}

void place_balance_sites() {
    // Character routines come before place_vtables because they fill slot 17 of the base vtable,
    // which the own-slots copy takes over.
    place_routines();
    place_character_routines();
    place_vtables();
    place_dispatch_sites();
    place_system_sites();
}

}  // namespace sim
