// Vorna's normal and air attack group: dial A, 2A, 3A, 6A, FJA and FA, j6A, simulator mode,
// j2A and j8A. The table in the order it is written, then the bodies and handlers.
#include "nextvesk/balance/characters/vorna/attack_hooks.h"

#include <algorithm>
#include <cmath>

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
namespace own = host::offsets::vorna::attacks;
using host::read_field;
using host::write_field;

// Holds the charge motion frame, copied by a step row only when the option is nonzero; the compare
// stub zero-extends it, so 0..255 can be reached.
uint8_t vorna_charge_motion_frame_cell = 0;
// Replaced at install by j6a_height before the op row at 0x530190 points the host at it; 8-byte
// aligned because it is an f64.
alignas(8) double vorna_j6a_height = 10.0;
// This cell and the next hold the j6A gravity onset and the j8A drop frame, each stored by an
// always-on step row above its compare jump, which loads 16 bits.
uint16_t vorna_j6a_gravity_onset_cell = 0;
uint16_t vorna_j8a_drop_frame_cell = 0;
// 301 or 321, set by vorna_alt_a_choice_body just before the replayed push hands it to the host.
uint32_t vorna_alt_a_choice = 0;
// 0 means no forced sequence, else 306 or 311; fja_forced and push_fja_sequence read it after
// vorna_fja_choice_body writes it.
uint32_t vorna_fja_choice = 0;
// Written by vorna_fja_card_body on every call; branch_on reads it to pick one of its two
// continuation sites.
DecisionCell vorna_fja_card_taken = 0;
// Address of the generated routine, filled by the routine row and handed to the host by
// vorna_fja_handler.
uint32_t vorna_fja_routine_entry = 0;
// The op rows place these constants' addresses in host instructions; the double is 8-byte aligned
// like the other f64 cell.
alignas(8) const double vorna_2a_decay_constant = 0.25;
const float vorna_2a_start_constant = 6.0f;
const float vorna_j2a_alt_constant = 17.0f;

