// Gilmo's hook set: the table in the order it is written, then the bodies.
#include "nextvesk/balance/characters/gilmo_hooks.h"

#include <algorithm>
#include <cmath>

#include "host/character_routines.h"
#include "host/characters/gilmo.h"
#include "host/object_fields.h"
#include "nextvesk/balance/body_support.h"
#include "nextvesk/balance/character_installers.h"
#include "nextvesk/balance/override_objects.h"
#include "nextvesk/balance/patch_rows.h"
#include "nextvesk/balance/replayed_code.h"

namespace nextvesk::balance {

namespace x86 = asmjit::x86;
namespace off = host::offsets;
namespace own = host::offsets::gilmo;
namespace site = host::sites::gilmo;

// The tick body caps the j2a's re-arms at this count: it adds a hit only while j2a_hits is below
// 4, and once j2a_hits equals 4 it forces the object state to 1 on every later tick.
const int32_t gilmo_j2a_hit_limit = 4;
// The Kind::step row fills this from max_less_deltas<2> when the rows are written, and
// brains_and_feet_compare reads it through its address each time the stub runs. It holds 0 until
// that row has been written.
int32_t gilmo_brains_and_feet_threshold = 0;
// gilmo_eye_body clears this on each call and sets it to 1 only when all of its checks pass. The
// row's branch_on then reads it to choose between the two host addresses.
DecisionCell gilmo_eye_decision = 0;
// This holds the low 16 bits of the host's ebx, sign-extended. gilmo_waves_body passes it on to
// game_routine_487ba0.
int32_t gilmo_waves_argument = 0;
// gilmo_waves_body resets this to the host path on every entry and sets it to waves_started only
// after it starts sequence 543. The row's via() resumes at whichever address it holds, so any
// early return lands on the host path.
ResumeCell gilmo_waves_continuation = site::waves_host_path;

// The delays' own bounds (0..127 each) still let max - 3 x delta fall below zero, which as a byte
// would be a delay of more than 200 ticks; the host pushes them as sign-extended bytes.
int32_t gilmo_delay_byte(int32_t value) { return static_cast<int32_t>(sign_extended_imm8(value)); }

namespace {

// This is shorthand for the global settings that every body reads.
const S& opt() { return balance_settings; }

// These cells are derived from settings and the rows name them through cell(). Both
// underground-speed cells read the same setting, so the sites 0x5D72EE and 0x5D730C get values
// from a single option.
constexpr auto bait_b_height = &once_int_widened<&S::gilmo_bewitching_bait_b_offset_y>;
constexpr auto bait_c_height = &once_int_widened<&S::gilmo_bewitching_bait_c_offset_y>;
constexpr auto underground_speed = &once_absolute<&S::gilmo_flesh_dismantler_b_underground_speed>;
constexpr auto negated_underground_speed = &once_minus_absolute<&S::gilmo_flesh_dismantler_b_underground_speed>;

// max less k deltas of the brains-and-feet delays.
template <int K>
uint32_t max_less_deltas(const S& s) {
    // The subtraction is done in int before the bound is applied. K = 3 and K = 1 give the two
    // byte immediates, and K = 2 gives the threshold. For example, max 60 and delta 10 give 30, 40
    // and 50, so the threshold falls between the two immediates.
    return static_cast<uint32_t>(gilmo_delay_byte(s.gilmo_border_between_brains_and_feet_c_delay_max -
                                                  K * s.gilmo_border_between_brains_and_feet_c_delay_delta));
}

// Level 2 is the host's own gap.
constexpr int32_t kHostGapLevel = 2;

// This is the code placed at 0x5CD040 before resuming at 0x5CD047. The host code there continues
// with the flags of this byte compare of frame_index with 0.
void frame_is_0(x86::Assembler& a) { a.cmp(x86::byte_ptr(x86::esi, off::frame_index), 0); }
// This replays the compare of the waves_compare word with bp, and the waves row runs it with
// gilmo_waves_body's stub.
void compare_waves(x86::Assembler& a) { a.cmp(x86::word_ptr(x86::esi, own::waves_compare), x86::bp); }

// frame_tick at or past the threshold, as signed 16-bit values, takes the first path; edx is
// borrowed for the compare and given back. It stands for the host's own compare and jump: the host
// code at either address goes on with the flags of that compare.
void brains_and_feet_compare(x86::Assembler& a, const hook::Paths& paths) {
    // edx is saved so the host sees it unchanged afterwards. The flags set by the cmp must survive
    // give_back so that jl and the host code can read them.
    replay::borrow(x86::edx)(a);
    a.movsx(x86::edx, x86::word_ptr(x86::esi, off::frame_tick));
    // The threshold is read from memory at run time, not embedded, so the value stored by the step
    // row is the one used. For example, with threshold 40, a frame_tick of 39 jumps to the second
    // path and 40 or more falls to the first.
    a.cmp(x86::edx, x86::dword_ptr(address_of_object(&gilmo_brains_and_feet_threshold)));
    replay::give_back(x86::edx)(a);
    a.jl(paths.checked(1));
}

// write_rows handles each row in the order written: site address, write kind, the gate that
// decides whether it is written, the value or stub, and where the stub resumes. The disable_recoil
// rows come in pairs: with the option on, 36 bytes are nopped at each of three sites, and with it
// off, the recoil operands inside those same ranges are written instead. Because the gates exclude
// each other, both never apply at once. The two bigger-gap rows are written only when the level
// differs from 2.
const Row kGilmoRows[] = {
    // site    kind            gate                                                            value or stub                                      continues at
    {0x5CC884, Kind::op,       always,                                                         field(&S::gilmo_dash_speed_init)},
    {0x5CC80E, Kind::op,       always,                                                         field(&S::gilmo_dash_speed_hold)},
    {0x5CDA15, Kind::op,       always,                                                         field(&S::gilmo_flight_speed)},
    {0x5CD040, Kind::jump_out, on(&S::gilmo_j66_enable_turning),                               assembly(frame_is_0),                              at(0x5CD047)},
    {0x5CD218, Kind::u8,       on(&S::gilmo_j44_enable_turning),                               constant(0)},
    {0x5DD8F9, Kind::jump_out, on(&S::gilmo_j2a_enable_multihit),                              replacement_stub(gilmo_j2a_start_body),            at(0x5DD957)},
    {0x5CF4EC, Kind::jump_out, on(&S::gilmo_j2a_enable_multihit),                              body_stub(gilmo_j2a_tick_body, replay::load_sequence_tick()), at(0x5CF54B)},
    {0x5D02E4, Kind::op,       always,                                                         field(&S::gilmo_b_series_bullet_speed_2b)},
    {0x5DDAE2, Kind::nop,      on(&S::gilmo_c_series_retain_momentum),                         nops(6)},
    {0x5DDAEA, Kind::nop,      on(&S::gilmo_c_series_retain_momentum),                         nops(6)},
    {0x5DDAFA, Kind::nop,      on(&S::gilmo_c_series_retain_momentum),                         through(0x5DDB0B)},
    {0x5D1A24, Kind::nop,      on(&S::gilmo_c_series_disable_recoil),                          nops(36)},
    {0x5D1D11, Kind::nop,      on(&S::gilmo_c_series_disable_recoil),                          nops(36)},
    {0x5D1FB0, Kind::nop,      on(&S::gilmo_c_series_disable_recoil),                          nops(36)},
    {0x5D1A26, Kind::op,       unset(&S::gilmo_c_series_disable_recoil),                      field(&S::gilmo_c_series_recoil_x)},
    {0x5D1D13, Kind::op,       unset(&S::gilmo_c_series_disable_recoil),                      field(&S::gilmo_c_series_recoil_x)},
    {0x5D1FB2, Kind::op,       unset(&S::gilmo_c_series_disable_recoil),                      field(&S::gilmo_c_series_recoil_x)},
    {0x5D1A32, Kind::op,       unset(&S::gilmo_c_series_disable_recoil),                      field(&S::gilmo_c_series_recoil_y)},
    {0x5D1D1F, Kind::op,       unset(&S::gilmo_c_series_disable_recoil),                      field(&S::gilmo_c_series_recoil_y)},
    {0x5D1FBE, Kind::op,       unset(&S::gilmo_c_series_disable_recoil),                      field(&S::gilmo_c_series_recoil_y)},
    {0x5D1A3E, Kind::op,       unset(&S::gilmo_c_series_disable_recoil),                      field(&S::gilmo_c_series_recoil_gravity)},
    {0x5D1D2B, Kind::op,       unset(&S::gilmo_c_series_disable_recoil),                      field(&S::gilmo_c_series_recoil_gravity)},
    {0x5D1FCA, Kind::op,       unset(&S::gilmo_c_series_disable_recoil),                      field(&S::gilmo_c_series_recoil_gravity)},
    {0x5D23F7, Kind::u32,      always,                                                         option(&S::gilmo_gelkovan_b_distance)},
    {0x5D2660, Kind::u32,      always,                                                         option(&S::gilmo_gelkovan_b_distance)},
    {0x5D2532, Kind::u32,      always,                                                         option(&S::gilmo_gelkovan_c_distance)},
    {0x5D2819, Kind::u32,      always,                                                         option(&S::gilmo_gelkovan_c_distance)},
    {0x5E2539, Kind::jump_out, on(&S::gilmo_gelkovan_manual_control),                          body_stub(gilmo_gelkovan_body, replay::compare_object_state(5)),   at(0x5E2540)},
    {0x5E28A2, Kind::jump_out, always,                                                         replacement_stub(gilmo_bounds_body),               at(0x5E293F)},
    {0x5D2D37, Kind::u32,      always,                                                         option(&S::gilmo_bewitching_bait_b_offset_x)},
    {0x5D3282, Kind::u32,      always,                                                         option(&S::gilmo_bewitching_bait_b_offset_x)},
    {0x5D2D2A, Kind::op,       always,                                                         cell(bait_b_height)},
    {0x5D3275, Kind::op,       always,                                                         cell(bait_b_height)},
    {0x5D2ECE, Kind::u32,      always,                                                         option(&S::gilmo_bewitching_bait_c_offset_x)},
    {0x5D3487, Kind::u32,      always,                                                         option(&S::gilmo_bewitching_bait_c_offset_x)},
    {0x5D2EC5, Kind::op,       always,                                                         cell(bait_c_height)},
    {0x5D347E, Kind::op,       always,                                                         cell(bait_c_height)},
    {0x5EBEED, Kind::jump_out, on(&S::gilmo_manji_parasol_active_while_holding),               replay_first(replay::store_byte_18c(5), gilmo_parasol_body),    at(0x5EBEF4)},
    {0x5E4C06, Kind::jump_out, unset(&S::gilmo_eye_of_changes_multiple_c_instances),          branch_stub(gilmo_eye_body, {}, replay::load_owner(x86::ecx)), branch_on(&gilmo_eye_decision, 0x5E4C21, 0x5E4C0C)},
    {0x5E0690, Kind::jump_out, on(&S::gilmo_ride_the_waves_enable_jc_version),                 body_stub(gilmo_waves_body, compare_waves),        via(&gilmo_waves_continuation)},
    {0x5DF0DD, Kind::u32,      on(&S::gilmo_butterfly_in_the_zen_temple_skillcard_c_version),  constant(0x209)},
    {0x5DF9D3, Kind::call,     on(&S::gilmo_butterfly_in_the_zen_temple_cancelable_on_hit),    function(&gilmo_butterfly_call)},
    {0x5D4DA8, Kind::u8,       differs(&S::gilmo_ride_the_waves_bigger_gap_at_level, kHostGapLevel),option(&S::gilmo_ride_the_waves_bigger_gap_at_level)},
    {0x5D500C, Kind::u8,       differs(&S::gilmo_ride_the_waves_bigger_gap_at_level, kHostGapLevel),option(&S::gilmo_ride_the_waves_bigger_gap_at_level)},
    {0,        Kind::step,     always,                                                         store_into(gilmo_brains_and_feet_threshold, computed(max_less_deltas<2>))},
    {0x5D4B61, Kind::u8,       always,                                                         computed(max_less_deltas<3>)},
    {0x5D4B84, Kind::u8,       always,                                                         computed(max_less_deltas<1>)},
    {0x5D4B6C, Kind::jump_out, always,                                                         choice_with_compare_flags(brains_and_feet_compare),              one_of(0x5D28DB, 0x5D4B79)},
    {0x5D72EE, Kind::op,       always,                                                         cell(underground_speed)},
    {0x5D730C, Kind::op,       always,                                                         cell(negated_underground_speed)},
    {0x5D79F9, Kind::u32,      always,                                                         option(&S::gilmo_flesh_dismantler_c_delay_at_level_1)},
    {0x5D7A00, Kind::u32,      always,                                                         option(&S::gilmo_flesh_dismantler_c_delay_at_level_2)},
    {0x5D7A0A, Kind::u32,      always,                                                         option(&S::gilmo_flesh_dismantler_c_delay_at_level_3)},
    {0x5D7A14, Kind::u32,      always,                                                         option(&S::gilmo_flesh_dismantler_c_delay_at_level_4)},
    {0x5E6F1F, Kind::op,       always,                                                         field(&S::gilmo_dosk_initial_vector_x)},
    {0x5E6F2C, Kind::op,       always,                                                         field(&S::gilmo_dosk_initial_vector_y)},
};

// This reads, adds and writes back, with the result cast to T, so it wraps at T's width. Passing
// static_cast<uint32_t>(-1) subtracts 1, so a uint32 countdown of 0 becomes 0xFFFFFFFF, and a
// uint8 of 255 plus 1 becomes 0.
template <class T>
void add_to(void* o, uint32_t offset, T amount) {
    host::write_field<T>(o, offset, static_cast<T>(host::read_field<T>(o, offset) + amount));
}


}  // namespace

// Gates and values are taken from balance_settings as it stands when this runs.
void install_gilmo_patches() { write_rows("gilmo", kGilmoRows, balance_settings); }

// This replaces the host code from 0x5DD8F9 to 0x5DD957. It clears the state and every counter and
// latch that gilmo_j2a_tick_body reads, so each j2a starts counting from zero. Gravity is always
// set, while speeds are scaled only when their reset flags are on.
void gilmo_j2a_start_body(hook::RegFrame* f) noexcept {
    void* p = object_in(f);
    const S& s = opt();
    host::set_object_state(p, 0);
    host::write_field<uint8_t>(p, own::field_194, 4);
    host::write_field<uint8_t>(p, own::j2a_ticks, 0);
    host::write_field<uint8_t>(p, own::j2a_opponent_hit, 0);
    if (s.gilmo_j2a_reset_movement_0_x) host::set_speed_x(p, host::speed_x(p) * s.gilmo_j2a_reset_0_multiplier_x);
    if (s.gilmo_j2a_reset_movement_0_y) host::set_speed_y(p, host::speed_y(p) * s.gilmo_j2a_reset_0_multiplier_y);
    host::set_gravity(p, s.gilmo_j2a_gravity);
    host::write_field<int16_t>(p, own::j2a_hits, 0);
}

// This runs on each tick of the j2a. Gravity is applied in every subsequence except 2. Hit
// re-arming, the latching of opponent_hit and the speed resets happen only in subsequence 1, while
// the landing and ending checks run in all subsequences.
void gilmo_j2a_tick_body(hook::RegFrame* f) noexcept {
    void* p = object_in(f);
    const S& s = opt();
    uint32_t st = host::sequence_tick(p);
    uint16_t sub = host::subsequence(p);
    if (sub != 2) host::set_speed_y(p, host::speed_y(p) - host::gravity(p));
    if (sub == 1) {
        host::write_field<float>(p, own::field_108, 0.0f);
        host::write_field<float>(p, own::field_10c, 135.0f);
        add_to<float>(p, own::field_12c, 35.0f);
        // This call fires on every sequence tick that is a multiple of 20, for example ticks 0, 20
        // and 40.
        if (st % 20 == 0) host::game_routine_439490(p, 0x1D);
        if (host::read_field<int16_t>(p, own::j2a_hits) < gilmo_j2a_hit_limit && host::object_state(p) != 0) {
            add_to<uint8_t>(p, own::j2a_ticks, 1);
            if (host::read_field<uint8_t>(p, own::j2a_ticks) == 5) {
                host::set_object_state(p, 0);
                host::write_field<uint8_t>(p, own::j2a_ticks, 0);
                add_to<int16_t>(p, own::j2a_hits, 1);
            }
        }
        // Speeds are reset only on the first tick of subsequence 1, when frame_index, frame_tick
        // and sequence_tick are all 0.
        if (host::frame_index(p) == 0 && host::frame_tick(p) == 0 && st == 0) {
            if (s.gilmo_j2a_reset_movement_1_x) host::set_speed_x(p, s.gilmo_j2a_reset_1_speed_x);
            if (s.gilmo_j2a_reset_movement_1_y) host::set_speed_y(p, s.gilmo_j2a_reset_1_speed_y);
        }
        const void* o = host::opponent(p);
        // The flag latches and stays 1 until gilmo_j2a_start_body clears it, even after the
        // opponent leaves sequences 50 to 149.
        if (o != nullptr && in(host::sequence_id(o), 50, 149)) host::write_field<uint8_t>(p, own::j2a_opponent_hit, 1);
    }
    bool opponent_hit = host::read_field<uint8_t>(p, own::j2a_opponent_hit) != 0;
    if (sub == 2 && opponent_hit) host::set_object_state(p, 1);
    if (host::read_field<int16_t>(p, own::j2a_hits) == gilmo_j2a_hit_limit) host::set_object_state(p, 1);
    // Landing takes priority over the game_routine_438c60 check. The instant land-cancel goes
    // through slot 2 with 10, and otherwise through slot 5.
    if (host::game_routine_487ea0(p)) {
        host::write_field<float>(p, own::field_12c, 0.0f);
        host::game_routine_4636b0(p);
        host::set_position_y(p, host::game_routine_4397f0(p));
        // The on-hit variant uses the latched flag, so a hit anywhere earlier in the j2a counts.
        if (s.gilmo_j2a_instant_landcancel || (s.gilmo_j2a_instant_landcancel_on_hit && opponent_hit))
            host::call_own_slot(p, 2, 10);
        else
            host::call_own_slot(p, 5);
    } else if (host::game_routine_438c60(p)) {
        host::call_own_slot(p, 2, 0);
    }
}

// This moves the object along x for its owner, only in subsequence 0 and only while manual_stop is
// not 1. manual_stop is cleared on sequence tick 0. The b and c flags select which control
// settings apply from the owner's sequence id.
void gilmo_gelkovan_body(hook::RegFrame* f) noexcept {
    void* o = object_in(f);
    const S& s = opt();
    if (host::subsequence(o) != 0) return;
    if (host::sequence_tick(o) == 0) host::write_field<uint32_t>(o, own::manual_stop, 0);
    if (host::read_field<uint32_t>(o, own::manual_stop) == 1) return;
    const void* p = host::owner(o);
    if (p == nullptr || host::subsequence(p) != 0) return;
    int q = host::sequence_id(p);
    bool b = q == 500 || q == 502;
    bool c = q == 501 || q == 503;
    // This is the horizontal distance between the owner and the object, with no regard to which
    // side the object is on.
    float d = std::fabs(host::position_x(p) - host::position_x(o));
    int side = host::direction(p);
    // toward is positive when input_x points the way the owner faces, since input_x is multiplied
    // by the facing direction. For example, direction -1 and input -1 give toward = 1.
    int toward = side * host::read_field<int32_t>(p, own::input_x);
    // The distance limit is checked before the 10-unit step, so the object can end up past it. For
    // example, d = 95 with a maximum of 100 still moves, which leaves the distance at 105.
    if (((s.gilmo_gelkovan_control_b_dec && b) || (s.gilmo_gelkovan_control_c_dec && c)) &&
        d > static_cast<float>(s.gilmo_gelkovan_min_distance) && toward < 0)
        host::set_position_x(o, host::position_x(o) - static_cast<float>(side) * 10.0f);
    if (((s.gilmo_gelkovan_control_b_inc && b) || (s.gilmo_gelkovan_control_c_inc && c)) &&
        d < static_cast<float>(s.gilmo_gelkovan_max_distance) && toward > 0)
        host::set_position_x(o, host::position_x(o) + static_cast<float>(side) * 10.0f);
}

// This replaces the host code from 0x5E28A2 to 0x5E293F and only ever lowers the countdown.
// Outside the rectangle in any subsequence but 0, it lowers the countdown once and stops.
// Otherwise it lowers it once when game_routine_438c60 is true and once more on the first tick of
// subsequence 1, so up to twice per tick.
void gilmo_bounds_body(hook::RegFrame* f) noexcept {
    void* o = object_in(f);
    uint16_t sub = host::subsequence(o);
    float x = host::position_x(o), y = host::position_y(o);
    // Written as "inside", so a position that is not a number counts as outside.
    bool inside = x >= -100.0f && x <= 1380.0f && y >= -120.0f && y <= 1000.0f;
    if (sub != 0 && !inside) {
        add_to<uint32_t>(o, own::countdown, static_cast<uint32_t>(-1));
        return;
    }
    if (host::game_routine_438c60(o)) add_to<uint32_t>(o, own::countdown, static_cast<uint32_t>(-1));
    // sequence_tick is cut to 16 bits here, so a tick of 65536 also counts as 0.
    if (sub == 1 && host::frame_index(o) == 0 && host::frame_tick(o) == 0 &&
        static_cast<uint16_t>(host::sequence_tick(o)) == 0)
        add_to<uint32_t>(o, own::countdown, static_cast<uint32_t>(-1));
}

// The stub first replays the store of 5 into byte 0x18c, then runs this body, which sets field_194
// to 99 and clears the state.
void gilmo_parasol_body(hook::RegFrame* f) noexcept {
    void* o = object_in(f);
    host::write_field<uint8_t>(o, own::field_194, 99);
    host::set_object_state(o, 0);
}

// Because the decision is cleared first, every early return leaves it at 0. It becomes 1 only when
// the record and owner exist, eye_strength is at least 1.0, and the owner is in 551 or 553 at
// subsequence 0, frame 0.
void gilmo_eye_body(hook::RegFrame* f) noexcept {
    void* o = object_in(f);
    gilmo_eye_decision = 0;
    const void* record = host::read_field<const void*>(o, own::eye_record);
    const void* p = host::owner(o);
    if (record == nullptr || p == nullptr) return;
    if (host::read_field<float>(record, own::eye_strength) < 1.0f) return;
    int q = host::sequence_id(p);
    if ((q == 551 || q == 553) && host::subsequence(p) == 0 && host::frame_index(p) == 0) gilmo_eye_decision = 1;
}

// This runs at the ride-the-waves site. It captures bx and resets the continuation before any
// check, so those values are fresh on each call. Sequence 543 starts only when skill levels 6ae
// and 6aa are 0 or below, 6a6 is at least 1, and sequence_allowed agrees.
void gilmo_waves_body(hook::RegFrame* f) noexcept {
    void* p = object_in(f);
    // Only bx is kept, sign-extended. For example, an ebx of 0x0001FFFF gives -1.
    gilmo_waves_argument = static_cast<int16_t>(f->ebx);
    gilmo_waves_continuation = site::waves_host_path;
    if (host::read_field<int8_t>(p, own::skill_level_6ae) > 0 || host::read_field<int8_t>(p, own::skill_level_6aa) > 0 ||
        host::read_field<int8_t>(p, own::skill_level_6a6) < 1 || !sequence_allowed(p, 543))
        return;
    // air_moves_started goes up only on the first use, while air_move_used is still 0.
    if (host::read_field<uint8_t>(p, own::air_move_used) == 0) {
        add_to<uint32_t>(p, own::air_moves_started, 1);
        host::write_field<uint8_t>(p, own::air_move_used, 1);
    }
    host::game_routine_483ce0(p);
    host::game_routine_487ba0(p, 543, gilmo_waves_argument);
    gilmo_waves_continuation = site::waves_started;
}

// This stands in for the host's call. It returns 999 only when asked about 520 while in 521 at
// subsequence 1 or later with the opponent in 50 to 149. Every other case forwards the same
// arguments to game_routine_489610, so its result passes through unchanged.
HOST_ENTRY int32_t HOST_THISCALL gilmo_butterfly_call(void* p, int q) noexcept {
    const void* o = host::opponent(p);
    if (q == 520 && host::sequence_id(p) == 521 && host::subsequence(p) >= 1 && o != nullptr &&
        in(host::sequence_id(o), 50, 149))
        return 999;
    return host::game_routine_489610(p, q);
}

}  // namespace nextvesk::balance
