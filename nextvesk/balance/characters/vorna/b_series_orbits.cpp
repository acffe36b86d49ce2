// Vorna's j2B and j8B: the B-series installer's table, then the orbit records, the handlers of the
// two moves and 402, their air routine, and the bodies on the B bullet object.
#include "nextvesk/balance/characters/vorna/b_series_orbits.h"

#include <cmath>

#include "host/balance_routines.h"
#include "host/character_routines.h"
#include "host/characters/vorna.h"
#include "host/object_fields.h"
#include "nextvesk/balance/body_support.h"
#include "nextvesk/balance/character_installers.h"
#include "nextvesk/balance/characters/vorna/b_series_hooks.h"
#include "nextvesk/balance/characters/vorna/vorna_shared.h"
#include "nextvesk/balance/dispatch_tables.h"
#include "nextvesk/balance/patch_rows.h"
#include "nextvesk/balance/replayed_code.h"

namespace nextvesk::balance {

namespace x86 = asmjit::x86;
namespace vorna = host::offsets::vorna;
namespace site = host::sites::vorna;
using host::write_field;

// One orbit record per side, picked by host::side of the player. The move handlers write it on the
// player's ticks, and the orbit body reads and advances it on each bullet's tick, so every bullet
// of one side shares a single record.
VornaBOrbit vorna_b_orbit[2] = {};
OnceFlag vorna_b_series_installed = 0;
uint32_t vorna_j2b_air_routine_entry = 0;
uint32_t vorna_j8b_air_routine_entry = 0;

namespace {

// The sequence ids the route body tests a bullet's owner against. 402 and 404 are also written
// into the host at the 0x5269EE and 0x526B1B rows.
constexpr uint32_t kSequence402 = 402;
constexpr uint32_t kJ5b404 = 404;
constexpr uint32_t kJ2b = 456;
constexpr uint32_t kJ8b = 457;

// Where the host pushed its own sequence, 402 is chosen and pushed, as the B-input stubs do.
void choose_and_push_402(x86::Assembler& a) {
    // Both cells are set before the push, so later stubs that read either cell see 402 rather than
    // what an earlier input left there.
    a.mov(x86::dword_ptr(address_of_object(&vorna_pushed_sequence)), kSequence402);
    a.mov(x86::dword_ptr(address_of_object(&vorna_variant_sequence)), kSequence402);
    a.push(kSequence402);
}

// The host's store at 0x527C2D would put its own motion into the bullet: its value is taken off
// the FPU so the stack stays balanced, and the orbit body moves the bullet instead.
const Row kVornaBSeriesInstallerRows[] = {
    // site    kind            gate    value or stub                                                       continues at
    {0,        Kind::step,     always, store_into(vorna_b_series_installed, constant(1))},
    {0x527C2D, Kind::jump_out, always, replay_first(replay::pop_fpu_to_scratch(), vorna_b_orbit_body),     at(site::b_orbit_continue)},
    {0x527B4E, Kind::jump_out, always, body_stub(vorna_b_object_route_body),                               via(&vorna_b_object_continuation)},
    {0x526B1B, Kind::u32,      always, constant(kJ5b404)},
    {0x5269EE, Kind::jump_out, always, assembly(choose_and_push_402),                                       at(site::b_input_continue)},
    {0,        Kind::entry,    always, entry(player_handlers_a, kSequence402, vorna_b_402_handler)},
};

// Turns the host's integer direction into a float multiplier for the position arithmetic.
float as_float(int d) { return static_cast<float>(d); }

// The owner's side picks the record, so a bullet and the player who fired it share the same
// record.
VornaBOrbit& vorna_b_orbit_of(const void* player) { return vorna_b_orbit[host::side(player)]; }

// Narrowed to int16, so the switch and the comparisons below treat the subsequence as signed.
int16_t subsequence_of(const void* o) { return static_cast<int16_t>(host::subsequence(o)); }
int32_t tick_of(const void* o) { return static_cast<int32_t>(host::sequence_tick(o)); }
// True only on tick 0 of subsequence 0. The handlers use it to set the record up once per move,
// not on every tick.
bool first_tick_of_move(const void* p) { return host::subsequence(p) == 0 && host::sequence_tick(p) == 0; }

// The orbit's centre follows the player: beside her by the radius, `above` over her position.
void follow(const void* player, VornaBOrbit& r, float above) {
    // With direction d, centre_x = x + (20 + radius)·d. For example, d = 1 and radius 110 give x +
    // 130, and d = -1 gives x - 130.
    const float d = as_float(host::direction(player));
    r.centre_x = host::position_x(player) + 20.0f * d + r.radius * d;
    r.centre_y = host::position_y(player) + 90.0f + above;
}

}  // namespace

// Writes the B-series rows with the current settings. The step row then sets
// vorna_b_series_installed.
void install_vorna_b_series_patches() { write_rows("vorna B-series installer", kVornaBSeriesInstallerRows, balance_settings); }

void vorna_b_orbit_start(const void* player, VornaBOrbit& r, uint32_t sequence, float radius, float a0,
                         float y_scale) noexcept {
    const int d = host::direction(player);
    r.facing = d;
    r.move_id = sequence;
    // Orbit moves place the bullet directly. Only the 402 path in the orbit body reads vx and vy,
    // so they are zeroed here.
    r.vx = r.vy = 0.0f;
    // angle and angle0 both start at a0, so the first step places the bullet at a0 before the
    // record turns.
    r.angle = r.angle0 = a0;
    // The step takes the facing's sign, so the orbit turns the opposite way when she faces the
    // other side.
    r.step = 0.0436332f * as_float(d);
    r.y_scale = y_scale;
    r.radius = radius;
    // Centres with no extra height. j8B's handler calls follow again straight after with 120,
    // which replaces this centre_y.
    follow(player, r, 0.0f);
}

void vorna_b_orbit_step(void* bullet, VornaBOrbit& r, float scale) noexcept {
    const float tick = static_cast<float>(tick_of(bullet));
    float t = 0.0f;
    // The bullet's time t depends on its subsequence. With scale 10, subsequence 8 and tick 2 give
    // t = 30 + 1 + 2 = 33. Any other subsequence gives t = 0, which puts the angle back to angle0.
    switch (subsequence_of(bullet)) {
        case 7: t = tick * scale; break;
        case 8: t = 3.0f * scale + 1.0f + tick; break;
        case 9: t = 3.0f * scale + 3.0f + tick; break;
        case 5: t = 3.0f * scale + 42.0f + tick; break;
        default: break;
    }
    // The position uses the angle left by the previous call. The angle computed at the end takes
    // effect on the next tick.
    host::set_position_x(bullet, std::cos(r.angle) * r.radius + r.centre_x);
    host::set_position_y(bullet, std::sin(r.angle) * r.radius * r.y_scale + r.centre_y);
    r.angle = r.step * t + r.angle0;
}

// Acts only on the move's first tick. It zeroes the side's record, so the orbit body sends the
// bullet straight at vx 27.5 instead of orbiting.
void HOST_CDECL vorna_b_402_handler(void* player, uint32_t) noexcept {
    if (!first_tick_of_move(player)) return;
    VornaBOrbit& r = vorna_b_orbit_of(player);
    // Only angle0 survives the reset. vy, the radius and the centre all go to zero.
    const float angle0 = r.angle0;
    r = VornaBOrbit{};
    r.move_id = kSequence402;
    r.vx = 27.5f;
    r.angle0 = angle0;
}

void HOST_CDECL vorna_j2b_handler(void* player, uint32_t) noexcept {
    // Set on every tick, so each tick of j2B asks the dispatcher for the j2B air routine as well.
    player_handlers_a_extra_call = vorna_j2b_air_routine_entry;
    VornaBOrbit& r = vorna_b_orbit_of(player);
    if (first_tick_of_move(player)) {
        // The start angle puts the first bullet at the spawn point. For d = 1: angle -π, centre x
        // + 130, bullet at x + 130 - 110 = x + 20. For d = -1: angle 0, centre x - 130, bullet at
        // x - 20. Both match the air routine's spawn x + 20·d.
        const float a0 = host::direction(player) < 0 ? 0.0f : -3.14159265f;
        vorna_b_orbit_start(player, r, kJ2b, 110.0f, a0, 0.67f);
    }
    follow(player, r, 0.0f);
}

void HOST_CDECL vorna_j8b_handler(void* player, uint32_t) noexcept {
    player_handlers_a_extra_call = vorna_j8b_air_routine_entry;
    VornaBOrbit& r = vorna_b_orbit_of(player);
    // Radius 50 and angle 4.71239, where the cosine is about 0, put the bullet's x at the centre,
    // x + 70·d.
    if (first_tick_of_move(player)) vorna_b_orbit_start(player, r, kJ8b, 50.0f, 4.71239f, 1.67f);
    // The centre is kept 120 higher than j2B's and follows the player on every tick.
    follow(player, r, 120.0f);
}

void HOST_CDECL vorna_b_orbit_end_handler(void* player, uint32_t) noexcept {
    // Cuts speed to a fifth, clears the state, sets gravity 0.6 and clears both move-end fields.
    host::set_speed_x(player, host::speed_x(player) * 0.2f);
    host::set_speed_y(player, host::speed_y(player) * 0.2f);
    host::set_object_state(player, 0);
    write_field<uint8_t>(player, vorna::move_flag_7f4, 1);
    host::set_gravity(player, 0.6f);
    write_field<uint32_t>(player, vorna::move_end_7d0, 0);
    write_field<uint32_t>(player, vorna::move_end_7d6, 0);
}

void vorna_jb_air_routine(void* p, int n) noexcept {
    // The first frame of subsequence 0 sets state 1.
    if (host::subsequence(p) == 0 && host::frame_index(p) == 0) host::set_object_state(p, 1);
    if (subsequence_of(p) == 5) host::game_routine_487ca0(p);
    // Subsequence 4 falls by the full gravity here, and by half again in the sub >= 3 branch
    // below: 1.5 times gravity per tick.
    if (subsequence_of(p) == 4) host::set_speed_y(p, host::speed_y(p) - host::gravity(p));
    // Landing ends the air part; the routine goes on with what the host's slot made of the move.
    if (host::game_routine_487ea0(p) && subsequence_of(p) <= 4) {
        host::call_own_slot(p, 3, 5);
        host::set_position_y(p, host::game_routine_4397f0(p));
        host::game_routine_4636b0(p);
    }
    if (host::game_routine_438c60(p)) host::call_own_slot(p, 2, 0);
    // Only the very first tick of subsequence 5 calls slot 2 with 9.
    if (subsequence_of(p) == 5 && host::frame_index(p) == 0 && host::frame_tick(p) == 0 && host::sequence_tick(p) == 0)
        host::call_own_slot(p, 2, 9);
    // Read after the calls above, because any of them may already have moved the move to another
    // subsequence.
    const int16_t sub = subsequence_of(p);
    if (sub == 0) {
        // Fires object 801 on the first tick of frame n: frame 4 for j2B, frame 2 for j8B. It
        // spawns 20·d ahead and 90 up, the same point the orbit starts from.
        if (host::frame_index(p) == n && host::frame_tick(p) == 0) {
            const int d = host::direction(p);
            const float parameters[3] = {0.0f, 0.0f, 7.0f};
            host::game_create_object(p, 801, host::position_x(p) + 20.0f * as_float(d), host::position_y(p) + 90.0f, d, 1,
                                     parameters, 3);
            host::game_routine_464980(p, 2);
        }
        // On tick 11 of subsequence 0 the move commits: state 1, the 487870 call with 30, and 200
        // spirit spent with the B delay option.
        if (host::sequence_tick(p) == 11) {
            host::set_object_state(p, 1);
            host::game_routine_487870(p, 30);
            host::game_consume_spirit(p, 200, balance_settings.vorna_spirit_sp_delay_b);
        }
    } else if (sub == 2) {
        // Subsequence 2 falls with a fifth of gravity from tick 8, and calls slot 5 from tick 24
        // on.
        if (tick_of(p) >= 24) host::call_own_slot(p, 5);
        if (tick_of(p) >= 8) host::set_speed_y(p, host::speed_y(p) - host::gravity(p) * 0.2f);
    } else if (sub >= 3) {
        host::set_speed_y(p, host::speed_y(p) - host::gravity(p) * 0.5f);
        // Subsequence 3 leaves through slot 3 with 4 once its tick reaches 20.
        if (sub == 3 && tick_of(p) >= 20) host::call_own_slot(p, 3, 4);
    }
}

void vorna_j2b_air_routine(hook::RegFrame* f) noexcept { vorna_jb_air_routine(object_in(f), 4); }
void vorna_j8b_air_routine(hook::RegFrame* f) noexcept { vorna_jb_air_routine(object_in(f), 2); }

// Runs after the host's own motion store has been popped. A bullet with no owner therefore does
// not move on that tick.
void vorna_b_orbit_body(hook::RegFrame* f) noexcept {
    void* bullet = object_in(f);
    const void* owner = host::owner(bullet);
    if (!owner) return;
    VornaBOrbit& r = vorna_b_orbit_of(owner);
    // The owner's record decides the motion: j8B orbits with scale 7.5, j2B with 10, and anything
    // else moves in a straight line.
    if (r.move_id == kJ8b) {
        vorna_b_orbit_step(bullet, r, 7.5f);
        return;
    }
    if (r.move_id == kJ2b) {
        vorna_b_orbit_step(bullet, r, 10.0f);
        return;
    }
    // The first tick of subsequence 7 loads the record's speed. After a 402 start that is vx 27.5
    // and vy 0.
    if (subsequence_of(bullet) == 7 && host::sequence_tick(bullet) == 0) {
        host::set_speed_x(bullet, r.vx);
        host::set_speed_y(bullet, r.vy);
    }
    // The horizontal speed is multiplied by the bullet's direction, so a positive vx always moves
    // forward.
    host::set_position_x(bullet, host::position_x(bullet) + as_float(host::direction(bullet)) * host::speed_x(bullet));
    host::set_position_y(bullet, host::position_y(bullet) + host::speed_y(bullet));
}

void vorna_b_object_route_body(hook::RegFrame* f) noexcept {
    const void* bullet = object_in(f);
    const void* owner = host::owner(bullet);
    // Past subsequence 9 the bullet follows the move whatever its owner is doing.
    bool follows = subsequence_of(bullet) > 9;
    if (!follows && owner) {
        const auto s = static_cast<uint32_t>(host::sequence_id(owner));
        // Otherwise it follows only while the owner is in 402, 404, j2B or j8B, and not in
        // subsequence 5 of that move.
        follows = (s == kSequence402 || s == kJ5b404 || s == kJ2b || s == kJ8b) && host::subsequence(owner) != 5;
    }
    // The 0x527B4E stub continues through this cell, so it has to be written on every call.
    vorna_b_object_continuation = follows ? site::b_object_follows_move : site::b_object_host_route;
}

}  // namespace nextvesk::balance