namespace {

// --- what the pure-assembly stubs do -------------------------------------------------------------
x86::Mem frame_index() { return x86::word_ptr(x86::esi, off::frame_index); }
// Absolute memory operand at the cell's own address; taking a reference keeps it pointing at the
// global rather than at a copy.
x86::Mem dword_cell(const uint32_t& cell) { return x86::dword_ptr(address_of_object(&cell)); }

// cx := the charge motion frame, zero-extended; cmp frame_index, cx (the host's compare, now with
// the option's frame). Only cx changes.
void charge_motion_compare(x86::Assembler& a) {
    // Zero-extending into cx touches only cx; the 16-bit compare leaves the flags for the host's
    // branch after the jump back.
    a.movzx(x86::cx, x86::byte_ptr(address_of_object(&vorna_charge_motion_frame_cell)));
    a.cmp(frame_index(), x86::cx);
}

// The FJA push: a forced 306 or 311 takes the first path, which pushes it with eax := the player's
// vtable for the host's sequence start; otherwise the host goes on without one.
void fja_forced(x86::Assembler& a, const hook::Paths& paths) {
    // Trace: 311 jumps to the first path, 306 falls through into it, and 0 or any other value goes
    // to the second path, where no sequence is pushed.
    a.cmp(dword_cell(vorna_fja_choice), 311);
    a.je(paths.checked(0));
    a.cmp(dword_cell(vorna_fja_choice), 306);
    a.jne(paths.checked(1));
}
void push_fja_sequence(x86::Assembler& a) {
    a.push(dword_cell(vorna_fja_choice));
    a.mov(x86::eax, x86::dword_ptr(x86::esi));
}

// FJA speed: sequences whose low byte is 0x37 skip the host's speed load (first path); the others
// replay it (second path).
void fja_sequence_low_byte(x86::Assembler& a, const hook::Paths& paths) {
    // Only the low byte is compared: 311 is 0x137 and matches, skipping the load; 306 is 0x132 and
    // goes to the second path, which replays fld speed_x.
    a.cmp(x86::byte_ptr(x86::esi, off::sequence_id), 0x37);
    a.jne(paths.checked(1));
}
void load_speed_x(x86::Assembler& a) { a.fld(x86::dword_ptr(x86::esi, off::speed_x)); }

// ax := the j6A gravity onset; a frame below it (signed) takes the first path.
void j6a_gravity_compare(x86::Assembler& a, const hook::Paths& paths) {
    // The compare is signed 16-bit: with onset 5, frame 4 takes the first path and frames 5 and up
    // take the second.
    a.mov(x86::ax, x86::word_ptr(address_of_object(&vorna_j6a_gravity_onset_cell)));
    a.cmp(frame_index(), x86::ax);
    a.jge(paths.checked(1));
}

// ax := the j8A drop frame; the frame on it takes the first path.
void j8a_drop_compare(x86::Assembler& a, const hook::Paths& paths) {
    // Only equality counts: with drop frame 6, frame 6 takes the first path and every other frame
    // the second.
    a.mov(x86::ax, x86::word_ptr(address_of_object(&vorna_j8a_drop_frame_cell)));
    a.cmp(frame_index(), x86::ax);
    a.jne(paths.checked(1));
}

// 10.0; 15.0 with the qel height; 20.0 in simulator mode, which the installer sets after it.
double j6a_height(const S& s) { return s.vorna_simulator_mode ? 20.0 : s.vorna_j6a_qel_height ? 15.0 : 10.0; }

// The alt A rows go in when either the 5A or the 4A option is on; alt_a_enabled repeats this test
// at run time.
constexpr auto alt_a = any_of(on(&S::vorna_dial_a_enable_alt_5a), on(&S::vorna_dial_a_enable_alt_4a));
constexpr auto slide_2a = on(&S::vorna_2a_enable_slide);
constexpr auto close_6a = on(&S::vorna_6a_enable_close_version);
constexpr auto fja = on(&S::vorna_fja_enabled);
constexpr auto simulator = on(&S::vorna_simulator_mode);
constexpr auto j2a_alt = on(&S::vorna_j2a_alt_method);
constexpr auto j8a_instant = on(&S::vorna_j8a_instant_land_cancel);
// With the option at zero, neither the step nor the compare jump is written, so the host keeps its
// own frame compare.
constexpr auto charge_frame = nonzero(&S::vorna_dial_a_charge_motion_frame);

// Rows are written top to bottom, so a nop row sharing a site with a jump row blanks the range
// first and the jump is then written over its start; step rows sit above the stubs that read their
// cells.
const Row kAttackRows[] = {
    // site    kind            gate                                       value or stub                                                           continues at
    {0x513D80, Kind::jump_out, on(&S::vorna_dial_a_aaa_drop_fix),         body_stub(vorna_aaa_drop_body),                                         at(0x513DB7)},
    {0,        Kind::step,     charge_frame,                              store_into(vorna_charge_motion_frame_cell, option(&S::vorna_dial_a_charge_motion_frame))},
    {0x513F38, Kind::jump_out, charge_frame,                              assembly(charge_motion_compare),                                        at(0x513F3F)},
    {0,        Kind::entry,    alt_a,                                     entry(player_handlers_a, 330, vorna_alt_a_routine, flagged)},
    {0,        Kind::entry,    alt_a,                                     entry(player_handlers_a, 300, vorna_alt_a_routine, flagged)},
    {0,        Kind::entry,    alt_a,                                     entry(player_handlers_a, 320, vorna_alt_a_routine, flagged)},
    {0,        Kind::entry,    alt_a,                                     entry(object_handlers_a, 821, vorna_alt_a_doll_handler)},
    {0x526708, Kind::jump_out, alt_a,                                     body_stub(vorna_alt_a_choice_body, replay::push_cell(vorna_alt_a_choice)), at(0x52670D)},
    // The two operands lie inside the ranges the next two jumps replace: written anyway, in order.
    {0x51337D, Kind::op,       slide_2a,                                  cell(vorna_2a_decay_constant)},
    {0x5133D9, Kind::op,       slide_2a,                                  cell(vorna_2a_start_constant)},
    {0x51335E, Kind::jump_out, slide_2a,                                  body_stub(vorna_2a_slide_decay),                                        at(0x5133A7)},
    {0x5133D7, Kind::jump_out, slide_2a,                                  body_stub(vorna_2a_slide_start),                                        at(0x5133E3)},
    {0,        Kind::entry,    slide_2a,                                  entry(player_handlers_b, 303, vorna_2a_end_handler)},
    {0x52FEA0, Kind::jump_out, on(&S::vorna_3a_fix_spirit_drain),         body_stub(vorna_3a_spirit_body, replay::load_owner()),                  at(0x52FEA6)},
    {0x5134C7, Kind::op,       always,                                    cell(&once_widened<&S::vorna_3a_angle_increment>)},
    {0x5134CD, Kind::op,       always,                                    cell(&once_widened<&S::vorna_3a_angle_initial>)},
    {0x5134DA, Kind::op,       always,                                    field(&S::vorna_3a_projection)},
    {0x526647, Kind::jump_out, close_6a,                                  body_stub(vorna_6a_choice_body, replay::push_cell(vorna_pushed_sequence)), at(0x52664C)},
    {0,        Kind::entry,    close_6a,                                  entry(player_handlers_a, 313, vorna_6a_close_resume)},
    {0,        Kind::entry,    close_6a,                                  entry(player_handlers_b, 313, vorna_6a_close_handler)},
    {0x52F602, Kind::nop,      fja,                                       nops(13)},
    {0x52F602, Kind::jump_out, fja,                                       branch_stub(vorna_fja_card_body),                                       branch_on(&vorna_fja_card_taken, 0x52F62A, 0x52F60F)},
    {0x526925, Kind::nop,      fja,                                       nops(12)},
    {0x526925, Kind::call,     fja,                                       called_body(vorna_fja_choice_body)},
    {0x52692A, Kind::jump_out, fja,                                       choice_keeping_flags(fja_forced, {push_fja_sequence}),                                one_of(0x526536, 0x52653D)},
    {0x52377C, Kind::jump_out, fja,                                       choice_keeping_flags(fja_sequence_low_byte, {{}, load_speed_x}),                      one_of(0x5237A8, 0x523782)},
    {0,        Kind::routine,  fja,                                       routine_into(vorna_fja_routine_entry, vorna_fja_routine)},
    {0,        Kind::entry,    fja,                                       entry(player_handlers_a, 311, vorna_fja_handler)},
    {0x526752, Kind::op,       always,                                    field(&S::vorna_fa_activation_distance)},
    {0x52F64B, Kind::op,       always,                                    field(&S::vorna_fa_doll_speed_init)},
    {0x52F67B, Kind::op,       always,                                    cell(&once_widened<&S::vorna_fa_doll_speed_decr>)},
    {0x5137AB, Kind::u8,       on(&S::vorna_j6a_instant_land_cancel),     constant(8)},
    {0x5137AD, Kind::u8,       on(&S::vorna_j6a_instant_land_cancel),     constant(10)},
    {0x5137A0, Kind::u8,       always,                                    option(&S::vorna_j6a_land_cancel_frame)},
    {0,        Kind::step,     always,                                    compute_into(vorna_j6a_height, j6a_height)},
    {0x530190, Kind::op,       always,                                    cell(vorna_j6a_height)},
    {0,        Kind::step,     always,                                    store_into(vorna_j6a_gravity_onset_cell, option(&S::vorna_j6a_gravity_onset))},
    {0x51376F, Kind::jump_out, always,                                    choice_with_compare_flags(j6a_gravity_compare),                                      one_of(0x51378A, 0x513778)},
    {0x513731, Kind::u8,       simulator,                                 constant(100)},
    {0x5303D7, Kind::u8,       simulator,                                 constant(100)},
    {0x52F5AC, Kind::jump_out, simulator,                                 body_stub(vorna_simulator_body, replay::load_subsequence_zero_extended()), at(0x52F5B3)},
    {0x5138EC, Kind::nop,      on(&S::vorna_j2a_retain_momentum),         nops(24)},
    {0x513867, Kind::op,       j2a_alt,                                   cell(vorna_j2a_alt_constant)},
    {0x530478, Kind::jump_out, j2a_alt,                                   body_stub(vorna_j2a_object_body),                                       at(0x53049E)},
    {0x513B18, Kind::nop,      j8a_instant,                               nops(10)},
    {0x513B18, Kind::jump_out, j8a_instant,                               body_stub(vorna_j8a_land_body),                                         at(0x510AD8)},
    {0,        Kind::step,     always,                                    store_into(vorna_j8a_drop_frame_cell, option(&S::vorna_j8a_drop_frame))},
    {0x513ACA, Kind::jump_out, always,                                    choice_with_compare_flags(j8a_drop_compare),                                         one_of(0x513AD3, 0x513ADF)},
};

bool alt_a_enabled() {
    return balance_settings.vorna_dial_a_enable_alt_5a || balance_settings.vorna_dial_a_enable_alt_4a;
}

// |a.x - b.x| in f64, as the host's distance checks compare it.
double distance_x(const void* a, const void* b) {
    // Positions are widened to double before subtracting, unlike the single-precision distance in
    // vorna_alt_a_choice_body.
    return std::fabs(static_cast<double>(host::position_x(a)) - static_cast<double>(host::position_x(b)));
}

// Creates the sequence at x plus 30 times the facing direction and y plus dy, passing three
// parameters.
void create_in_front(void* p, int sequence, float dy, float parameters[3]) {
    int d = host::direction(p);
    host::game_create_object(p, sequence, host::position_x(p) + 30.0f * static_cast<float>(d),
                             host::position_y(p) + dy, d, 1, parameters, 3);
}

}  // namespace

