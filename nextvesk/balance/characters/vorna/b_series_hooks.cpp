// Vorna's B-series group: which sequence a B input starts, the bullets' near test, spirit and
// expiry timings, the slow bullet speed, the fast 5B and fast jB timings, the return on cancel and
// the jB bullets while landing. The table in the order it is written, then the bodies.
#include "nextvesk/balance/characters/vorna/b_series_hooks.h"

#include <cmath>

#include "host/balance_routines.h"
#include "host/character_routines.h"
#include "host/characters/vorna.h"
#include "host/object_fields.h"
#include "nextvesk/balance/body_support.h"
#include "nextvesk/balance/character_installers.h"
#include "nextvesk/balance/characters/vorna/b_series_direct_shots.h"
#include "nextvesk/balance/dispatch_tables.h"
#include "nextvesk/balance/characters/vorna/b_series_orbits.h"
#include "nextvesk/balance/characters/vorna/vorna_shared.h"
#include "nextvesk/balance/patch_rows.h"
#include "nextvesk/balance/replayed_code.h"

namespace nextvesk::balance {

namespace x86 = asmjit::x86;
namespace off = host::offsets;
namespace vorna = host::offsets::vorna;
namespace site = host::sites::vorna;
using host::read_field;

// Per side. Each B input body clears it and sets it to 1 for a backward 4B or j4B;
// vorna_b_near_body reads it through the bullet's owner.
uint8_t vorna_back_b_flags[2] = {};
// The address where the fast 5B and fast jB stubs resume. Their bodies rewrite it on every run
// before the stub jumps through it.
ResumeCell vorna_b_continuation = site::fast_5b_default;
// These three are set at install to 0, 2 and 2 by the fast_jb step rows, and fast_jb_test compares
// them with subsequence, frame index and frame tick.
int32_t vorna_fast_jb_subsequence = 0;
int32_t vorna_fast_jb_frame = 0;
int32_t vorna_fast_jb_tick = 0;
// Filled by a step row that comes before the three op rows pointing at it, so the setting is in
// place before those operands use the cell.
float vorna_b_slow_speed_cell = 0;
// Set to 1 by the j2b and j8b step rows; the input bodies test them to redirect 406 to 456 and 404
// to 457.
uint8_t vorna_j2b_enabled = 0;
uint8_t vorna_j8b_enabled = 0;
// Rewritten by vorna_b_near_body on every run; starts at the far address.
ResumeCell vorna_b_object_continuation = site::b_bullet_far;
const float vorna_fast_5b_speed = -74.0f;

namespace {

// Pushes vorna_pushed_sequence after the input bodies, so the sequence chosen by choose is the
// value pushed.
const hook::Emitter push_sequence = replay::push_cell(vorna_pushed_sequence);
// Extra emitters that load 1 into edi and ebx for the fast 5B and fast jB stubs.
const hook::Emitter edi_one = replay::load_constant(x86::edi, 1);
const hook::Emitter ebx_one = replay::load_constant(x86::ebx, 1);

// 600 when return on spell cancel is set, otherwise 999.
uint32_t return_on_cancel(const S& s) { return s.vorna_b_series_return_on_spell_cancel ? 600 : 999; }

const Gate fast_5b = on(&S::vorna_b_series_enable_fast_5b);
const Gate fast_jb = on(&S::vorna_b_series_enable_fast_jb);
const Gate return_on_cancel_gate = on(&S::vorna_b_series_disable_return_on_cancel);
const Gate qel = on(&S::vorna_b_series_qel_bullet_pattern);
// j2B and j8B each ask for the B-series installer; whichever comes first runs it.
bool b_series_not_installed(const S&) { return vorna_b_series_installed == 0; }
const Gate j2b = on(&S::vorna_b_series_enable_j2b);
const Gate j8b = on(&S::vorna_b_series_enable_j8b);
// all_of requires both the option and vorna_b_series_installed still being 0.
const Gate j2b_installs = all_of(on(&S::vorna_b_series_enable_j2b), when(b_series_not_installed));
const Gate j8b_installs = all_of(on(&S::vorna_b_series_enable_j8b), when(b_series_not_installed));

// write_rows writes these in order. Each row with site 0 has no host address and is a step,
// routine or entry, so cells are filled before the rows that use them. Example: the slow speed
// store comes before the three op rows that point at that cell. Direct 5B and j5B register a
// routine and then a player_handlers_a entry per sequence. The alt 6B and j6B rows retarget four
// constants to 451 and 455 and add an a and a b handler for each.
const Row kVornaBSeriesRows[] = {
    // site    kind            gate                                              value or stub                                             continues at
    {0x528AB5, Kind::jump_out, always,                                           body_stub(vorna_b_near_body),                             via(&vorna_b_object_continuation)},
    {0x526AD4, Kind::jump_out, always,                                           body_stub(vorna_b_input_400, push_sequence),              at(site::b_input_continue)},
    {0x526BD6, Kind::jump_out, always,                                           body_stub(vorna_b_input_404, push_sequence),              at(site::b_input_continue)},
    {0x526B35, Kind::jump_out, always,                                           body_stub(vorna_b_input_406, push_sequence),              at(site::b_input_continue)},
    {0x51406C, Kind::u8,       always,                                           option(&S::vorna_spirit_sp_delay_b)},
    {0x514200, Kind::u8,       always,                                           option(&S::vorna_spirit_sp_delay_b)},
    {0x514364, Kind::u8,       always,                                           option(&S::vorna_spirit_sp_delay_b)},
    {0x5144D5, Kind::u8,       always,                                           option(&S::vorna_spirit_sp_delay_b)},
    {0x514699, Kind::u8,       always,                                           option(&S::vorna_spirit_sp_delay_b)},
    {0x528C82, Kind::u8,       always,                                           option(&S::vorna_b_series_expiration_delay)},
    {0,        Kind::step,     always,                                           store_into(vorna_b_slow_speed_cell, &S::vorna_b_series_slow_bullet_speed)},
    {0x528E60, Kind::op,       always,                                           cell(vorna_b_slow_speed_cell)},
    {0x528C51, Kind::op,       always,                                           cell(vorna_b_slow_speed_cell)},
    {0x528CAE, Kind::op,       always,                                           cell(vorna_b_slow_speed_cell)},
    {0x514559, Kind::u8,       on(&S::vorna_b_series_extend_jb_recovery),        constant(40)},
    {0,        Kind::routine,  on(&S::vorna_b_series_enable_direct_5b),          routine_into(vorna_5b_routine_entry, vorna_5b_routine)},
    {0,        Kind::entry,    on(&S::vorna_b_series_enable_direct_5b),          entry(player_handlers_a, 400, vorna_direct_5b_handler)},
    {0,        Kind::routine,  on(&S::vorna_b_series_enable_direct_j5b),         routine_into(vorna_j5b_routine_entry, vorna_j5b_routine)},
    {0,        Kind::entry,    on(&S::vorna_b_series_enable_direct_j5b),         entry(player_handlers_a, 404, vorna_direct_j5b_handler)},
    {0,        Kind::entry,    on(&S::vorna_b_series_enable_direct_j5b),         entry(player_handlers_a, 406, vorna_direct_j5b_handler)},
    {0x513FE4, Kind::op,       fast_5b,                                          cell(vorna_fast_5b_speed)},
    {0x513FA7, Kind::jump_out, fast_5b,                                          body_stub(vorna_fast_5b_body, edi_one),                   via(&vorna_b_continuation)},
    {0,        Kind::step,     fast_jb,                                          store_into(vorna_fast_jb_subsequence, constant(0))},
    {0,        Kind::step,     fast_jb,                                          store_into(vorna_fast_jb_frame, constant(2))},
    {0,        Kind::step,     fast_jb,                                          store_into(vorna_fast_jb_tick, constant(2))},
    {0x514410, Kind::jump_out, fast_jb,                                          body_stub(vorna_fast_jb_body_51444b, ebx_one),            via(&vorna_b_continuation)},
    {0x51479C, Kind::jump_out, fast_jb,                                          body_stub(vorna_fast_jb_body_5147d7, ebx_one),            via(&vorna_b_continuation)},
    {0,        Kind::step,     j2b_installs,                                     run(install_vorna_b_series_patches)},
    {0,        Kind::routine,  j2b,                                              routine_into(vorna_j2b_air_routine_entry, vorna_j2b_air_routine)},
    {0,        Kind::entry,    j2b,                                              entry(player_handlers_a, 456, vorna_j2b_handler)},
    {0,        Kind::entry,    j2b,                                              entry(player_handlers_b, 456, vorna_b_orbit_end_handler)},
    {0x526B1B, Kind::u32,      j2b,                                              constant(456)},
    {0,        Kind::step,     j2b,                                              store_into(vorna_j2b_enabled, constant(1))},
    {0,        Kind::step,     j8b_installs,                                     run(install_vorna_b_series_patches)},
    {0,        Kind::routine,  j8b,                                              routine_into(vorna_j8b_air_routine_entry, vorna_j8b_air_routine)},
    {0,        Kind::entry,    j8b,                                              entry(player_handlers_a, 457, vorna_j8b_handler)},
    {0,        Kind::entry,    j8b,                                              entry(player_handlers_b, 457, vorna_b_orbit_end_handler)},
    {0,        Kind::step,     j8b,                                              store_into(vorna_j8b_enabled, constant(1))},
    {0x528677, Kind::u16,      return_on_cancel_gate,                            constant(0xFFFF)},
    {0x528680, Kind::u16,      return_on_cancel_gate,                            computed(return_on_cancel)},
    {0x528820, Kind::jump_out, qel,                                              body_stub(vorna_b_qel_pattern_body),                      at(site::qel_continue)},
    {0x5272E0, Kind::nop,      qel,                                              nops(31)},
    {0x528EFD, Kind::nop,      qel,                                              nops(31)},
    {0x528C16, Kind::nop,      qel,                                              nops(31)},
    {0,        Kind::entry,    qel,                                              entry(object_handlers_b, 803, vorna_remember_owner_sequence)},
    {0x5286E0, Kind::u8,       on(&S::vorna_b_series_jb_bullets_while_landing),  constant(9)},
    {0x526A5C, Kind::u32,      on(&S::vorna_b_series_alt_6b_j6b),                constant(451)},
    {0x526A77, Kind::u32,      on(&S::vorna_b_series_alt_6b_j6b),                constant(451)},
    {0x526B6A, Kind::u32,      on(&S::vorna_b_series_alt_6b_j6b),                constant(455)},
    {0x526B85, Kind::u32,      on(&S::vorna_b_series_alt_6b_j6b),                constant(455)},
    {0,        Kind::entry,    on(&S::vorna_b_series_alt_6b_j6b),                entry(player_handlers_b, 451, vorna_alt_6b_end_ground)},
    {0,        Kind::entry,    on(&S::vorna_b_series_alt_6b_j6b),                entry(player_handlers_b, 455, vorna_alt_6b_end_air)},
    {0,        Kind::entry,    on(&S::vorna_b_series_alt_6b_j6b),                entry(player_handlers_a, 451, vorna_alt_6b_ground)},
    {0,        Kind::entry,    on(&S::vorna_b_series_alt_6b_j6b),                entry(player_handlers_a, 455, vorna_alt_6b_air)},
};

// The side's entry, whatever index the host gives: side = index mod 2.
uint8_t& back_b_flag(const void* player) { return vorna_back_b_flags[host::side(player)]; }

// True when either horizontal input field is negative.
bool backward_input(const void* p) {
    return read_field<int32_t>(p, vorna::input_horizontal_1) < 0 || read_field<int32_t>(p, vorna::input_horizontal_2) < 0;
}
// True when either vertical input field is negative.
bool upward_input(const void* p) {
    return read_field<int32_t>(p, vorna::input_vertical_1) < 0 || read_field<int32_t>(p, vorna::input_vertical_2) < 0;
}
// The backward 4B/j4B mark: the option, the host's level of the sequence, then the input.
bool marks_backward(void* p, int sequence) {
    // Short-circuits, so game_routine_489610 is not called while the option is off.
    return balance_settings.vorna_b_series_enable_4b_j4b && host::game_routine_489610(p, sequence) != 0 && backward_input(p);
}
// Writes both cells; the stub's push_sequence emitter then pushes vorna_pushed_sequence.
void choose(uint32_t sequence) {
    vorna_pushed_sequence = sequence;
    vorna_variant_sequence = sequence;
}

void fast_jb_test(hook::RegFrame* f, uint32_t exit) {
    const void* p = object_in(f);
    // Reset to the default on every run, so the exit is taken only on the exact frame. Example:
    // subsequence 0, frame 2, tick 2 with the install values.
    vorna_b_continuation = site::fast_jb_default;
    if (static_cast<int16_t>(host::subsequence(p)) == vorna_fast_jb_subsequence &&
        static_cast<int16_t>(host::frame_index(p)) == vorna_fast_jb_frame &&
        static_cast<int16_t>(host::frame_tick(p)) == vorna_fast_jb_tick)
        vorna_b_continuation = exit;
}

}  // namespace

// Installs the rows in kVornaBSeriesRows against the current balance_settings.
void install_vorna_b_series_group_patches() { write_rows("vorna B series", kVornaBSeriesRows, balance_settings); }

void vorna_b_input_400(hook::RegFrame* f) noexcept {
    void* p = object_in(f);
    // Cleared first, so a mark from an earlier B never carries into this one.
    back_b_flag(p) = 0;
    choose(400);
    if (marks_backward(p, 400)) back_b_flag(p) = 1;
}

void vorna_b_input_404(hook::RegFrame* f) noexcept {
    void* p = object_in(f);
    back_b_flag(p) = 0;
    // j8B is tested before the 404 default: with the option on, a nonzero host level of 404 and an
    // upward input, the move becomes 457 with no backward mark.
    if (vorna_j8b_enabled && host::game_routine_489610(p, 404) != 0 && upward_input(p)) {
        choose(457);
        return;
    }
    choose(404);
    if (marks_backward(p, 404)) back_b_flag(p) = 1;
}

void vorna_b_input_406(hook::RegFrame* f) noexcept {
    void* p = object_in(f);
    back_b_flag(p) = 0;
    // With j2B on, every 406 input becomes 456 with no input test at all.
    if (vorna_j2b_enabled) {
        choose(456);
        return;
    }
    choose(406);
    // Unlike 400 and 404, the 406 mark does not consult game_routine_489610.
    if (balance_settings.vorna_b_series_enable_4b_j4b && backward_input(p)) back_b_flag(p) = 1;
}

void vorna_b_near_body(hook::RegFrame* f) noexcept {
    const void* bullet = object_in(f);
    const void* owner = host::owner(bullet);
    const void* target = host::opponent(bullet);
    // Near when any one holds: the owner's backward flag, a bullet tick of 6 or more, or a target
    // within 300 horizontally (bullet at 100 and target at 350 is 250, so near). A null owner or
    // target only drops its own test.
    bool near = (owner && back_b_flag(owner) == 1) || static_cast<int32_t>(host::sequence_tick(bullet)) >= 6 ||
                (target && std::fabs(host::position_x(target) - host::position_x(bullet)) < 300.0f);
    vorna_b_object_continuation = near ? site::b_bullet_near : site::b_bullet_far;
}

void vorna_fast_5b_body(hook::RegFrame* f) noexcept {
    const void* p = object_in(f);
    // Early only at subsequence 0, frame index 3, frame tick 1; every other frame resumes at the
    // default.
    bool early = host::subsequence(p) == 0 && host::frame_index(p) == 3 && host::frame_tick(p) == 1;
    vorna_b_continuation = early ? site::fast_5b_early : site::fast_5b_default;
}

// Both sites share one test and differ only in the exit they take on a match.
void vorna_fast_jb_body_51444b(hook::RegFrame* f) noexcept { fast_jb_test(f, site::fast_jb_exit_51444b); }
void vorna_fast_jb_body_5147d7(hook::RegFrame* f) noexcept { fast_jb_test(f, site::fast_jb_exit_5147d7); }

namespace {

constexpr int32_t kRandomBulletColours = 4;  // the "random" value of vorna_b_series_bullet_colors

}  // namespace

void vorna_b_qel_pattern_body(hook::RegFrame* f) noexcept {
    void* launcher = object_in(f);
    void* owner = host::owner(launcher);
    const void* target = host::opponent(launcher);
    // With no owner or no target, no bullets are made.
    if (!owner || !target) return;
    host::game_routine_464980(owner, 0);
    float a = vorna_aim_angle(launcher, target);
    // The upper clamp is 80 when the launcher's stored sequence is 406 and 20 otherwise; the lower
    // clamp is -20 in both cases.
    const float upper = read_field<uint32_t>(launcher, vorna::owner_sequence_at_creation) == 406 ? 80.0f : 20.0f;
    if (a < -20.0f) a = -20.0f;
    if (a > upper) a = upper;
    // Stores the clamped angle before the random spread of game_random(20) less 10 is added.
    host::write_field<float>(launcher, vorna::last_aim_angle, a);
    const float angle = a + static_cast<float>(host::game_random(20)) - 10.0f;
    const uint16_t fired = read_field<uint16_t>(launcher, vorna::bullets_fired);
    int32_t colour;
    if (balance_settings.vorna_b_series_bullet_colors == kRandomBulletColours) {
        // In random mode the first bullet writes game_random(6) + 1 into
        // owner_sequence_at_creation, and every later bullet of this launcher reads that same
        // value back.
        if (fired == 0) host::write_field<uint32_t>(launcher, vorna::owner_sequence_at_creation, host::game_random(6) + 1);
        colour = static_cast<int32_t>(read_field<uint32_t>(launcher, vorna::owner_sequence_at_creation));
    } else {
        // Cycles through 1 to 6 and then 0: fired 6 gives 7 % 7 = 0.
        colour = (static_cast<int16_t>(fired) + 1) % 7;
    }
    const auto* parameters = read_field<const float*>(launcher, vorna::parameters);
    // A second parameter within (39.9, 40.1) selects object 804 at speed 30; anything else,
    // including null parameters, selects 800 at 12.5.
    const bool fast = parameters && parameters[1] > 39.9f && parameters[1] < 40.1f;
    const int d = host::direction(launcher);
    const float x = host::position_x(launcher) + static_cast<float>(20 * d), y = host::position_y(launcher) + 5.0f;
    float bullet[4] = {angle, fast ? 30.0f : 12.5f, static_cast<float>(colour), 0.0f};
    host::create_through_own_slot17(launcher, fast ? 804 : 800, x, y, d, bullet, 4);
    // Counted once per call although each call makes two bullets: the second has the same angle
    // and its colour raised by 7.
    host::write_field<uint16_t>(launcher, vorna::bullets_fired, static_cast<uint16_t>(fired + 1));
    bullet[2] = static_cast<float>(colour + 7);
    host::create_through_own_slot17(launcher, fast ? 804 : 800, x, y, d, bullet, 4);
}

}  // namespace nextvesk::balance
