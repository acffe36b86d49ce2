// Vorna's C series: which C move an input starts, where and at what angle the doll goes, how many
// bullets it fires, with what pattern, colour and spirit damage, its life and its turning. The
// table in the order it is written, then the player-side bodies and handlers; the doll's own
// bodies are in c_series_doll_bodies.cpp.
#include "nextvesk/balance/characters/vorna/c_series_hooks.h"

#include <algorithm>

#include "host/balance_routines.h"
#include "host/character_routines.h"
#include "host/characters/vorna.h"
#include "host/object_fields.h"
#include "nextvesk/balance/body_support.h"
#include "nextvesk/balance/character_installers.h"
#include "nextvesk/balance/characters/vorna/c_series_doll_bodies.h"
#include "nextvesk/balance/characters/vorna/vorna_shared.h"
#include "nextvesk/balance/dispatch_tables.h"
#include "nextvesk/balance/patch_rows.h"
#include "nextvesk/balance/replayed_code.h"

namespace nextvesk::balance {

namespace x86 = asmjit::x86;
namespace off = host::offsets;
namespace vorna = host::offsets::vorna;
namespace own = host::offsets::vorna::c_series;
namespace site = host::sites::vorna::c_series;
using host::read_field;
using host::write_field;

// Written by every launch handler and read by the host code at the Kind::op rows. The install step
// fills the distance first, so those reads see the option before any launch.
float vorna_c_launch_distance = 0;
float vorna_c_launch_angle = 0;
// A double, unlike the other two cells. The host instructions patched to read it are at the six
// 0x514BEF-family sites.
double vorna_c_launch_value = 0;
// The three distance options, converted to float once at install. The launch handlers copy one of
// them into the launch distance.
float vorna_c_distance_f = 0;
float vorna_c_distance_4c_f = 0;
float vorna_c_distance_alt_5c_f = 0;
// Written by the offset bodies just before their stubs load them into edx. Each holds a signed x
// offset.
int32_t vorna_c_offset_a = 0;
int32_t vorna_c_offset_b = 0;
// Starts at 1. The doll-limit body resets it to 1 on each call before raising it.
int32_t vorna_doll_limit = 1;
// The expiry delay option, copied at install for the compare stub to load into eax.
int32_t vorna_c_expiration_cell = 0;
float vorna_c_offscreen_min = 0;
float vorna_c_offscreen_max = 0;
// Replace the host's own far bounds at the off-screen sites. The double pair is aligned to 8 for
// the host's 8-byte reads.
const float vorna_c_f32_far_left = -1000.0f;
const float vorna_c_f32_far_right = 2000.0f;
alignas(8) const double vorna_c_f64_far_left = -1000.0;
alignas(8) const double vorna_c_f64_far_right = 2000.0;

namespace {

constexpr int32_t kHostBulletColours = 2;  // "vesk_110": the host's own colour code stays
constexpr int64_t kMaxHpBase = 32768;      // -32768 is the lowest the host's 16-bit compare holds

// At least one bullet, so the last index is never below 0.
int64_t bullets(const S& s) { return std::max<int64_t>(1, s.vorna_c_series_number_of_bullets); }

}  // namespace

// For example, 5 bullets give a last index of 4. An option of 0 counts as 1 and gives 0.
uint32_t vorna_c_last_bullet_index(const S& s) { return sign_extended_imm8(bullets(s) - 1); }

uint32_t vorna_c_firing_time(const S& s) {
    // Computed in 64 bits. For example, 5 bullets at an interval of 6 give 5 × 6 + 8 = 38.
    return sign_extended_imm8(bullets(s) * int64_t{s.vorna_c_series_firing_interval} + 8);
}

// The base is clamped to 0 to 32768, negated and cut to 16 bits. For example, 100 gives 0xFF9C,
// and 32768 gives 0x8000, which is -32768 as a signed 16-bit value.
uint32_t vorna_c_doll_hp_immediate(const S& s) {
    int64_t base = std::clamp<int64_t>(s.vorna_c_series_doll_hp_base, 0, kMaxHpBase);
    return static_cast<uint32_t>(-base) & 0xFFFF;
}

namespace {

// --- install-time cells --------------------------------------------------------------------------
float distance_f(const S& s) { return static_cast<float>(s.vorna_c_series_distance); }
float distance_4c_f(const S& s) { return static_cast<float>(s.vorna_c_series_distance_4c); }
float distance_alt_5c_f(const S& s) { return static_cast<float>(s.vorna_c_series_distance_alt_5c); }
int32_t expiration(const S& s) { return s.vorna_c_series_expiration_delay; }
// The off-screen window runs from minus the margin to 1280 plus it. For example, a margin of 100
// gives -100 to 1380.
float offscreen_min(const S& s) { return static_cast<float>(-s.vorna_c_series_offscreen_x_margin); }
float offscreen_max(const S& s) { return static_cast<float>(s.vorna_c_series_offscreen_x_margin + 1280.0); }
// Each picks the function for an option value. Values with no function install null, and the fire
// body skips it.
VornaCFireFunction pattern_function(const S& s) { return vorna_c_pattern_for(s.vorna_c_series_bullet_pattern); }
VornaCFireFunction colour_function(const S& s) { return vorna_c_colour_for(s.vorna_c_series_bullet_colors); }

// --- what the stubs run besides their bodies -----------------------------------------------------
const hook::Emitter push_sequence = replay::push_cell(vorna_pushed_sequence);

// Loads the current value of an install cell into edx at run time, not a constant fixed at
// install.
void load_edx_from(x86::Assembler& a, const int32_t& cell) { a.mov(x86::edx, x86::dword_ptr(address_of_object(&cell))); }
void sub_esp_8(x86::Assembler& a) { a.sub(x86::esp, 8); }
// The offset and the host's frame reservation in the order the host's own two sites had them.
void offset_b_then_frame(x86::Assembler& a) {
    // Loads edx, then reserves 8 bytes of stack.
    load_edx_from(a, vorna_c_offset_b);
    sub_esp_8(a);
}
void frame_then_offset_a(x86::Assembler& a) {
    // Reserves 8 bytes of stack, then loads edx.
    sub_esp_8(a);
    load_edx_from(a, vorna_c_offset_a);
}
void load_doll_limit(x86::Assembler& a) { load_edx_from(a, vorna_doll_limit); }

// The host's expiry compare against the option: eax := the delay, then a tick past it (signed)
// takes the first path.
void expiry_compare(x86::Assembler& a, const hook::Paths& paths) {
    // A tick at or below the delay jumps to the second path, not expired. For example, with a
    // delay of 300, tick 300 is kept and tick 301 expires.
    a.mov(x86::eax, x86::dword_ptr(address_of_object(&vorna_c_expiration_cell)));
    a.cmp(x86::dword_ptr(x86::esi, off::sequence_tick), x86::eax);
    a.jle(paths.checked(1));
}

// The host's own back-C path: it still pushes 419, and the variant the launch handlers and the
// offsets read must say so, not what an earlier input left there.
void push_back_c(x86::Assembler& a) {
    // Writes the variant before the push, so the 419 launch handler and the offset body read 419.
    a.mov(x86::dword_ptr(address_of_object(&vorna_variant_sequence)), 419);
    a.push(419);
}

// The doll's sequences that fire, by the owner's sequence in ax, take the first path. The host code
// at either address reads the flags of these compares: equal where the doll fires, not equal at
// the other address, which fire support's refusal reaches too.
void doll_sequence_switch(x86::Assembler& a, const hook::Paths& paths) {
    // Any of these eight ids jumps to the first path with the equal flag set. If none matches, the
    // last compare, against 416, leaves it clear.
    for (int id : {420, 423, 410, 411, 412, 414, 415, 416}) {
        a.cmp(x86::ax, id);
        a.je(paths.checked(0));
    }
    a.jmp(paths.checked(1));
}

// The host's conditional jump the early turn stands on: greater or equal waits (first path).
void early_turn_waits(x86::Assembler& a, const hook::Paths& paths) { a.jl(paths.checked(1)); }

// A doll the explosion body removes goes to the host's call of its vtable entry 3 with edx := its
// vtable and eax := the entry.
void load_entry_3(x86::Assembler& a) {
    // edx is the doll's vtable, and eax is its entry 3, 12 bytes in.
    a.mov(x86::edx, x86::dword_ptr(x86::esi));
    a.mov(x86::eax, x86::dword_ptr(x86::edx, 3 * 4));
}

// These redo the register loads at the replaced sites: the target into eax for the turn stubs and
// the parameters into ecx for the wall stub.
const hook::Emitter load_target = replay::load_field(x86::eax, vorna::attacks::target);
const hook::Emitter load_parameters = replay::load_field(x86::ecx, vorna::parameters);

// Rows gated by this run only when the colour option is not 2. With 2, the host's colour code at
// 0x5299B8 keeps running and no colour function is installed.
const Gate own_colours = differs(&S::vorna_c_series_bullet_colors, kHostBulletColours);
const Gate off_screen = on(&S::vorna_c_series_fire_when_off_screen);
const Gate retain_momentum = on(&S::vorna_c_series_retain_momentum);
// Each gate is just its option switched on.
const Gate land_cancel = on(&S::vorna_c_series_land_cancel_delay);
const Gate auto_turn = on(&S::vorna_c_series_auto_turn);
const Gate alt_3c = on(&S::vorna_alt_3c_enable);

// Rows at 0x5294FF, 0x5294E4 and 0x529436 lie inside 0x529423..0x5295E7, which the fire body
// replaces whole: they are written in their place anyway, and never run.
const Row kVornaCSeriesRows[] = {
    // site    kind            gate                                                       value or stub                                              continues at
    {0x529025, Kind::u16,      always,                                                    computed(vorna_c_doll_hp_immediate)},
    {0x5293D9, Kind::u32,      always,                                                    option(&S::vorna_c_series_firing_interval)},
    {0x5293EE, Kind::u8,       always,                                                    computed(vorna_c_last_bullet_index)},
    {0x52920E, Kind::u8,       always,                                                    option(&S::vorna_c_series_firing_delay)},
    {0x5295ED, Kind::u8,       always,                                                    computed(vorna_c_firing_time)},
    {0x5294FF, Kind::op,       always,                                                    field(&S::vorna_c_series_angle_between_bullets)},
    {0x5294E4, Kind::op,       always,                                                    field(&S::vorna_c_series_initial_angle)},
    {0,        Kind::entry,    always,                                                    entry(object_handlers_a, 806, vorna_c_bullet_damage_handler)},
    {0x529423, Kind::jump_out, always,                                                    body_stub(vorna_c_fire_body),                              at(site::fire_done)},
    {0,        Kind::step,     always,                                                    compute_into(vorna_c_pattern_function, pattern_function)},
    {0x5299B8, Kind::nop,      own_colours,                                               nops(16)},
    {0,        Kind::step,     own_colours,                                               compute_into(vorna_c_colour_function, colour_function)},
    {0,        Kind::step,     always,                                                    compute_into(vorna_c_expiration_cell, expiration)},
    {0x5299EA, Kind::jump_out, always,                                                    choice_with_compare_flags(expiry_compare),                              one_of(site::expired, site::not_expired)},
    {0,        Kind::entry,    always,                                                    entry(object_handlers_b, 805, vorna_remember_owner_sequence)},
    {0,        Kind::entry,    always,                                                    entry(object_handlers_b, 870, noop_handler)},
    {0,        Kind::entry,    always,                                                    entry(object_handlers_b, 874, noop_handler)},
    {0,        Kind::entry,    always,                                                    entry(object_handlers_b, 876, noop_handler)},
    {0,        Kind::entry,    always,                                                    entry(object_handlers_a, 870, vorna_c_object_870)},
    {0,        Kind::entry,    always,                                                    entry(object_handlers_a, 874, vorna_c_object_874)},
    {0,        Kind::entry,    always,                                                    entry(object_handlers_a, 876, vorna_c_object_876)},
    {0x5154D5, Kind::u8,       nonzero(&S::vorna_c_series_patch_level_value),             option(&S::vorna_c_series_patch_level_value)},
    {0,        Kind::step,     always,                                                    compute_into(vorna_c_distance_f, distance_f)},
    {0,        Kind::step,     always,                                                    compute_into(vorna_c_distance_4c_f, distance_4c_f)},
    {0,        Kind::step,     always,                                                    compute_into(vorna_c_distance_alt_5c_f, distance_alt_5c_f)},
    {0,        Kind::step,     always,                                                    compute_into(vorna_c_launch_distance, distance_f)},
    {0x514A2C, Kind::op,       always,                                                    cell(vorna_c_launch_distance)},
    {0x514BCA, Kind::op,       always,                                                    cell(vorna_c_launch_distance)},
    {0x514E86, Kind::op,       always,                                                    cell(vorna_c_launch_distance)},
    {0x514D62, Kind::op,       always,                                                    cell(vorna_c_launch_distance)},
    {0x515073, Kind::op,       always,                                                    cell(vorna_c_launch_distance)},
    {0x515297, Kind::op,       always,                                                    cell(vorna_c_launch_distance)},
    {0x515466, Kind::op,       always,                                                    cell(vorna_c_launch_distance)},
    {0x514A16, Kind::op,       always,                                                    cell(vorna_c_launch_angle)},
    {0x514E70, Kind::op,       always,                                                    cell(vorna_c_launch_angle)},
    {0x514D4C, Kind::op,       always,                                                    cell(vorna_c_launch_angle)},
    {0x51505D, Kind::op,       always,                                                    cell(vorna_c_launch_angle)},
    {0x515450, Kind::op,       always,                                                    cell(vorna_c_launch_angle)},
    {0x514BEF, Kind::op,       always,                                                    cell(vorna_c_launch_value)},
    {0x514EAC, Kind::op,       always,                                                    cell(vorna_c_launch_value)},
    {0x514D88, Kind::op,       always,                                                    cell(vorna_c_launch_value)},
    {0x514A52, Kind::op,       always,                                                    cell(vorna_c_launch_value)},
    {0x5152BC, Kind::op,       always,                                                    cell(vorna_c_launch_value)},
    {0x51548C, Kind::op,       always,                                                    cell(vorna_c_launch_value)},
    {0x526F32, Kind::jump_out, always,                                                    body_stub(vorna_c_air_choice, push_sequence),              at(site::air_choice_continue)},
    {0x526E78, Kind::jump_out, always,                                                    body_stub(vorna_c_air_down_choice, push_sequence),         at(site::air_down_choice_continue)},
    {0x526CD5, Kind::jump_out, always,                                                    body_stub(vorna_c_ground_choice),                          at(site::ground_choice_continue)},
    {0x526DB9, Kind::jump_out, always,                                                    assembly(push_back_c),                                     at(site::back_c_continue)},
    {0x526E18, Kind::u32,      on(&S::vorna_c_series_alt_5c),                             constant(420)},
    {0x529222, Kind::jump_out, always,                                                    choice_with_compare_flags(doll_sequence_switch),                        one_of(site::doll_sequence_fires, site::doll_sequence_other)},
    {0,        Kind::entry,    always,                                                    entry(player_handlers_a, 410, vorna_c_launch_410)},
    {0,        Kind::entry,    always,                                                    entry(player_handlers_a, 411, vorna_c_launch_411)},
    {0,        Kind::entry,    always,                                                    entry(player_handlers_a, 412, vorna_c_launch_412)},
    {0,        Kind::entry,    always,                                                    entry(player_handlers_a, 414, vorna_c_launch_414)},
    {0,        Kind::entry,    always,                                                    entry(player_handlers_a, 415, vorna_c_launch_415)},
    {0,        Kind::entry,    always,                                                    entry(player_handlers_a, 416, vorna_c_launch_416)},
    {0,        Kind::entry,    always,                                                    entry(player_handlers_a, 419, vorna_c_launch_419)},
    {0,        Kind::entry,    always,                                                    entry(player_handlers_a, 420, vorna_c_launch_420)},
    {0,        Kind::entry,    always,                                                    entry(player_handlers_a, 423, vorna_c_launch_423)},
    {0,        Kind::entry,    always,                                                    entry(player_handlers_a, 417, vorna_c_launch_417)},
    {0,        Kind::entry,    always,                                                    entry(player_handlers_a, 424, vorna_c_launch_424)},
    {0,        Kind::entry,    always,                                                    entry(player_handlers_a, 421, vorna_c_alt_2c_routine)},
    {0,        Kind::entry,    always,                                                    entry(player_handlers_b, 420, vorna_c_end_ground)},
    {0,        Kind::entry,    always,                                                    entry(player_handlers_b, 421, vorna_c_end_ground)},
    {0,        Kind::entry,    always,                                                    entry(player_handlers_b, 417, vorna_c_end_air)},
    {0,        Kind::entry,    always,                                                    entry(player_handlers_b, 423, vorna_c_end_air)},
    {0,        Kind::entry,    always,                                                    entry(player_handlers_b, 424, vorna_c_end_air)},
    {0x5150AE, Kind::jump_out, always,                                                    body_stub(vorna_c_offset_b_body, offset_b_then_frame),     at(site::offset_b_continue)},
    {0x514D90, Kind::jump_out, always,                                                    body_stub(vorna_c_offset_a_body, frame_then_offset_a),     at(site::offset_a_continue)},
    {0x514D47, Kind::u8,       always,                                                    option(&S::vorna_c_series_alt_5c_spawn_frame)},
    {0x529162, Kind::jump_out, always,                                                    body_stub(vorna_doll_limit_body, load_doll_limit),         at(site::doll_limit_continue)},
    {0x514A9B, Kind::u8,       always,                                                    option(&S::vorna_spirit_sp_delay_c)},
    {0x514C37, Kind::u8,       always,                                                    option(&S::vorna_spirit_sp_delay_c)},
    {0x5150E6, Kind::u8,       always,                                                    option(&S::vorna_spirit_sp_delay_c)},
    {0x515312, Kind::u8,       always,                                                    option(&S::vorna_spirit_sp_delay_c)},
    {0x514AA9, Kind::u8,       always,                                                    option(&S::vorna_c_series_card_gain)},
    {0x514C4F, Kind::u8,       always,                                                    option(&S::vorna_c_series_card_gain)},
    {0x514372, Kind::u8,       always,                                                    option(&S::vorna_c_series_card_gain)},
    {0,        Kind::step,     off_screen,                                                compute_into(vorna_c_offscreen_min, offscreen_min)},
    {0,        Kind::step,     off_screen,                                                compute_into(vorna_c_offscreen_max, offscreen_max)},
    {0x5293F7, Kind::op,       off_screen,                                                cell(vorna_c_offscreen_min)},
    {0x52940E, Kind::op,       off_screen,                                                cell(vorna_c_offscreen_max)},
    {0x529A3E, Kind::op,       off_screen,                                                cell(vorna_c_f32_far_left)},
    {0x5299F9, Kind::op,       off_screen,                                                cell(vorna_c_f32_far_right)},
    {0x529A16, Kind::op,       off_screen,                                                cell(vorna_c_f64_far_left)},
    {0x529A2D, Kind::op,       off_screen,                                                cell(vorna_c_f64_far_right)},
    {0x52920F, Kind::jump_out, on(&S::vorna_c_series_early_turn),                         choice_keeping_flags(early_turn_waits, {{}, hook::call_body(vorna_c_early_turn_body)}),
                                                                                                                                                         one_of(site::early_turn_waits, site::early_turn_continue)},
    {0x5297A1, Kind::jump_out, any_of(on(&S::vorna_c_series_retain_on_win), on(&S::vorna_c_series_retain_on_lose)),
                                                                                          body_stub(vorna_c_retain_body),                            at(site::retain_continue)},
    {0x52901E, Kind::jump_out, on(&S::vorna_c_series_explode_on_contact),                 branch_stub(vorna_c_explode_body, load_entry_3),           branch_on(&vorna_c_explode_flag, site::explosion_removes, site::explosion_keeps)},
    {0x523986, Kind::nop,      retain_momentum,                                           nops(6)},
    {0x52398E, Kind::nop,      retain_momentum,                                           nops(6)},
    {0x52399A, Kind::nop,      retain_momentum,                                           nops(34)},
    {0x514FEC, Kind::nop,      land_cancel,                                               nops(5)},
    {0x51521C, Kind::nop,      land_cancel,                                               nops(5)},
    {0x5153EB, Kind::nop,      land_cancel,                                               nops(5)},
    {0x529436, Kind::jump_out, auto_turn,                                                 body_stub(vorna_c_turn_body, load_target),                 at(site::turn_continue_a)},
    {0x52929B, Kind::jump_out, auto_turn,                                                 body_stub(vorna_c_turn_body, load_target),                 at(site::turn_continue_b)},
    {0x52907C, Kind::jump_out, on(&S::vorna_c_series_wall_bounce),                        body_stub(vorna_c_wall_bounce_body, load_parameters),      at(site::wall_bounce_continue)},
    {0,        Kind::entry,    alt_3c,                                                    entry(player_handlers_a, 428, vorna_alt_3c_handler)},
    {0,        Kind::entry,    alt_3c,                                                    entry(player_handlers_b, 428, vorna_alt_3c_end_handler)},
};

// --- player-side rules ---------------------------------------------------------------------------
// The horizontal inputs times the player's direction: negative backward, positive forward.
struct Inputs {
    int64_t h, h2;  // wide: the direction times the lowest input must not wrap
    int32_t v, v2;
};
// The inputs are multiplied by the direction, so the sign is relative to facing. For example,
// direction -1 with a horizontal input of 3 gives -3, which counts as backward.
Inputs inputs_of(const void* p) {
    const int64_t d = host::direction(p);
    return {d * read_field<int32_t>(p, vorna::input_horizontal_1), d * read_field<int32_t>(p, vorna::input_horizontal_2),
            read_field<int32_t>(p, vorna::input_vertical_1), read_field<int32_t>(p, vorna::input_vertical_2)};
}

// The pushed sequence and the variant are set together. The two-argument form lets a variant such
// as 422 ride on a pushed 419.
void choose(uint32_t sequence) {
    vorna_pushed_sequence = sequence;
    vorna_variant_sequence = sequence;
}
void choose(uint32_t pushed, uint32_t variant) {
    vorna_pushed_sequence = pushed;
    vorna_variant_sequence = variant;
}

// The launch value for ground and air C moves.
constexpr double kGroundValue = 108.0, kAirValue = 100.0;

// All three launch cells are rewritten together, so none keeps a value from an earlier C move.
void launch(double value, float distance, float angle) {
    vorna_c_launch_value = value;
    vorna_c_launch_distance = distance;
    vorna_c_launch_angle = angle;
}

// Both move-end fields are cleared, as in the B-series end handler.
void clear_move_end(void* p) {
    write_field<uint32_t>(p, vorna::move_end_7d0, 0);
    write_field<uint32_t>(p, vorna::move_end_7d6, 0);
}

// j2C's bounce: a hop back on its first tick, falling by its gravity until it lands, and no more
// drift from frame 12 on.
void j2c_bounce(void* p) {
    const bool first_tick = host::sequence_tick(p) == 0;
    const uint16_t sub = host::subsequence(p), frame = host::frame_index(p);
    // The first tick of the move sets a backward hop: speed -4.5 and 4.5, with gravity 0.5.
    if (sub == 0 && frame == 0 && first_tick) {
        host::set_speed_x(p, -4.5f);
        host::set_speed_y(p, 4.5f);
        host::set_gravity(p, 0.5f);
    }
    // Every subsequence but 1 falls by gravity each tick.
    if (sub != 1) host::set_speed_y(p, host::speed_y(p) - host::gravity(p));
    // The first tick of frame 12 stops the drift.
    if (sub == 0 && frame == 12 && first_tick) host::set_speed_x(p, 0.0f);
}

}  // namespace

// Writes the C-series rows in table order with the current settings.
void install_vorna_c_series_patches() { write_rows("vorna C series", kVornaCSeriesRows, balance_settings); }

// --- choice bodies -------------------------------------------------------------------------------

void vorna_c_ground_choice(hook::RegFrame* f) noexcept {
    const S& s = balance_settings;
    void* p = object_in(f);
    const Inputs in = inputs_of(p);
    // The default is 412, kept when no branch below changes it.
    choose(412);
    // Backward picks 419. When 1C is enabled and the vertical input is at least 1, the variant
    // becomes 422 while 419 is still pushed.
    if (in.h <= -1 || in.h2 <= -1) {
        const bool down = s.vorna_c_series_enable_1c_j1c && (in.v >= 1 || in.v2 >= 1);
        choose(419, down ? 422 : 419);
    } else if (in.h >= 1 || in.h2 >= 1) {
        // Forward picks 410 with the alternative 5C, else 428 with the alternative 3C, else 412.
        choose(s.vorna_c_series_alt_5c ? 410 : s.vorna_alt_3c_enable ? 428 : 412);
    } else {
        choose(s.vorna_c_series_alt_2c ? 421 : 412);
    }
    // Clears the choice state and starts the pushed sequence directly through base slot 2.
    write_field<uint32_t>(p, own::choice_state, 0);
    host::game_object_base_slot2(p, static_cast<int>(vorna_pushed_sequence));
}

void vorna_c_air_choice(hook::RegFrame* f) noexcept {
    const S& s = balance_settings;
    const Inputs in = inputs_of(object_in(f));
    const bool backward = in.h < 0 || in.h2 < 0;
    // With j7C/j8C/j9C on and a negative vertical input: backward gives 417/425, forward gives
    // 423/427, and neutral gives 416/426.
    if (s.vorna_c_series_enable_j7c_j8c_j9c && (in.v < 0 || in.v2 < 0)) {
        if (backward)
            choose(417, 425);
        else if (in.h > 0 || in.h2 > 0)
            choose(423, 427);
        else
            choose(416, 426);
    } else if (s.vorna_c_series_enable_j4c && backward) {
        choose(417);
    } else {
        // Otherwise 414, or 423 when the alternative j5C is on.
        choose(s.vorna_c_series_alt_j5c ? 423 : 414);
    }
}

void vorna_c_air_down_choice(hook::RegFrame* f) noexcept {
    const S& s = balance_settings;
    const Inputs in = inputs_of(object_in(f));
    // Backward needs either horizontal input. The j5C branch needs both forward, so a single
    // forward input still gives 416.
    if (s.vorna_c_series_enable_1c_j1c && (in.h <= -1 || in.h2 <= -1))
        choose(424);
    else if (in.h >= 1 && in.h2 >= 1 && s.vorna_c_series_alt_j5c)
        choose(414);
    else
        choose(416);
}

// --- launch handlers -----------------------------------------------------------------------------

void HOST_CDECL vorna_c_launch_410(void*, uint32_t) { launch(kGroundValue, vorna_c_distance_f, -45.0f); }
// Ground C launches: 410 at -45, 411 at 0 and 412 at -80, all at the main distance.
void HOST_CDECL vorna_c_launch_411(void*, uint32_t) { launch(kGroundValue, vorna_c_distance_f, 0.0f); }
void HOST_CDECL vorna_c_launch_412(void*, uint32_t) { launch(kGroundValue, vorna_c_distance_f, -80.0f); }
// Air C launches: 414 at 45 and 415 at 0.
void HOST_CDECL vorna_c_launch_414(void*, uint32_t) { launch(kAirValue, vorna_c_distance_f, 45.0f); }
void HOST_CDECL vorna_c_launch_415(void*, uint32_t) { launch(kAirValue, vorna_c_distance_f, 0.0f); }

void HOST_CDECL vorna_c_launch_416(void* p, uint32_t) {
    const uint32_t v = vorna_variant_sequence;
    // The variant sets the angle: 424 gives -225, 426 gives -92, and anything else gives 80.
    launch(kAirValue, vorna_c_distance_f, v == 424 ? -225.0f : v == 426 ? -92.0f : 80.0f);
    // With the bounce option on, j2C also hops on the same ticks.
    if (balance_settings.vorna_c_series_j2c_bounce) j2c_bounce(p);
}

void HOST_CDECL vorna_c_launch_417(void*, uint32_t) {
    const uint32_t v = vorna_variant_sequence;
    // Variant 425 uses the main distance at -135. Otherwise the 4C distance is used, at -225 for
    // 424 and -180 for the rest.
    if (v == 425)
        launch(kAirValue, vorna_c_distance_f, -135.0f);
    else
        launch(kAirValue, vorna_c_distance_4c_f, v == 424 ? -225.0f : -180.0f);
    // The table-a dispatcher resumes at the air site after this handler.
    player_handlers_a_resume = site::launch_air_resume;
}

void HOST_CDECL vorna_c_launch_419(void*, uint32_t) {
    // Variant 422 aims at -135, and plain 419 at -180.
    launch(kGroundValue, vorna_c_distance_4c_f, vorna_variant_sequence == 422 ? -135.0f : -180.0f);
}

void HOST_CDECL vorna_c_launch_420(void*, uint32_t) {
    // The alternative 5C distance at -180, resuming at the 5C site.
    launch(kGroundValue, vorna_c_distance_alt_5c_f, -180.0f);
    player_handlers_a_resume = site::launch_alt_5c_resume;
}

void HOST_CDECL vorna_c_launch_423(void*, uint32_t) {
    // Variant 427 uses ground values at -45. Otherwise the alternative 5C distance is used at
    // -180. Both resume at the air site.
    if (vorna_variant_sequence == 427)
        launch(kGroundValue, vorna_c_distance_f, -45.0f);
    else
        launch(kGroundValue, vorna_c_distance_alt_5c_f, -180.0f);
    player_handlers_a_resume = site::launch_air_resume;
}

void HOST_CDECL vorna_c_launch_424(void*, uint32_t) {
    // The 4C distance at -225, resuming at the air site.
    launch(kAirValue, vorna_c_distance_4c_f, -225.0f);
    player_handlers_a_resume = site::launch_air_resume;
}

// --- alternative 2C, end handlers, offsets, the doll limit ---------------------------------------

void HOST_CDECL vorna_c_alt_2c_routine(void* p, uint32_t) {
    const S& s = balance_settings;
    host::game_routine_487ca0(p);
    // Releasing the held input clears the flag. From subsequence 1 on, that sends the move out
    // through slot 2 with 2.
    if (read_field<uint8_t>(p, own::held_input) == 0) write_field<uint8_t>(p, vorna::move_flag_7f4, 0);
    // When 438c60 reports true, the move leaves through slot 2 and nothing else runs on this tick.
    if (host::game_routine_438c60(p)) {
        host::call_own_slot(p, 2, 2);
        return;
    }
    // The first tick of frame 3 creates doll 805, 5·d ahead and 90 up with parameter 32.5. It
    // spends 200 spirit, adds the card gain and sets state 1.
    if (host::subsequence(p) == 0 && host::frame_tick(p) == 0 && host::frame_index(p) == 3) {
        const int d = host::direction(p);
        const float parameters[3] = {0.0f, 32.5f, 0.0f};
        host::game_create_object(p, 805, host::position_x(p) + 5.0f * static_cast<float>(d), host::position_y(p) + 90.0f, d, 1,
                                 parameters, 3);
        host::game_routine_464980(p, 2);
        host::game_consume_spirit(p, 200, s.vorna_spirit_sp_delay_c);
        host::game_routine_487870(p, s.vorna_c_series_card_gain);
        host::set_object_state(p, 1);
    }
    if (read_field<uint8_t>(p, vorna::move_flag_7f4) == 0 && host::subsequence(p) > 0) host::call_own_slot(p, 2, 2);
}

void HOST_CDECL vorna_c_end_ground(void* p, uint32_t) {
    // The ground end clears the state, calls 4636b0 and clears the move-end fields.
    host::set_object_state(p, 0);
    host::game_routine_4636b0(p);
    clear_move_end(p);
}

void HOST_CDECL vorna_c_end_air(void* p, uint32_t) {
    // The air end cuts speed to a fifth and sets gravity 0.5. The B-series end uses 0.6.
    host::set_speed_x(p, host::speed_x(p) * 0.2f);
    host::set_speed_y(p, host::speed_y(p) * 0.2f);
    host::set_object_state(p, 0);
    host::set_gravity(p, 0.5f);
    clear_move_end(p);
}

void vorna_c_offset_a_body(hook::RegFrame* f) noexcept {
    // Variant 422 spawns 20·d away and others 45·d. The variant is read, so the push_back_c store
    // keeps it correct.
    vorna_c_offset_a = host::direction(object_in(f)) * (vorna_variant_sequence == 422 ? 20 : 45);
}

void vorna_c_offset_b_body(hook::RegFrame* f) noexcept {
    const void* p = object_in(f);
    // The player's sequence 417 gives 45·d, and any other gives 20·d.
    vorna_c_offset_b = host::direction(p) * (host::sequence_id(p) == 417 ? 45 : 20);
}

void vorna_doll_limit_body(hook::RegFrame* f) noexcept {
    // Reset first, so a missing owner leaves the limit at 1.
    vorna_doll_limit = 1;
    const void* o = host::owner(object_in(f));
    if (!o) return;
    // Skill b counts only with its option on. For example, a = 1, b = 5 with the option off, and c
    // = 2 give a highest value of 2 and a limit of 2.
    const int8_t b = balance_settings.vorna_sp_dolls_raise_doll_limit ? read_field<int8_t>(o, own::doll_limit_skill_b) : 0;
    const int8_t highest = std::max({read_field<int8_t>(o, own::doll_limit_skill_a), b, read_field<int8_t>(o, own::doll_limit_skill_c)});
    if (highest >= 4)
        vorna_doll_limit = 3;
    else if (highest >= 2)
        vorna_doll_limit = 2;
}

void vorna_c_early_turn_body(hook::RegFrame* f) noexcept {
    // Turns only on the first tick of the sequence.
    if (host::sequence_tick(object_in(f)) == 0) vorna_c_turn_body(f);
}

// --- alternative 3C, object resumes ---------------------------------------------------------------

void HOST_CDECL vorna_alt_3c_handler(void* p, uint32_t) {
    // Restarts as 418 through base slot 2, with no slide and the starting speed, then resumes at
    // the 3C site.
    host::game_object_base_slot2(p, 418);
    host::set_object_state(p, 0);
    write_field<uint8_t>(p, own::slide, 0);
    host::set_speed_x(p, balance_settings.vorna_alt_3c_speed_init);
    player_handlers_a_resume = site::alt_3c_resume;
}

void HOST_CDECL vorna_alt_3c_end_handler(void* p, uint32_t) {
    // The end handler repeats the reset of the slide and speed, without the restart.
    host::set_object_state(p, 0);
    write_field<uint8_t>(p, own::slide, 0);
    host::set_speed_x(p, balance_settings.vorna_alt_3c_speed_init);
}

// Each only sets the table-a resume site for its object sequence.
void HOST_CDECL vorna_c_object_870(void*, uint32_t) { object_handlers_a_resume = site::object_870_resume; }
void HOST_CDECL vorna_c_object_874(void*, uint32_t) { object_handlers_a_resume = site::object_874_resume; }
void HOST_CDECL vorna_c_object_876(void*, uint32_t) { object_handlers_a_resume = site::object_876_resume; }

}  // namespace nextvesk::balance