// --- bodies ----------------------------------------------------------------------------------

void vorna_aaa_drop_body(hook::RegFrame* f) noexcept {
    void* p = object_in(f);
    // Acts only on tick 0 of frame 2: it calls the host routine on the object held in ecx with 28,
    // clears the slide flag, and sets speed_x to 15 with either alt A option on, 10 otherwise.
    if (host::frame_tick(p) != 0 || host::frame_index(p) != 2) return;
    host::game_routine_439490(reinterpret_cast<void*>(static_cast<uintptr_t>(f->ecx)), 28);
    write_field<uint8_t>(p, own::slide, 0);
    host::set_speed_x(p, alt_a_enabled() ? 15.0f : 10.0f);
}

// While the slide flag is set, speed_x drops 0.5 per call, so 1.2 goes to 0.7 and then 0.2, and
// then -0.3 is snapped to 0 and the flag cleared. A true 438c60 calls own slot 2 with 0 and stops;
// otherwise doll 821 is created on tick 1 of frame 1 in subsequence 0.
void HOST_CDECL vorna_alt_a_routine(void* p, uint32_t) noexcept {
    if (read_field<uint8_t>(p, own::slide) != 0) {
        host::set_speed_x(p, host::speed_x(p) - 0.5f);
        if (host::speed_x(p) < 0) {
            host::set_speed_x(p, 0);
            write_field<uint8_t>(p, own::slide, 0);
        }
    }
    if (host::game_routine_438c60(p)) {
        host::call_own_slot(p, 2, 0);
        return;
    }
    if (host::subsequence(p) != 0 || host::frame_tick(p) != 1 || host::frame_index(p) != 1) return;
    float h = 100.0f;
    // Sequence 320 aims at the opponent: the height is its y plus 100, clamped to 0..180, so an
    // opponent at 120 gives 180; with no opponent, nothing is created.
    if (host::sequence_id(p) == 320) {
        const void* opponent = host::opponent(p);
        if (!opponent) return;
        h = std::clamp(host::position_y(opponent) + 100.0f, 0.0f, 180.0f);
    }
    float parameters[3] = {30.0f, h, 0.0f};
    create_in_front(p, 821, h, parameters);
}

