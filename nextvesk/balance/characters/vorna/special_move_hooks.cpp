// Vorna's special-move group: futuristic puppet, sequence 612, seeker dolls, artful sacrifice,
// trip wire, dolls war, cutie phalanx and DP skill 1. The table in the order it is written, then
// the bodies and handlers.
#include "nextvesk/balance/characters/vorna/special_move_hooks.h"

#include "host/balance_routines.h"
#include "host/character_routines.h"
#include "host/characters/vorna.h"
#include "host/object_fields.h"
#include "host/player_fields.h"
#include "host/player_layout.h"
#include "nextvesk/balance/body_support.h"
#include "nextvesk/balance/character_installers.h"
#include "nextvesk/balance/characters/vorna/vorna_shared.h"
#include "nextvesk/balance/dispatch_tables.h"
#include "nextvesk/balance/patch_rows.h"
#include "nextvesk/balance/replayed_code.h"

namespace nextvesk::balance {

namespace x86 = asmjit::x86;
namespace off = host::offsets;
namespace own = host::offsets::vorna::special_moves;
namespace site = host::sites::vorna::special_moves;
using host::read_field;
using host::write_field;

// The stub at 0x524EA4 resumes at whatever address this cell holds. It starts at the host's own
// input cases. The input body resets it to that value on every call and moves it past them only
// after it has started 612.
ResumeCell vorna_612_continuation = site::input_cases;
// The step row near the end of the table copies the ground-duration option into this cell. That
// row comes before the row that writes the phalanx stub, and the stub reads the cell at run time
// instead of holding the value in its own code.
int32_t vorna_phalanx_duration_cell = 0;
// Stays 0 until the routine_into row fills it. The 612 handler copies it into the extra-call cell,
// so the routine row must come before the handler entry rows, as it does in the table.
uint32_t vorna_612_routine_entry = 0;
uint32_t vorna_832_routine_entry = 0;
// The op rows point host operands at the addresses of these cells, so the cells must keep their
// types and live for the whole process. The puppet site reads a float. The sacrifice and dolls-war
// sites read 8-byte-aligned doubles.
const float vorna_puppet_6a_constant = 1.0f;
alignas(8) const double vorna_sacrifice_constants[3] = {2.0, 0.5, 22.0};
alignas(8) const double vorna_dolls_war_constant = 3.0;

namespace {

// --- what the stubs do in place of the host's instructions ----------------------------------------
// The host's flags say above (first path) or not.
void host_flags_above(x86::Assembler& a, const hook::Paths& paths) { a.jbe(paths.checked(1)); }
// The host's explosion routine on esi, every register and flag kept.
void puppet_explosion(x86::Assembler& a) {
    // The flags are pushed first and popped last, so the compare result that the choice stub tests
    // is still there after the call. The object moves from esi into ecx, where the routine takes
    // it.
    a.pushfd();
    a.pushad();
    a.mov(x86::ecx, x86::esi);
    a.call(asmjit::imm(host::addr::game_routine_46cac0));
    a.popad();
    a.popfd();
}

// sub eax, 200; cmp eax, 11: the host's own input switch, which the body does not change.
void input_case_compare(x86::Assembler& a) {
    // These are the two host instructions that the jump replaces, replayed as they were. The body
    // tests the raw id 212. After this subtraction that id would be 12, which falls outside the
    // switch's range of 0..11.
    a.sub(x86::eax, 200);
    a.cmp(x86::eax, 11);
}

// Replays of the instructions that each trip-wire jump covers: a test of the subsequence against 0
// for the player stub, and a load of the subsequence into ecx for the object stub.
void compare_subsequence_zero(x86::Assembler& a) { a.cmp(x86::word_ptr(x86::esi, off::subsequence), 0); }
void load_subsequence_into_ecx(x86::Assembler& a) { a.movzx(x86::ecx, x86::word_ptr(x86::esi, off::subsequence)); }

// cmp dword [esi+0x144], duration: the phalanx's tick against the option, every register kept.
void phalanx_duration_compare(x86::Assembler& a) {
    // cmp cannot take two memory operands, so the cell's value passes through eax. eax is then
    // given back, and only the flags change.
    replay::borrow(x86::eax)(a);
    a.mov(x86::eax, x86::dword_ptr(address_of_object(&vorna_phalanx_duration_cell)));
    a.cmp(x86::dword_ptr(x86::esi, off::sequence_tick), x86::eax);
    replay::give_back(x86::eax)(a);
}

// Named gates for keys that guard more than one row, so those rows always switch together.
constexpr auto trip_wire = on(&S::vorna_trip_wire_air_recovery_fix);
constexpr auto haste_2 = on(&S::vorna_artful_sacrifice_haste_2);
constexpr auto dp_skill = on(&S::vorna_dp_skill_1_enable);

// Rows are written in the order shown. A row with site 0 has no host address of its own: it makes
// a routine, fills a handler-table entry or computes a cell. Each routine row comes before the
// entry rows whose handlers read its entry, and the phalanx step comes before the stub that reads
// its cell.
const Row kSpecialMoveRows[] = {
    // site    kind            gate                                                 value or stub                                               continues at
    {0x51B05C, Kind::jump_out, on(&S::vorna_futuristic_puppet_fast_explosion_cancel), choice_keeping_flags(host_flags_above, {puppet_explosion}),              one_of(0x51B06D, 0x51B062)},
    {0x51B04B, Kind::u32,      nonzero(&S::vorna_futuristic_puppet_lifetime),      option(&S::vorna_futuristic_puppet_lifetime)},
    {0x51B175, Kind::op,       on(&S::vorna_futuristic_puppet_disable_initial_6a), cell(vorna_puppet_6a_constant)},
    {0x524EA4, Kind::jump_out, always,                                             body_stub(vorna_612_input_body, input_case_compare),        via(&vorna_612_continuation)},
    {0,        Kind::routine,  always,                                             routine_into(vorna_612_routine_entry, vorna_612_routine)},
    {0,        Kind::entry,    always,                                             entry(player_handlers_a, 612, vorna_612_handler)},
    {0,        Kind::entry,    always,                                             entry(player_handlers_b, 612, vorna_612_end)},
    {0,        Kind::routine,  always,                                             routine_into(vorna_832_routine_entry, vorna_832_routine)},
    {0,        Kind::entry,    always,                                             entry(object_handlers_a, 832, vorna_832_handler)},
    {0,        Kind::entry,    always,                                             entry(object_handlers_b, 832, vorna_832_b_handler)},
    {0x5335B2, Kind::nop,      on(&S::vorna_seeker_dolls_set_eternal),             nops(18)},
    {0x533720, Kind::nop,      on(&S::vorna_seeker_dolls_set_eternal),             nops(13)},
    {0x51ADA8, Kind::u8,       nonzero(&S::vorna_seeker_dolls_hold_frames),        option(&S::vorna_seeker_dolls_hold_frames)},
    {0x519FD7, Kind::u8,       on(&S::vorna_artful_sacrifice_haste_1),             option(&S::vorna_artful_sacrifice_delay)},
    {0x5312D0, Kind::op,       haste_2,                                            cell(vorna_sacrifice_constants[0])},
    {0x531347, Kind::op,       haste_2,                                            cell(vorna_sacrifice_constants[1])},
    {0x53EC8F, Kind::op,       haste_2,                                            cell(vorna_sacrifice_constants[2])},
    {0x51B573, Kind::jump_out, trip_wire,                                          body_stub(vorna_trip_wire_player_body, compare_subsequence_zero), at(0x51B57B)},
    {0x5369C1, Kind::jump_out, trip_wire,                                          body_stub(vorna_trip_wire_object_body, load_subsequence_into_ecx), at(0x5369C8)},
    {0x532713, Kind::op,       on(&S::vorna_dolls_war_haste_1),                    cell(vorna_dolls_war_constant)},
    {0x51A86B, Kind::jump_out, always,                                             replacement_stub(vorna_dolls_war_recovery_body),            at(0x51A882)},
    {0,        Kind::step,     always,                                             store_into(vorna_phalanx_duration_cell, option(&S::vorna_cutie_phalanx_duration_ground))},
    {0x51B81C, Kind::jump_out, nonzero(&S::vorna_cutie_phalanx_duration_ground),   assembly(phalanx_duration_compare),                         at(0x51B823)},
    {0,        Kind::entry,    dp_skill,                                           entry(player_handlers_a, 572, vorna_dp_skill_routine)},
    {0,        Kind::entry,    dp_skill,                                           entry(player_handlers_b, 572, vorna_dp_skill_end)},
    {0,        Kind::entry,    dp_skill,                                           entry(object_handlers_a, 854, vorna_dp_object_handler)},
    {0,        Kind::entry,    dp_skill,                                           entry(object_handlers_b, 854, vorna_remember_owner_sequence)},
    {0x525251, Kind::u32,      dp_skill,                                           constant(572)},
};


float scale_x(const void* doll) { return read_field<float>(doll, host::layout::scale_x); }
float scale_y(const void* doll) { return read_field<float>(doll, host::layout::scale_y); }
// Both axes are written together. Callers that pass the same value for each, as the 832 handlers
// do, keep the doll's scaling even.
void set_scales(void* doll, float x, float y) {
    write_field<float>(doll, host::layout::scale_x, x);
    write_field<float>(doll, host::layout::scale_y, y);
}

// Returns the updated value so the caller can test the result of the step. burst does this with
// the burst parameter.
float add_f32(void* object, uint32_t offset, float delta) {
    float v = read_field<float>(object, offset) + delta;
    write_field<float>(object, offset, v);
    return v;
}

float random_float(uint32_t n) { return static_cast<float>(host::game_random(n)); }

}  // namespace

// --- bodies ----------------------------------------------------------------------------------

void vorna_612_input_body(hook::RegFrame* f) noexcept {
    // The reset comes first so that every early return leaves the host running its own input
    // cases. Only a started 612 moves the cell to input_handled.
    vorna_612_continuation = site::input_cases;
    if (f->eax != 212) return;
    void* p = object_in(f);
    // A null cancel record means nothing is started, and the host's cases run as usual.
    const void* record = read_field<const void*>(p, off::cancel_record);
    if (!record) return;
    // Hands 612 and the record's cancel level to host routine 487b60, then marks the input as
    // handled so the stub resumes past the host's switch.
    host::game_routine_487b60(p, 612, read_field<int16_t>(record, off::cancel_level));
    vorna_612_continuation = site::input_handled;
}

// The handler does not run the routine itself. It points the table's extra-call cell at the entry
// that routine_into made, and that stub then calls vorna_612_routine with the register frame.
void HOST_CDECL vorna_612_handler(void*, uint32_t) noexcept { player_handlers_a_extra_call = vorna_612_routine_entry; }

void vorna_612_routine(hook::RegFrame* f) noexcept {
    void* p = object_in(f);
    host::game_routine_487ca0(p);
    host::game_routine_46b370(p, f->edx, 3, 2);
    if (host::game_routine_438c60(p)) host::call_own_slot(p, 2, 0);
    int d = host::direction(p);
    float x = host::position_x(p);
    // One-shot on subsequence 0, frame 2, tick 0. The spawn lands at (x - 44*d, y + 100): with d =
    // 1 that is x - 44, and with d = -1 it is x + 44.
    if (host::subsequence(p) == 0 && host::frame_tick(p) == 0 && host::frame_index(p) == 2) {
        write_field<uint16_t>(p, own::hit_stop, 40);
        host::game_routine_439490(p, 23);
        host::game_routine_438ce0(p, 115, x - 44.0f * static_cast<float>(d), host::position_y(p) + 100.0f, d, 1);
        host::game_routine_469c70(p, 0, 0, 60);
        host::game_routine_483d60(p);
        host::game_routine_483db0(p);
    }
    // Only the low 16 bits of the sequence tick are compared with 0.
    if (host::subsequence(p) == 2 && static_cast<uint16_t>(host::sequence_tick(p)) == 0 && host::frame_tick(p) == 0 &&
        host::frame_index(p) == 0) {
        float ground = host::game_routine_4397f0(p);
        // In the doll's b handler, p[2] = 2 reaches slot 3 as 2. For a doll in subsequence 0, p[1]
        // = 0 sets its scale to 0 and falls below 0.5, so no four extra dolls are made.
        float parameters[3] = {0.0f, 0.0f, 2.0f};
        // The two dolls are mirrored. With d = 1, one spawns at x + 100 facing 1 and the other at
        // x - 100 facing -1.
        host::game_create_object(p, 832, x + 100.0f * static_cast<float>(d), ground, d, 1, parameters, 3);
        host::game_create_object(p, 832, x - 100.0f * static_cast<float>(d), ground, -d, 1, parameters, 3);
    }
}

// Clears the slide byte before handing the player to host routine 4636b0. The DP skill's end
// handler calls the same routine.
void HOST_CDECL vorna_612_end(void* p, uint32_t) noexcept {
    write_field<uint8_t>(p, own::slide, 0);
    host::game_routine_4636b0(p);
}

void HOST_CDECL vorna_832_handler(void*, uint32_t) noexcept { object_handlers_a_extra_call = vorna_832_routine_entry; }

void HOST_CDECL vorna_832_b_handler(void* doll, uint32_t) noexcept {
    // A doll without a parameter array gets no slot-3 call and no set-up from this handler. p[2]
    // is truncated for slot 3, so 2.0 becomes 2 and 1.0 becomes 1.
    const float* p = read_field<const float*>(doll, own::doll_parameters);
    if (!p) return;
    host::call_own_slot(doll, 3, saturating_truncate(p[2]));
    switch (host::subsequence(doll)) {
        case 0: {
            write_field<uint8_t>(doll, own::doll_active, 1);
            host::set_position_y(doll, host::game_routine_4397f0(doll));
            set_scales(doll, p[1], p[1]);
            // Written as a negation so that a NaN p[1] also skips the spawn. The 612 dolls pass
            // p[1] = 0 and stop here.
            if (!(p[1] >= 0.5f)) break;
            for (int i = 0; i < 4; ++i) {
                // Each extra doll carries {spread, rise, 1.0}, so its own b handler passes 1 to
                // slot 3. If it runs subsequence 1, it hands spread and rise to host routine
                // 438c00.
                float spread = random_float(60) - 60.0f;
                float rise = random_float(10) + 10.0f;
                float parameters[3] = {spread, rise, 1.0f};
                host::create_through_own_slot17(doll, 832, host::position_x(doll), host::position_y(doll), host::direction(doll),
                                      parameters, 3);
            }
            break;
        }
        case 1: {
            // The scale is computed in double, then narrowed. A random value of 37 gives 37 * 0.01
            // + 0.5 = 0.87.
            float s = static_cast<float>(static_cast<double>(host::game_random(100)) * 0.01 + 0.5);
            set_scales(doll, s, s);
            write_field<float>(doll, own::doll_angle, random_float(360));
            host::game_routine_438c00(doll, p[0], p[1]);
            break;
        }
        case 2:
            // Resets the burst count so that burst() counts this doll's bursts from zero.
            write_field<uint16_t>(doll, own::bursts, 0);
            break;
        default:
            break;
    }
}

namespace {

// Lowers doll_count by one. The 832 routine calls it when a subsequence reaches its end condition.
void count_down(void* doll) { write_field<uint32_t>(doll, own::doll_count, read_field<uint32_t>(doll, own::doll_count) - 1); }

// Subsequence 2: a burst every 20 ticks, each a row of pairs at growing distance and shrinking
// parameter. False when the doll has spent its bursts.
bool burst(void* doll) {
    int d = host::direction(doll);
    // A burst starts at sequence ticks 0, 20, 40 and so on. Each start raises bursts by one, and
    // the tenth start returns false, so nine bursts fire: at ticks 0 through 160.
    if (static_cast<int16_t>(host::sequence_tick(doll)) % 20 == 0) {
        write_field<uint16_t>(doll, own::burst_step, 1);
        uint16_t bursts = static_cast<uint16_t>(read_field<uint16_t>(doll, own::bursts) + 1);
        write_field<uint16_t>(doll, own::bursts, bursts);
        if (bursts >= 10) return false;
        write_field<float>(doll, own::burst_spread, 0.0f);
        write_field<float>(doll, own::burst_parameter, 1.25f);
    }
    uint16_t n = read_field<uint16_t>(doll, own::burst_step);
    // Between the end of one burst and the start of the next, the step is 0 and nothing spawns.
    if (n == 0) return true;
    // A row every fourth tick of the burst (n = 1, 5, 9 ...); the step counts on until the row
    // whose parameter drops below 0.25 ends the burst.
    if (n % 4 == 1) {
        float parameters[3] = {0.0f, read_field<float>(doll, own::burst_parameter), 0.0f};
        float offset = 60.0f * read_field<float>(doll, own::burst_spread);
        float x = host::position_x(doll), y = host::position_y(doll);
        // On the first row the offset is 0, so skipping the plus side puts one doll at the centre
        // instead of two on the same spot.
        if (n != 1) host::create_through_own_slot17(doll, 832, x + offset, y, d, parameters, 3);
        host::create_through_own_slot17(doll, 832, x - offset, y, d, parameters, 3);
        add_f32(doll, own::burst_spread, 1.0f);
        if (add_f32(doll, own::burst_parameter, -0.25f) < 0.25f) {
            // When a burst ends, the doll moves 120 forward (120*d) so the next burst starts from
            // further along.
            host::set_position_x(doll, host::position_x(doll) + 120.0f * static_cast<float>(d));
            write_field<uint16_t>(doll, own::burst_step, 0);
            return true;
        }
    }
    write_field<uint16_t>(doll, own::burst_step, static_cast<uint16_t>(n + 1));
    return true;
}

}  // namespace

// Three phases by subsequence. In 0, frames with an active window. In 1, flight that burns fuel.
// In 2, timed bursts. Each phase can end early by count_down and return. The two checks at the end
// run only when no phase returned first.
void vorna_832_routine(hook::RegFrame* f) noexcept {
    void* doll = object_in(f);
    const uint16_t sub = host::subsequence(doll), frame = host::frame_index(doll), tick = host::frame_tick(doll);
    const uint32_t sequence_tick = host::sequence_tick(doll);
    if (sub == 0) {
        // An object state whose low byte is 5 ends subsequence 0 at once.
        if (static_cast<uint8_t>(host::object_state(doll)) == 5) {
            count_down(doll);
            return;
        }
        if (tick != 0) {
            host::game_routine_48cde0(doll, 0);
        } else {
            // The doll is active from frame 2 until frame 6 clears the flag. At scale 1, the
            // values passed to routine 4b0e40 are -40, -260 and 40.
            if (frame == 2) {
                write_field<uint8_t>(doll, own::doll_active, 1);
                float sx = scale_x(doll), sy = scale_y(doll);
                host::game_routine_4b0e40(doll, saturating_truncate(sx * -40.0f), saturating_truncate(sy * -260.0f),
                                          saturating_truncate(sx * 40.0f), 0, 0, 0, 0);
            }
            if (frame == 6) write_field<uint8_t>(doll, own::doll_active, 0);
            host::game_routine_48cde0(doll, 0);
            host::game_routine_48cde0(doll, 0);
        }
    } else if (sub == 1) {
        // Each tick in subsequence 1, the angle grows by the spread value, and the spread then
        // shrinks by 0.5%: for example, 10 becomes 9.95. Both scales grow by 0.025.
        add_f32(doll, own::doll_angle, read_field<float>(doll, own::burst_spread));
        write_field<float>(doll, own::burst_spread, read_field<float>(doll, own::burst_spread) * 0.995f);
        set_scales(doll, scale_x(doll) + 0.025f, scale_y(doll) + 0.025f);
        uint8_t fuel = read_field<uint8_t>(doll, own::doll_fuel);
        // Each moving tick costs 10 fuel. Starting at 95, the doll moves on 9 ticks (95 down to
        // 15), then has 5 left and counts down.
        if (fuel < 10) {
            count_down(doll);
            return;
        }
        write_field<uint8_t>(doll, own::doll_fuel, static_cast<uint8_t>(fuel - 10));
        host::set_position_y(doll, host::position_y(doll) + host::speed_y(doll));
        // The speeds are added to the position unchanged, with only the horizontal speed
        // multiplied by the direction.
        host::set_position_x(doll, host::position_x(doll) + static_cast<float>(host::direction(doll)) * host::speed_x(doll));
    } else if (sub == 2) {
        if (!burst(doll)) {
            count_down(doll);
            return;
        }
    }
    // The same host test that the 612 and DP routines use before calling slot 2. Here it lowers
    // the count instead.
    if (host::game_routine_438c60(doll)) count_down(doll);
    if (sub == 1 && sequence_tick == 0 && tick != 0 && frame == 0) count_down(doll);
}

void vorna_trip_wire_player_body(hook::RegFrame* f) noexcept {
    void* p = object_in(f);
    // Frame 0 of subsequence 0 clears the state, so a trigger from an earlier use of the move does
    // not carry over.
    if (host::subsequence(p) == 0 && host::frame_index(p) == 0) host::set_object_state(p, 0);
    // State 1 is set on the player by the wire's object body. It leads to slot 2 with 9 in
    // subsequence 4 and with 10 in subsequence 5.
    if (host::object_state(p) != 1) return;
    if (host::subsequence(p) == 4) host::game_object_base_slot2(p, 9);
    if (host::subsequence(p) == 5) host::game_object_base_slot2(p, 10);
}

void vorna_trip_wire_object_body(hook::RegFrame* f) noexcept {
    void* wire = object_in(f);
    uint16_t sub = host::subsequence(wire);
    // Only a wire in subsequence 2 or 4 with state 1 passes its state on to its owner. A wire
    // without an owner changes nothing.
    if ((sub != 2 && sub != 4) || host::object_state(wire) != 1) return;
    if (void* owner = host::owner(wire)) host::set_object_state(owner, 1);
}

void vorna_dolls_war_recovery_body(hook::RegFrame* f) noexcept {
    void* p = object_in(f);
    // The marker is cleared at the start of the move. It is then set on any tick on which the
    // opponent's sequence is between 50 and 167.
    if (host::frame_index(p) == 0 && host::frame_tick(p) == 0) write_field<uint16_t>(p, own::recovery_marker, 0);
    if (const void* opponent = host::opponent(p)) {
        int16_t s = host::sequence_id(opponent);
        if (s >= 50 && s <= 167) write_field<uint16_t>(p, own::recovery_marker, 1);
    }
    // The check for the end of recovery runs only from tick 34 of frame 10. The frame tick is read
    // as signed 16-bit.
    if (host::frame_index(p) != 10 || static_cast<int16_t>(host::frame_tick(p)) < 34) return;
    // With extended recovery on, slot 8 is called only if the opponent entered that sequence range
    // during the move. With it off, the call happens regardless of the marker.
    if (balance_settings.vorna_dolls_war_extended_recovery && read_field<uint16_t>(p, own::recovery_marker) == 0) return;
    host::call_own_slot(p, 8);
}

void HOST_CDECL vorna_dp_skill_routine(void* p, uint32_t) noexcept {
    if (host::frame_tick(p) == 0 && host::frame_index(p) == 6) {
        // On frame 6, tick 0, three objects 854 spawn at (x, y + 104). Their fourth parameters are
        // 0, 120 and 240, one for each value of i. Host routine 464980 is called with 26 before
        // each spawn.
        for (int i = 0; i < 3; ++i) {
            host::game_routine_464980(p, 26);
            float parameters[4] = {0.0f, 0.0f, 0.0f, 120.0f * static_cast<float>(i)};
            int d = host::direction(p);
            host::game_create_object(p, 854, host::position_x(p), host::position_y(p) + 104.0f, d, -1, parameters, 4);
        }
    }
    if (host::game_routine_438c60(p)) host::call_own_slot(p, 2, 0);
}

// Clears the marker and the state set during the move, then ends through host routine 4636b0, the
// same routine the 612 end handler uses.
void HOST_CDECL vorna_dp_skill_end(void* p, uint32_t) noexcept {
    write_field<uint32_t>(p, own::recovery_marker, 0);
    host::set_object_state(p, 0);
    host::game_routine_4636b0(p);
}

void HOST_CDECL vorna_dp_object_handler(void* object, uint32_t) noexcept {
    // The field is the owner's sequence as vorna_remember_owner_sequence stored it when the object
    // was created. Any other value than 575 leaves the anchor alone.
    if (read_field<uint32_t>(object, host::offsets::vorna::owner_sequence_at_creation) != 575) return;
    const void* owner = host::owner(object);
    if (!owner) return;
    // The anchor uses the same +104 height as the spawn in vorna_dp_skill_routine.
    write_field<float>(object, own::anchor_x, host::position_x(owner));
    write_field<float>(object, own::anchor_y, host::position_y(owner) + 104.0f);
}

// write_rows reads each row's gate from balance_settings. The name labels this group.
void install_vorna_special_move_patches() { write_rows("vorna special moves", kSpecialMoveRows, balance_settings); }

}  // namespace nextvesk::balance
