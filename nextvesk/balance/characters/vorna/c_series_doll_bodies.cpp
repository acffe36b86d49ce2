// Vorna's C-series doll: what it does in place of the host's firing, turning, wall, retaining and
// exploding code, and the bullet pattern and colour rules the options choose between.
#include "nextvesk/balance/characters/vorna/c_series_doll_bodies.h"

#include <algorithm>
#include <iterator>

#include "host/balance_routines.h"
#include "host/character_routines.h"
#include "host/characters/vorna.h"
#include "host/object_fields.h"
#include "nextvesk/balance/body_support.h"
#include "nextvesk/balance/characters/vorna/vorna_shared.h"
#include "nextvesk/options/balance_settings.h"

namespace nextvesk::balance {

namespace vorna = host::offsets::vorna;
namespace doll_fields = host::offsets::vorna::c_doll;
using host::read_field;
using host::write_field;

// Set once by the install steps and called by the fire body on every shot. While null they are
// skipped.
VornaCFireFunction vorna_c_pattern_function = nullptr;
VornaCFireFunction vorna_c_colour_function = nullptr;
VornaCFireRequest vorna_c_fire_request = {};
float vorna_c_fire_parameters[4] = {};
// Cleared at the start of each explosion call, so a stale 1 never removes a doll.
DecisionCell vorna_c_explode_flag = 0;

namespace {

// The sequence the fire body creates twice per shot. Its damage handler is object_handlers_a 806.
constexpr int kBulletSequence = 806;
constexpr int kExplosionSequence = 815;
constexpr int kOwnerGoSlot = 3;        // the owner's vtable entry that sends a doll away
constexpr int kGoneBeaten = 6;         // the round is over for the doll
constexpr int kGoneTargetDown = 5;     // its target is down while the round goes on
// Aim angles are clamped to the range -80 to 80 before any pattern adds its spread.
constexpr float kAimBound = 80.0f;
// Within this distance of the opponent a broken doll explodes instead of just being removed.
constexpr float kNearRadius = 160.0f;
// The right wall for the bounce. The off-screen bound adds its margin to this same 1280.
constexpr float kWallRight = 1280.0f;

uint16_t bullets_fired(const void* doll) { return read_field<uint16_t>(doll, vorna::bullets_fired); }
void* target_of(const void* doll) { return read_field<void*>(doll, vorna::attacks::target); }
float* parameters_of(const void* doll) { return read_field<float*>(doll, vorna::parameters); }

// The owner's own entry sends the doll away (the doll is `this`); the slot it held is freed first.
// A doll index outside the owner's slots would write into the fields after them, and a count
// already at 0 would wrap to 65535 dolls out: both are left alone.
void send_away(void* doll, void* owner, int how) {
    // Guards against the count wrapping to 65535.
    const uint16_t out = read_field<uint16_t>(owner, vorna::dolls_out);
    if (out > 0) write_field<uint16_t>(owner, vorna::dolls_out, static_cast<uint16_t>(out - 1));
    const int16_t slot = read_field<int16_t>(doll, doll_fields::slot);
    if (slot >= 0 && slot < doll_fields::doll_slot_count)
        write_field<uint8_t>(owner, doll_fields::doll_slots + static_cast<uint32_t>(slot), 0);
    // The owner's vtable entry 3 is called with the doll as its object and `how` as the reason.
    host::routine<host::SlotIntFn>(host::virtual_slot(owner, kOwnerGoSlot))(doll, how);
}

// The first bullet's colour as the colour of its pair: 1..13 step up by 7, anything else is 7.
float second_colour(float c) { return (c < 1.0f || c > 13.0f) ? 7.0f : c + 7.0f; }

// Cycles 1 to 6 and then 0. For example, 0 bullets fired gives 1, and 6 fired gives 0.
float cycle_colour(const void* doll) { return static_cast<float>((bullets_fired(doll) + 1) % 7); }

}  // namespace

VornaCFireFunction vorna_c_pattern_for(int32_t bullet_pattern) {
    switch (bullet_pattern) {
        // Pattern options 2 to 5 all get the fixed fan. Any other value leaves the host angle
        // unset, so the parameters stay 0.
        case 0: return vorna_c_pattern_durn_spread;
        case 1: return vorna_c_pattern_qel_spread;
        case 2: case 3: case 4: case 5: return vorna_c_pattern_fixed;
        default: return nullptr;
    }
}

VornaCFireFunction vorna_c_colour_for(int32_t bullet_colors) {
    switch (bullet_colors) {
        case 0: return vorna_c_colour_durn;
        case 1: return vorna_c_colour_qel;
        case 3: return vorna_c_colour_palette;
        case 4: return vorna_c_colour_random;
        default: return nullptr;  // 2 keeps the host's own colours
    }
}

void vorna_c_pattern_fixed(VornaCFireRequest* r) noexcept {
    // The fan steps 4 per bullet from +18: index 0 gives aim + 18, index 1 gives aim + 14, index 9
    // gives aim - 18. The uint16 count is promoted to int, so the result can go negative.
    r->parameters[0] = r->aim_angle + static_cast<float>(18 - 4 * bullets_fired(r->doll));
    r->parameters[1] = 12.5f;
}

void vorna_c_pattern_qel_spread(VornaCFireRequest* r) noexcept {
    // The random value is cast to int32 before 10 is taken off, so a small roll gives a negative
    // offset instead of wrapping as unsigned.
    r->parameters[0] = r->aim_angle + static_cast<float>(static_cast<int32_t>(host::game_random(20)) - 10);
    r->parameters[1] = 12.5f;
}

void vorna_c_pattern_durn_spread(VornaCFireRequest* r) noexcept {
    r->parameters[0] = r->aim_angle + static_cast<float>(static_cast<int32_t>(host::game_random(10)) - 5);
    r->parameters[1] = 12.5f;
}

void vorna_c_colour_qel(VornaCFireRequest* r) noexcept { r->parameters[2] = cycle_colour(r->doll); }

void vorna_c_colour_durn(VornaCFireRequest* r) noexcept {
    // Without the doll's parameters no colour is written, and the zero from the fire body's fill
    // stays.
    const float* doll_parameters = parameters_of(r->doll);
    if (!doll_parameters) return;
    // Wide: 10 minus a truncation saturated low does not fit 32 bits.
    const int64_t k = 10 - int64_t{saturating_truncate(doll_parameters[0] / -36.0f)};
    // For example, 72 / -36 = -2, so k = 12 and the colour is 0 + 1 = 1. Likewise -540 gives 15, k
    // = -5, and a colour of -5 + 1 = -4.
    r->parameters[2] = static_cast<float>(k % 6 + 1);  // the remainder keeps k's sign
}

void vorna_c_colour_palette(VornaCFireRequest* r) noexcept {
    const void* owner = host::owner(r->doll);
    if (!owner) return;
    // Indexed by the owner's palette. Entries past the table's 8 give colour 0.
    static constexpr float kByPalette[] = {0, 4, 6, 2, 1, 0, 5, 4};
    const uint8_t palette = read_field<uint8_t>(owner, doll_fields::palette);
    // Palette 0 falls back to the per-bullet cycling colour.
    if (palette == 0)
        r->parameters[2] = cycle_colour(r->doll);
    else
        r->parameters[2] = palette < std::size(kByPalette) ? kByPalette[palette] : 0.0f;
}

void vorna_c_colour_random(VornaCFireRequest* r) noexcept {
    // The doll keeps the colour its first bullet drew.
    if (bullets_fired(r->doll) == 0)
        write_field<uint32_t>(r->doll, vorna::owner_sequence_at_creation, host::game_random(6) + 1);
    r->parameters[2] = static_cast<float>(read_field<uint32_t>(r->doll, vorna::owner_sequence_at_creation));
}

void vorna_c_fire_body(hook::RegFrame* f) noexcept {
    void* doll = object_in(f);
    void* owner = host::owner(doll);
    const void* target = target_of(doll);
    // Without an owner or a target no bullet is fired. The stub still resumes past the host code
    // it replaces.
    if (!owner || !target) return;
    host::game_routine_464980(owner, 0);
    // Clamped and then stored, so the doll's last aim is always within the ±80 bound.
    const float a = std::clamp(vorna_aim_angle(doll, target), -kAimBound, kAimBound);
    write_field<float>(doll, vorna::last_aim_angle, a);

    float* p = vorna_c_fire_parameters;
    // Cleared before every shot, so a pattern or colour function that is null leaves its slot at
    // 0.
    std::fill_n(p, 4, 0.0f);
    vorna_c_fire_request = {doll, a, p};
    if (vorna_c_pattern_function) vorna_c_pattern_function(&vorna_c_fire_request);
    if (vorna_c_colour_function) vorna_c_colour_function(&vorna_c_fire_request);

    // Both bullets get the count from before the shot, n. It is bumped between the two creates but
    // p[3] is not rewritten, so a pair always shares one index.
    const uint16_t n = bullets_fired(doll);
    p[3] = static_cast<float>(n);
    const int d = host::direction(doll);
    const float x = host::position_x(doll) + static_cast<float>(20 * d);
    const float y = host::position_y(doll) + 5.0f;
    host::create_through_own_slot17(doll, kBulletSequence, x, y, d, p, 4);
    write_field<uint16_t>(doll, vorna::bullets_fired, static_cast<uint16_t>(n + 1));
    // For example, colour 3 becomes 10, and colour 0 or 14 becomes 7.
    p[2] = second_colour(p[2]);
    host::create_through_own_slot17(doll, kBulletSequence, x, y, d, p, 4);
}

void HOST_CDECL vorna_c_bullet_damage_handler(void* bullet, uint32_t) {
    // Acts only on the first tick of frame 0 in a subsequence below 7.
    if (static_cast<int16_t>(host::subsequence(bullet)) >= 7 || host::frame_index(bullet) != 0 ||
        host::sequence_tick(bullet) != 0)
        return;
    void* record = read_field<void*>(bullet, vorna::attacks::frame_record);
    const float* parameters = parameters_of(bullet);
    if (!record || !parameters) return;
    // The index parity picks the damage: an odd index such as 3 takes damage_1, an even one takes
    // damage_2. The value is truncated to 16 bits when stored.
    const bool odd = saturating_truncate(parameters[3]) % 2 != 0;
    const int32_t damage = odd ? balance_settings.vorna_c_series_sp_damage_1 : balance_settings.vorna_c_series_sp_damage_2;
    write_field<uint16_t>(record, vorna::attacks::frame_spirit_damage, static_cast<uint16_t>(damage));
}

void vorna_c_turn_body(hook::RegFrame* f) noexcept {
    void* doll = object_in(f);
    const BalanceSettings& s = balance_settings;
    const void* target = nullptr;
    // Either turning option makes the doll face its target. With neither, only a doll created from
    // sequence 421 turns, and it turns toward its owner.
    if (s.vorna_c_series_early_turn || s.vorna_c_series_auto_turn)
        target = target_of(doll);
    else if (read_field<uint32_t>(doll, vorna::owner_sequence_at_creation) == 421)
        target = host::owner(doll);
    if (!target) return;
    const int8_t d = host::direction(doll);
    // It turns once it has passed the target along its facing. For example, d = 1 with the doll at
    // 600 and the target at 500 gives 600 > 500, so the doll turns to -1.
    if (host::position_x(doll) * d > host::position_x(target) * d) host::set_direction(doll, static_cast<int8_t>(-d));
}

void vorna_c_wall_bounce_body(hook::RegFrame* f) noexcept {
    void* doll = object_in(f);
    const float x = host::position_x(doll);
    const float heading = static_cast<float>(host::direction(doll)) * host::speed_x(doll);
    // Bounces only when it is past an edge and still moving outward. A doll already heading back
    // is left alone.
    if (!((x < 0.0f && heading < 0.0f) || (x > kWallRight && heading > 0.0f))) return;
    host::set_speed_x(doll, -host::speed_x(doll));
    // Parameter 1 is negated together with the speed, if the doll has parameters.
    if (float* p = parameters_of(doll)) p[1] = -p[1];
}

void vorna_c_retain_body(hook::RegFrame* f) noexcept {
    void* doll = object_in(f);
    void* owner = host::owner(doll);
    const void* target = target_of(doll);
    if (!owner || !target) return;
    const BalanceSettings& s = balance_settings;
    // The round counts as ended when either side is at 0 HP or below. retain_on_win undoes that
    // while the owner lives. For example, with retain_on_win on, retain_on_lose off, owner at 50
    // and target at 0, the doll leaves only through the target-down branch, and only when
    // round_state is 2.
    bool ended = host::hp(owner) <= 0 || host::hp(target) <= 0;
    if (s.vorna_c_series_retain_on_win && host::hp(owner) > 0) ended = false;
    if (!s.vorna_c_series_retain_on_lose && ended)
        send_away(doll, owner, kGoneBeaten);
    else if (host::hp(target) <= 0 && read_field<uint8_t>(owner, doll_fields::round_state) == 2)
        send_away(doll, owner, kGoneTargetDown);
}

void vorna_c_explode_body(hook::RegFrame* f) noexcept {
    void* doll = object_in(f);
    vorna_c_explode_flag = 0;
    void* owner = host::owner(doll);
    const void* target = owner ? host::opponent(owner) : nullptr;
    if (!owner || !target) return;
    const float r = distance(doll, target);
    // A doll is broken once its HP drops below minus the HP base option.
    const bool broken = host::hp(doll) < -balance_settings.vorna_c_series_exploding_doll_hp_base;
    // Within 160 of the opponent with the owner alive, only a broken doll acts: it spawns 815 and
    // sets the flag. Farther away, or with the owner down, the flag is set with no explosion
    // object.
    if (r <= kNearRadius && host::hp(owner) > 0) {
        if (!broken) return;
        vorna_c_explode_flag = 1;
        host::game_routine_439470(doll, 5.0f);
        static const float kExplosion[3] = {0.0f, 0.0f, 2.0f};
        host::create_through_own_slot17(doll, kExplosionSequence, host::position_x(doll), host::position_y(doll),
                              host::direction(doll), kExplosion, 3);
        host::game_routine_464980(owner, 6);
    } else if (broken || host::hp(owner) <= 0) {
        vorna_c_explode_flag = 1;
    }
}

}  // namespace nextvesk::balance