// Only in subsequences 1 and 2, and only while the owner is in 300, 330 or 320, is a nonzero doll
// state copied to the owner; a zero state is never copied.
void HOST_CDECL vorna_alt_a_doll_handler(void* doll, uint32_t) noexcept {
    uint16_t sub = host::subsequence(doll);
    if (sub != 1 && sub != 2) return;
    void* owner = host::owner(doll);
    if (!owner) return;
    int16_t s = host::sequence_id(owner);
    if ((s == 300 || s == 330 || s == 320) && host::object_state(doll) != 0)
        host::set_object_state(owner, host::object_state(doll));
}

void vorna_alt_a_choice_body(hook::RegFrame* f) noexcept {
    void* p = object_in(f);
    vorna_alt_a_choice = 301;
    const void* opponent = host::opponent(p);
    // Defaults to 301 and becomes 321 when the opponent is under 120 units away horizontally; with
    // no opponent it stays 301.
    if (opponent && std::fabs(host::position_x(opponent) - host::position_x(p)) < 120.0f) vorna_alt_a_choice = 321;
}

void vorna_2a_slide_decay(hook::RegFrame* f) noexcept {
    void* p = object_in(f);
    // Runs while the signed slide byte or the speed is positive; otherwise the host's speed is
    // left as it is.
    if (!(read_field<int8_t>(p, own::slide) > 0 || host::speed_x(p) > 0)) return;
    // Single precision on purpose: 6.01 exactly is not above the bound.
    if (static_cast<int16_t>(host::frame_index(p)) <= 4) {
        // On these frames a speed above 6.01 is held, and lower speeds lose 0.6 per call.
        if (!(host::speed_x(p) > 6.01f)) host::set_speed_x(p, host::speed_x(p) - 0.6f);
    } else {
        // Later frames decay geometrically: 10 becomes 6.6, then 4.322, and so on until the speed
        // goes negative, when speed and slide reset.
        host::set_speed_x(p, host::speed_x(p) * 0.67f - 0.1f);
    }
    if (host::speed_x(p) < 0) {
        host::set_speed_x(p, 0);
        write_field<uint8_t>(p, own::slide, 0);
    }
}

