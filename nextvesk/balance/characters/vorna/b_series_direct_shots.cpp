// Vorna's direct 5B and j5B and the alternative 6B/j6B: the routines the sequence handlers hand to
// the host in place of its own, and the handlers that end the alternative moves.
#include "nextvesk/balance/characters/vorna/b_series_direct_shots.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

#include "host/balance_routines.h"
#include "host/character_routines.h"
#include "host/characters/vorna.h"
#include "host/object_fields.h"
#include "nextvesk/balance/body_support.h"
#include "nextvesk/balance/characters/vorna/vorna_shared.h"
#include "nextvesk/balance/dispatch_tables.h"

namespace nextvesk::balance {

namespace own = host::offsets::vorna::direct_shots;
using host::read_field;
using host::write_field;

// Indexed by host::side. start zeroes the entry on a move's first tick, and vorna_b_shot reads
// then raises it once per bullet, so bullet k of a move gets angle offset -4k and fourth parameter
// 35k.
uint32_t vorna_b_shot_counter[2] = {};
// Filled at install by the routine_into rows in kVornaBSeriesRows; the direct handlers copy it
// into player_handlers_a_extra_call.
uint32_t vorna_5b_routine_entry = 0;
uint32_t vorna_j5b_routine_entry = 0;

namespace {

// Signed, so it compares directly with the int32_t bounds and the -1 sentinels of ShotStep.
int32_t tick_of(const void* p) { return static_cast<int32_t>(host::sequence_tick(p)); }
// A distance turned toward the facing: with a direction of -1, 20.0f becomes -20.0f, so offsets
// land in front of or behind the player whichever way it faces.
float along(const void* p, float distance) { return distance * static_cast<float>(host::direction(p)); }

// The bullet moves' spirit cost: 200 with the given regeneration delay, followed by
// game_routine_487870 with 30.
void spend_spirit(void* p, int regeneration_delay) {
    host::game_consume_spirit(p, 200, regeneration_delay);
    host::game_routine_487870(p, 30);
}

// What one subsequence of a 5B or j5B does, in this order: a shot while the sequence tick lies in
// [shot_from, shot_until), the spirit cost on one tick (and perhaps nothing more that tick), then
// slot 3 once the tick reaches slot3_from.
struct ShotStep {
    // A default-built ShotStep does nothing: no shot, a tick range of [0, INT32_MAX), and the -1
    // sentinels for spirit and slot 3. That is why the {} rows are empty subsequences.
    enum Shot : uint8_t { none, uncharged, charged } shot = none;
    int32_t shot_from = 0;
    int32_t shot_until = INT32_MAX;
    int32_t spirit_tick = -1;  // -1: no cost in this subsequence
    int spirit_delay = 0;
    bool stop_after_spirit = false;
    int32_t slot3_from = -1;  // -1: no slot 3 call
    int slot3_value = 0;
};

// The charge trigger: the frame on which a held charge button turns the move into its charge.
struct Frame {
    // Compared field by field with the host's subsequence, frame_tick and frame_index; the trigger
    // fires only on an exact match of all three.
    uint16_t subsequence, frame_tick, frame_index;
};

// steps is indexed by the current subsequence, and step_count bounds that index.
struct ShotRoutine {
    int sequence;  // what vorna_b_shot is told, whichever of 404 and 406 the player is in
    bool S::*charge_option;
    Frame charge_trigger;
    const ShotStep* steps;
    size_t step_count;
};

// Example: in subsequence 2 a bullet is attempted on ticks 0 to 11, but vorna_b_shot keeps only 0,
// 3, 6 and 9; from tick 20 on, slot 3 is called with 7. In subsequence 5, tick 0 spends spirit and
// stops, and slot 3 with 6 starts at tick 12.
constexpr ShotStep k5BSteps[] = {
    /* 0 */ {},
    /* 1 */ {.shot = ShotStep::uncharged, .spirit_tick = 0, .spirit_delay = 40},
    /* 2 */ {.shot = ShotStep::uncharged, .shot_until = 12, .slot3_from = 20, .slot3_value = 7},
    /* 3 */ {},
    /* 4 */ {.slot3_from = 20, .slot3_value = 5},
    /* 5 */ {.shot = ShotStep::charged, .spirit_tick = 0, .spirit_delay = 45, .stop_after_spirit = true, .slot3_from = 12, .slot3_value = 6},
    /* 6 */ {.shot = ShotStep::charged, .shot_until = 36, .slot3_from = 36, .slot3_value = 7},
};

// Subsequence 0 attempts bullets only from tick 11, so the first one that passes the multiple-of-3
// test is at tick 12. Its spirit is spent on tick 11. Subsequence 5 has no stop and no slot 3.
constexpr ShotStep kJ5BSteps[] = {
    /* 0 */ {.shot = ShotStep::uncharged, .shot_from = 11, .spirit_tick = 11, .spirit_delay = 40},
    /* 1 */ {.shot = ShotStep::uncharged},
    /* 2 */ {.shot = ShotStep::uncharged, .shot_until = 8, .slot3_from = 24, .slot3_value = 7},
    /* 3 */ {},
    /* 4 */ {.slot3_from = 20, .slot3_value = 5},
    /* 5 */ {.shot = ShotStep::charged, .spirit_tick = 0, .spirit_delay = 45},
    /* 6 */ {.shot = ShotStep::charged, .shot_until = 40, .slot3_from = 40, .slot3_value = 7},
};

// Trigger fields are {subsequence, frame_tick, frame_index}. For j5B that is subsequence 0, frame
// tick 1, frame index 2. kJ5B serves sequence 406 too, yet tells vorna_b_shot 404, which picks the
// 30.0f spacing.
const ShotRoutine k5B = {400, &S::vorna_b_series_enable_5b_charge, {1, 0, 0}, k5BSteps, std::size(k5BSteps)};
const ShotRoutine kJ5B = {404, &S::vorna_b_series_enable_j5b_charge, {0, 1, 2}, kJ5BSteps, std::size(kJ5BSteps)};

// A new 5B or j5B counts its bullets from 0.
void start(const void* p) {
    // Only the very first tick of subsequence 0 resets, so the later subsequences of the same move
    // keep counting.
    if (host::subsequence(p) == 0 && host::sequence_tick(p) == 0) vorna_b_shot_counter[host::side(p)] = 0;
}

// The charge option: false when the move turned into its charge and the routine stops here.
bool uncharged_goes_on(void* p, const ShotRoutine& r) {
    // With the charge option off, the move never turns into its charge.
    if (!(balance_settings.*r.charge_option)) return true;
    const bool held = read_field<uint8_t>(p, own::charge_held) != 0;
    // Releasing the button clears charge_mark on every tick it is not held.
    if (!held) write_field<uint8_t>(p, own::charge_mark, 0);
    const Frame& t = r.charge_trigger;
    if (!held || host::subsequence(p) != t.subsequence || host::frame_tick(p) != t.frame_tick ||
        host::frame_index(p) != t.frame_index)
        return true;
    // On the trigger frame: game_routine_438ce0 with 62, placed 20 behind the facing and 120 up,
    // then slot 3 with 4. The caller then skips run_step on this tick.
    host::game_routine_438ce0(p, 62, host::position_x(p) - along(p, 20.0f), host::position_y(p) + 120.0f,
                              host::direction(p), 1);
    host::call_own_slot(p, 3, 4);
    return false;
}

void run_step(void* p, const ShotRoutine& r) {
    const uint16_t sub = host::subsequence(p);
    // Subsequences past the table, such as 7 or 8 of j5B, run no step.
    if (sub >= r.step_count) return;
    const ShotStep& step = r.steps[sub];
    // Called on each tick in range; vorna_b_shot itself drops the ticks that are not a multiple of
    // 3.
    if (step.shot != ShotStep::none && tick_of(p) >= step.shot_from && tick_of(p) < step.shot_until)
        vorna_b_shot(p, r.sequence, step.shot == ShotStep::charged);
    if (step.spirit_tick >= 0 && tick_of(p) == step.spirit_tick) {
        spend_spirit(p, step.spirit_delay);
        // Ends the tick before the slot 3 check, so no slot 3 call happens on the spirit tick.
        if (step.stop_after_spirit) return;
    }
    // Repeats on every tick from slot3_from on, not just once.
    if (step.slot3_from >= 0 && tick_of(p) >= step.slot3_from) host::call_own_slot(p, 3, step.slot3_value);
}

}  // namespace

void vorna_b_shot(void* p, int sequence, bool charged) noexcept {
    // The tick is taken as int16_t before the modulo, so only ticks 0, 3, 6 and so on fire.
    if (static_cast<int16_t>(host::sequence_tick(p)) % 3 != 0) return;
    const void* opponent = host::opponent(p);
    // With no opponent the counter is left unchanged.
    if (!opponent) return;
    uint32_t& counter = vorna_b_shot_counter[host::side(p)];
    const uint32_t k = counter;
    counter = k + 1;
    float a = vorna_aim_angle(p, opponent);
    // Clamped to [-80, 80] and then raised by 18. Example: an aim of 100 becomes 80 and then 98;
    // for k = 2 the first parameter is 98 - 8 = 90 and the fourth is 70.
    a = a < -80.0f ? -80.0f : std::min(80.0f, a);
    a += 18.0f;
    host::game_routine_464980(p, 0);
    // 30 ahead for charged shots or sequence 404, and 45 for an uncharged 5B.
    const float spacing = charged || sequence == 404 ? 30.0f : 45.0f;
    const float kf = static_cast<float>(k);
    const float parameters[4] = {a - 4.0f * kf, 12.5f, 0.0f, 35.0f * kf};
    host::game_create_object(p, 806, host::position_x(p) + along(p, spacing), host::position_y(p) + 115.0f,
                             host::direction(p), 1, parameters, 4);
    host::game_routine_464980(p, 2);
    host::set_object_state(p, 1);
}

// Order each tick: the reset test, game_routine_487ca0, slot 2 with 0 when game_routine_438c60
// holds, then the charge test and the subsequence step. Slot 2 and the step may both run on one
// tick.
void vorna_5b_routine(hook::RegFrame* f) noexcept {
    void* p = object_in(f);
    start(p);
    host::game_routine_487ca0(p);
    if (host::game_routine_438c60(p)) host::call_own_slot(p, 2, 0);
    if (uncharged_goes_on(p, k5B)) run_step(p, k5B);
}

namespace {

// j5B lands in subsequences 0 to 4 and 7, and late in 6.
bool j5b_may_land(const void* p) {
    const uint16_t sub = host::subsequence(p);
    // Example: in subsequence 6 landing is allowed from tick 32; subsequence 5 never lands.
    return sub <= 4 || sub == 7 || (sub == 6 && tick_of(p) >= 32);
}

}  // namespace

void vorna_j5b_routine(hook::RegFrame* f) noexcept {
    void* p = object_in(f);
    start(p);
    const uint16_t sub = host::subsequence(p);
    if (sub == 8) host::game_routine_487ca0(p);
    // Subsequences 3 and 7 take gravity off the vertical speed once more on each tick.
    if (sub == 3 || sub == 7) host::set_speed_y(p, host::speed_y(p) - host::gravity(p));
    // A landing calls slot 3 with 8, snaps y to game_routine_4397f0, calls game_routine_4636b0,
    // and returns before any shot or charge logic.
    if (host::game_routine_487ea0(p) && j5b_may_land(p)) {
        host::call_own_slot(p, 3, 8);
        host::set_position_y(p, host::game_routine_4397f0(p));
        host::game_routine_4636b0(p);
        return;
    }
    if (host::game_routine_438c60(p)) host::call_own_slot(p, 2, 0);
    // The subsequence is read again here rather than taken from sub, because slot 2 was just
    // called above.
    if (host::subsequence(p) == 8 && host::frame_index(p) == 0 && host::frame_tick(p) == 0 && host::sequence_tick(p) == 0)
        host::call_own_slot(p, 2, 9);
    if (uncharged_goes_on(p, kJ5B)) run_step(p, kJ5B);
}

// Both handlers ignore their arguments; setting the extra call is all they do.
void HOST_CDECL vorna_direct_5b_handler(void*, uint32_t) noexcept { player_handlers_a_extra_call = vorna_5b_routine_entry; }
void HOST_CDECL vorna_direct_j5b_handler(void*, uint32_t) noexcept { player_handlers_a_extra_call = vorna_j5b_routine_entry; }

void vorna_alt_6b_routine(void* p, bool air) noexcept {
    const uint16_t sub = host::subsequence(p);
    // Slot 5 is called on every tick after tick 12 of subsequence 1 and after tick 18 of
    // subsequence 2.
    if ((sub == 1 && tick_of(p) > 12) || (sub == 2 && tick_of(p) > 18)) host::call_own_slot(p, 5);
    // Only the air version lands, and only before subsequence 4.
    if (air && host::game_routine_487ea0(p) && host::subsequence(p) < 4) {
        // The base method itself, not the player's own slot 3.
        host::game_object_base_slot3(p, 4);
        host::set_position_y(p, host::game_routine_4397f0(p));
        host::game_routine_4636b0(p);
        return;
    }
    if (host::game_routine_438c60(p))
        host::call_own_slot(p, 2, 0);
    else if (air && host::subsequence(p) == 4 && host::frame_index(p) == 0 && host::frame_tick(p) == 0)
        host::call_own_slot(p, 2, 9);
    // The projectile comes once, at frame index 6, tick 0 of subsequence 0: object 831, 60 ahead
    // and 120 up, followed by a spirit cost of 200 with delay 45.
    if (host::subsequence(p) == 0 && host::frame_index(p) == 6 && host::frame_tick(p) == 0) {
        const float parameters[3] = {0.0f, 0.0f, 1.0f};
        host::game_create_object(p, 831, host::position_x(p) + along(p, 60.0f), host::position_y(p) + 120.0f,
                                 host::direction(p), 1, parameters, 3);
        host::game_routine_464980(p, 3);
        host::set_object_state(p, 1);
        host::game_consume_spirit(p, 200, 45);
        host::game_routine_487870(p, 30);
    }
}

// The ground version always runs game_routine_487ca0 first; the air version runs it only in
// subsequence 4.
void HOST_CDECL vorna_alt_6b_ground(void* p, uint32_t) noexcept {
    host::game_routine_487ca0(p);
    vorna_alt_6b_routine(p, false);
}

void HOST_CDECL vorna_alt_6b_air(void* p, uint32_t) noexcept {
    if (host::subsequence(p) == 4) host::game_routine_487ca0(p);
    vorna_alt_6b_routine(p, true);
}

namespace {

// The shared end of both alt 6B end handlers: object state 0 and three fields zeroed.
void clear_move_end(void* p) {
    host::set_object_state(p, 0);
    write_field<uint32_t>(p, own::end_7d0, 0);
    write_field<uint32_t>(p, own::end_7d6, 0);
    write_field<uint8_t>(p, own::end_8bc, 0);
}

}  // namespace

void HOST_CDECL vorna_alt_6b_end_ground(void* p, uint32_t) noexcept {
    host::game_routine_4636b0(p);
    clear_move_end(p);
}

void HOST_CDECL vorna_alt_6b_end_air(void* p, uint32_t) noexcept {
    // Keeps a tenth of each speed (10.0 becomes 1.0) and removes gravity.
    host::set_speed_x(p, host::speed_x(p) * 0.1f);
    host::set_speed_y(p, host::speed_y(p) * 0.1f);
    host::set_gravity(p, 0.0f);
    clear_move_end(p);
}

}  // namespace nextvesk::balance