void vorna_2a_slide_start(hook::RegFrame* f) noexcept {
    void* p = object_in(f);
    // Below 6 the speed is raised to 6; at or above 6 it becomes 10, so 5 becomes 6 and 7 becomes
    // 10.
    host::set_speed_x(p, host::speed_x(p) < 6.0f ? 6.0f : 10.0f);
}

void HOST_CDECL vorna_2a_end_handler(void* p, uint32_t) noexcept {
    host::set_object_state(p, 0);
    write_field<uint8_t>(p, own::finished, 1);
}

void vorna_3a_spirit_body(hook::RegFrame* f) noexcept {
    void* object = object_in(f);
    void* target = read_field<void*>(object, own::target);
    void* record = read_field<void*>(object, own::frame_record);
    if (!target || !record) return;
    float ground = host::game_routine_4397f0(target);
    // Both sides are compared as double: a target above the ground line takes 70 spirit damage,
    // and one on or below it takes 50.
    uint16_t value = static_cast<double>(host::position_y(target)) > static_cast<double>(ground) ? 70 : 50;
    write_field<uint16_t>(record, own::frame_spirit_damage, value);
    // When the frame has a hit record, it gets kind 2 and strength 65; without one, only the
    // spirit damage changes.
    if (void* hit = read_field<void*>(record, own::frame_hit_record)) {
        write_field<uint32_t>(hit, own::hit_kind, 2);
        write_field<uint32_t>(hit, own::hit_strength, 65);
    }
}

void vorna_6a_choice_body(hook::RegFrame* f) noexcept {
    void* p = object_in(f);
    // Both cells start at 302 and move together to 313 when the opponent's distance is at most the
    // option, equality included; with no opponent they keep 302.
    vorna_pushed_sequence = vorna_variant_sequence = 302;
    const void* opponent = host::opponent(p);
    if (opponent && balance_settings.vorna_6a_activation_distance >= distance_x(p, opponent))
        vorna_pushed_sequence = vorna_variant_sequence = 313;
}

void HOST_CDECL vorna_6a_close_resume(void*, uint32_t) noexcept {
    // Redirects where player_handlers_a resumes for sequence 313 to the host's close-6A site.
    player_handlers_a_resume = host::sites::vorna::attacks::close_6a_resume;
}

void HOST_CDECL vorna_6a_close_handler(void* p, uint32_t) noexcept {
    // The landing lock is set on every call; the finishing steps run only once the slide byte
    // reads 0.
    write_field<uint8_t>(p, own::landing_lock, 1);
    if (read_field<uint8_t>(p, own::slide) != 0) return;
    host::game_routine_4636b0(p);
    write_field<uint32_t>(p, own::finished, 1);
    host::set_object_state(p, 0);
}

void vorna_fja_choice_body(hook::RegFrame* f) noexcept {
    void* p = object_in(f);
    const BalanceSettings& s = balance_settings;
    // Cleared first, so every early return leaves no forced sequence for fja_forced.
    vorna_fja_choice = 0;
    // Widened: direction times an input field must not overflow.
    int64_t d = host::direction(p);
    int64_t h = d * read_field<int32_t>(p, own::input_x);
    int64_t h2 = d * read_field<int32_t>(p, own::input_x_2);
    uint32_t choice = 306;
    // A back input on either input field picks 306, or 311 when mapped to j4A; otherwise, with
    // distance activation, a distance closer than the option picks 306 and a farther one 311, and
    // a missing opponent returns with no choice.
    if (h < 0 || h2 < 0) {
        choice = s.vorna_fja_move_mapped_to_j4a == 0 ? 306 : 311;
    } else if (s.vorna_fja_activate_by_distance) {
        const void* opponent = host::opponent(p);
        if (!opponent) return;
        choice = s.vorna_fja_activation_distance > distance_x(p, opponent) ? 306 : 311;
    }
    const void* record = read_field<const void*>(p, off::cancel_record);
    if (!record) return;
    int16_t level = read_field<int16_t>(record, off::cancel_level);
    // If the cancel record's level exceeds what 489610 reports for the chosen sequence, nothing is
    // forced.
    if (level > host::game_routine_489610(p, static_cast<int>(choice))) return;
    uint32_t state = host::object_state(p);
    // The choice is kept only from a sequence below 300 or a state other than 0 and 3, and the
    // forced-state field is reset along with it.
    if (host::sequence_id(p) < 300 || (state != 0 && state != 3)) {
        write_field<uint32_t>(p, off::forced_sequence_state, 0);
        vorna_fja_choice = choice;
    }
}

void vorna_fja_card_body(hook::RegFrame* f) noexcept {
    auto cx = static_cast<uint16_t>(f->ecx);
    auto ax = static_cast<int16_t>(f->eax);
    // Taken for cx 301 or 311 or a signed ax above 2; the flag is written on every call, so a call
    // that is not taken clears an older true.
    vorna_fja_card_taken = cx == 301 || cx == 311 || ax > 2;
    if (!vorna_fja_card_taken) return;
    void* record = read_field<void*>(object_in(f), own::frame_record);
    if (!record) return;
    auto gain = static_cast<uint16_t>(balance_settings.vorna_fa_card_gain);
    write_field<uint16_t>(record, own::frame_card_gain, gain);
    // The doubled gain is truncated to 16 bits, so a gain of 40000 stores 14464.
    write_field<uint16_t>(record, own::frame_card_gain_twice, static_cast<uint16_t>(gain * 2));
}

// Hands the generated routine's address to player_handlers_a as its extra call.
void HOST_CDECL vorna_fja_handler(void*, uint32_t) noexcept { player_handlers_a_extra_call = vorna_fja_routine_entry; }

void vorna_fja_routine(hook::RegFrame* f) noexcept {
    void* p = object_in(f);
    const BalanceSettings& s = balance_settings;
    // In subsequence 1, routine 487ca0 runs first, and a true 438c60 then calls own slot 2 with 0
    // and stops.
    if (host::subsequence(p) == 1) {
        host::game_routine_487ca0(p);
        if (host::game_routine_438c60(p)) {
            host::call_own_slot(p, 2, 0);
            return;
        }
    }
    // On the first sequence tick, both speeds are scaled by the multipliers; after that, gravity
    // is scaled up to and including the onset frame and plain gravity applies later, so with onset
    // 3, frame 3 still uses the multiplier.
    if (static_cast<uint16_t>(host::sequence_tick(p)) == 0) {
        host::set_speed_x(p, host::speed_x(p) * s.vorna_fja_h_multiplier);
        host::set_speed_y(p, host::speed_y(p) * s.vorna_fja_v_multiplier);
    } else if (static_cast<int16_t>(host::frame_index(p)) <= static_cast<int16_t>(s.vorna_fja_gravity_onset)) {
        host::set_speed_y(p, host::speed_y(p) - host::gravity(p) * s.vorna_fja_initial_gravity_multiplier);
    } else {
        host::set_speed_y(p, host::speed_y(p) - host::gravity(p));
    }
    // On landing: own slot 2 with 10, y set to what 4397f0 returns, then 4636b0, and nothing else
    // on this call.
    if (host::game_routine_487ea0(p)) {
        host::call_own_slot(p, 2, 10);
        host::set_position_y(p, host::game_routine_4397f0(p));
        host::game_routine_4636b0(p);
        return;
    }
    if (host::game_routine_438c60(p)) host::call_own_slot(p, 2, 0);
    // Own slot 2 with 9 at the very start of subsequence 1; the 849 object is created on tick 0 of
    // frame 2 in subsequence 0, 100 up and 30 ahead.
    if (host::subsequence(p) == 1 && host::frame_index(p) == 0 && host::frame_tick(p) == 0 && host::sequence_tick(p) == 0)
        host::call_own_slot(p, 2, 9);
    if (host::subsequence(p) == 0 && host::frame_tick(p) == 0 && host::frame_index(p) == 2) {
        float parameters[3] = {100.0f, 0.0f, 1.0f};
        create_in_front(p, 849, 100.0f, parameters);
    }
}

void vorna_simulator_body(hook::RegFrame* f) noexcept {
    void* p = object_in(f);
    uint16_t sub = host::subsequence(p);
    // The scale is set to 2.0 on both axes only on the first tick of subsequence 14 or 15.
    if ((sub != 14 && sub != 15) || host::sequence_tick(p) != 0) return;
    write_field<float>(p, host::layout::scale_x, 2.0f);
    write_field<float>(p, host::layout::scale_y, 2.0f);
}

void vorna_j2a_object_body(hook::RegFrame* f) noexcept {
    void* object = object_in(f);
    // At the very start of subsequence 18 the object finishes and its state is cleared; otherwise
    // a nonzero state is copied onto the owner when there is one.
    if (host::subsequence(object) == 18 && host::frame_index(object) == 0 && host::frame_tick(object) == 0 &&
        host::sequence_tick(object) == 0) {
        write_field<uint8_t>(object, own::finished, 1);
        host::set_object_state(object, 0);
        return;
    }
    if (host::object_state(object) == 0) return;
    if (void* owner = host::owner(object)) host::set_object_state(owner, host::object_state(object));
}

// A landing during j8A goes straight to own slot 2 with 10.
void vorna_j8a_land_body(hook::RegFrame* f) noexcept { host::call_own_slot(object_in(f), 2, 10); }

void install_vorna_attack_patches() { write_rows("vorna attacks", kAttackRows, balance_settings); }

}  // namespace nextvesk::balance
