// Wistel's hook set: the table in the order it is written, then the bodies. These keys are read
// but change no host byte: the three sky summons' deltas, the wind's and onbashira's level-0
// values, the shield's, iron ring's and trap's multipliers, and the iron ring's and trap's level-0
// values.
#include "nextvesk/balance/characters/wistel_hooks.h"

#include <cmath>

#include "host/character_routines.h"
#include "host/characters/wistel.h"
#include "host/object_fields.h"
#include "nextvesk/balance/character_installers.h"
#include "nextvesk/balance/body_support.h"
#include "nextvesk/balance/patch_rows.h"
#include "nextvesk/balance/replayed_code.h"

namespace nextvesk::balance {

namespace x86 = asmjit::x86;
namespace off = host::offsets;
namespace site = host::sites::wistel;
using host::write_field;

SavedPointer wistel_saved_slot = 0;
// These cells start at 0 and get their values only when the make_spawn_cells step runs. That step
// row comes before every op row that points a host operand at them.
alignas(8) double wistel_spawn_radius_x = 0;
alignas(8) double wistel_spawn_radius_y = 0;
alignas(8) double wistel_spawn_diameter_x = 0;
alignas(8) double wistel_spawn_diameter_y = 0;
// Each body resets its cell on every call. These starting values are the host's own paths.
ResumeCell wistel_j4c_continuation = site::j4c_continue;
ResumeCell wistel_serpent_continuation = site::serpent_waits;

namespace {

// The op row at 0x74602E reads the cell that once_widened gives for this key.
constexpr auto commerce_scale = &once_widened<&S::wistel_charm_of_good_commerce_spawn_x_scale>;

void make_spawn_cells() {
    wistel_spawn_radius_x = balance_settings.wistel_b_series_b_jb_spawn_x_radius;
    wistel_spawn_radius_y = balance_settings.wistel_b_series_b_jb_spawn_y_radius;
    // The diameters are derived from the radii, not read from options: a radius of 30 gives a
    // diameter of 60.
    wistel_spawn_diameter_x = 2 * wistel_spawn_radius_x;
    wistel_spawn_diameter_y = 2 * wistel_spawn_radius_y;
}

// Turns the shield key into the value written at both shield sites: a base of 3 gives 20 * 3 + 10
// = 70.
int32_t shield_cooldown(int32_t base) { return 20 * base + 10; }

// Both stubs write into the host object in esi. The second also zeroes the 16-bit charge time.
void charge_ready(x86::Assembler& a) { a.mov(x86::byte_ptr(x86::esi, off::wistel::charge_ready), 1); }
void charge_ready_and_reset(x86::Assembler& a) {
    a.mov(x86::byte_ptr(x86::esi, off::wistel::charge_ready), 1);
    a.mov(x86::word_ptr(x86::esi, off::wistel::charge_time), 0);
}

constexpr auto kAttackLv0 = &S::wistel_sky_godess_summon_attack_cooldown_lv_0;
constexpr auto kAttack = &S::wistel_sky_goddess_summon_attack_cooldown_base;
constexpr auto kWind = &S::wistel_sky_goddess_summon_wind_cooldown_base;
constexpr auto kOnbashira = &S::wistel_sky_goddess_summon_onbashira_cooldown_base;
constexpr auto kShieldLv0 = &S::wistel_earth_godess_summon_shield_cooldown_lv_0;
constexpr auto kShield = &S::wistel_earth_goddess_summon_shield_cooldown_base;
constexpr auto kIronRing = &S::wistel_earth_goddess_summon_iron_ring_cooldown_base;
constexpr auto kTrap = &S::wistel_earth_goddess_summon_trap_cooldown_base;
// Each pair of gates on the same key picks between two sets of rows. With 4C or 6C gauge
// consumption disabled, only the nop rows are written. Otherwise, only the cooldown rows are. With
// the serpent key set, the stubs run. When it is unset, the B delay byte is written into the host.
constexpr Gate kFix2c = on(&S::wistel_c_series_fix_2c_j2c_charge);
constexpr Gate kNo4c = on(&S::wistel_c_series_4c_disable_gauge_consumption);
constexpr Gate kNo6c = on(&S::wistel_c_series_6c_disable_gauge_consumption);
constexpr Gate kJ4c = on(&S::wistel_c_series_j4c_reduce_startup);
constexpr Gate kTrapRecovery = on(&S::wistel_earth_goddess_summon_trap_early_gauge_recovery);
constexpr Gate kSerpent = on(&S::wistel_sky_serpent_modify_c_version);
constexpr Gate k4cCooldown = unset(&S::wistel_c_series_4c_disable_gauge_consumption);
constexpr Gate k6cCooldown = unset(&S::wistel_c_series_6c_disable_gauge_consumption);
constexpr Gate kSerpentB = unset(&S::wistel_sky_serpent_modify_c_version);

// The step row comes before the op rows that point host operands at its cells. Each through row
// fills the span from its site up to the address it names.
const Row kWistelRows[] = {
    // site                  kind             gate                     value or stub                                                continues at
    {host::vtable_slots::wistel_pass_through, Kind::slot,     always,                  pass_through(&wistel_saved_slot)},
    {0,                      Kind::step,      always,                  run(make_spawn_cells)},
    {0x740556,               Kind::op,        always,                  cell(wistel_spawn_radius_x)},
    {0x741130,               Kind::op,        always,                  cell(wistel_spawn_radius_x)},
    {0x74057A,               Kind::op,        always,                  cell(wistel_spawn_radius_y)},
    {0x741154,               Kind::op,        always,                  cell(wistel_spawn_radius_y)},
    {0x7406B0,               Kind::op,        always,                  cell(wistel_spawn_diameter_x)},
    {0x7412C5,               Kind::op,        always,                  cell(wistel_spawn_diameter_x)},
    {0x7406CA,               Kind::op,        always,                  cell(wistel_spawn_diameter_y)},
    {0x7412DF,               Kind::op,        always,                  cell(wistel_spawn_diameter_y)},
    {0x74B8DA,               Kind::jump_out,  kFix2c,                  assembly(charge_ready),                                      at(0x74B8E0)},
    {0x74B984,               Kind::jump_out,  kFix2c,                  assembly(charge_ready_and_reset),                            at(0x74B98A)},
    {0x7516CF,               Kind::nop,       kNo4c,                   through(0x7516F3)},
    {0x7512F8,               Kind::nop,       kNo6c,                   through(0x75131C)},
    {0x75134C,               Kind::nop,       kNo6c,                   through(0x751370)},
    {0x75140F,               Kind::nop,       kNo6c,                   through(0x75142D)},
    {0x742909,               Kind::jump_out,  kJ4c,                    continuation_stub(hook::nothing(), wistel_j4c_body),         via(&wistel_j4c_continuation)},
    {0x7429C4,               Kind::nop,       kJ4c,                    through(0x7429CF)},
    {0x7429D2,               Kind::nop,       kJ4c,                    through(0x7429F3)},
    {0x7516DB,               Kind::u32,       k4cCooldown,             option(&S::wistel_c_series_4c_cooldown)},
    {0x751304,               Kind::u32,       k6cCooldown,             option(&S::wistel_c_series_6c_cooldown)},
    {0x751358,               Kind::u32,       k6cCooldown,             option(&S::wistel_c_series_6c_cooldown)},
    {0x751415,               Kind::u32,       k6cCooldown,             option(&S::wistel_c_series_6c_cooldown)},
    {0x7564D6,               Kind::u32,       always,                  option(kAttackLv0)},
    {0x756599,               Kind::u32,       always,                  option(kAttackLv0)},
    {0x7566D9,               Kind::u32,       always,                  option(kAttackLv0)},
    {0x7564E0,               Kind::u32,       always,                  option(kAttack)},
    {0x7565A6,               Kind::u32,       always,                  option(kAttack)},
    {0x7566E3,               Kind::u32,       always,                  option(kAttack)},
    {0x756CB5,               Kind::u32,       always,                  option(kWind)},
    {0x756D68,               Kind::u32,       always,                  option(kWind)},
    {0x756F78,               Kind::u32,       always,                  option(kOnbashira)},
    {0x757056,               Kind::u32,       always,                  option(kOnbashira)},
    {0x7570F1,               Kind::u32,       always,                  option(kOnbashira)},
    {0x7575F2,               Kind::u32,       always,                  option(kShieldLv0)},
    {0x7577E5,               Kind::u32,       always,                  option(kShieldLv0)},
    {0x757603,               Kind::u32,       always,                  option(kShield, shield_cooldown)},
    {0x7577F6,               Kind::u32,       always,                  option(kShield, shield_cooldown)},
    {0x758A7C,               Kind::u32,       always,                  option(kIronRing)},
    {0x758AEF,               Kind::u32,       always,                  option(kIronRing)},
    {0x758BFE,               Kind::u32,       always,                  option(kIronRing)},
    {0x75915A,               Kind::u32,       always,                  option(kTrap)},
    {0x759263,               Kind::u32,       always,                  option(kTrap)},
    {0x75933F,               Kind::u32,       always,                  option(kTrap)},
    {0x7597D9,               Kind::u32,       always,                  option(kTrap)},
    {0x759021,               Kind::nop,       kTrapRecovery,           nops(6)},
    {0x75902D,               Kind::nop,       kTrapRecovery,           nops(6)},
    {0x75935B,               Kind::nop,       kTrapRecovery,           nops(6)},
    {0x759370,               Kind::nop,       kTrapRecovery,           nops(6)},
    {0x7597EA,               Kind::nop,       kTrapRecovery,           nops(6)},
    {0x759809,               Kind::nop,       kTrapRecovery,           nops(6)},
    {0x75981E,               Kind::nop,       kTrapRecovery,           nops(6)},
    {site::trap_test_call,   Kind::call,      kTrapRecovery,           function(&wistel_trap_test)},
    {0x762333,               Kind::jump_out,  kSerpent,                body_stub(wistel_serpent_spawn_body, replay::load_subsequence_zero_extended()),      at(0x76233A)},
    {0x754C14,               Kind::jump_out,  kSerpent,                continuation_stub(hook::nothing(), wistel_serpent_delay_body), via(&wistel_serpent_continuation)},
    {0x754AF4,               Kind::host_jump, kSerpent,                host_target(0x754B18)},
    {0x754C1A,               Kind::u8,        kSerpentB,               option(&S::wistel_sky_serpent_b_activation_delay)},
    {0x74602E,               Kind::op,        always,                  cell(commerce_scale)},
};

}  // namespace

void install_wistel_patches() { write_rows("wistel", kWistelRows, balance_settings); }

void wistel_j4c_body(hook::RegFrame* f) noexcept {
    void* p = object_in(f);
    wistel_j4c_continuation = site::j4c_continue;
    // The cell is reset before the subsequence check, so outside subsequence 2, tick 0, the host's
    // path always runs.
    if (host::subsequence(p) != 2 || host::frame_tick(p) != 0) return;
    uint16_t frame = host::frame_index(p);
    if (frame == 0) {
        wistel_j4c_continuation = site::j4c_shortened;
    } else if (frame == 2) {
        // On frame 2 the object gets a speed of -3 horizontally and 5 vertically, with gravity
        // 0.5.
        host::set_speed_x(p, -3.0f);
        host::set_speed_y(p, 5.0f);
        host::set_gravity(p, 0.5f);
    }
}

// Takes the place of the host call at the trap-test site, with the object as its thiscall
// argument. It is true for sequences 50 to 149 and for 570 and 571.
HOST_ENTRY bool HOST_THISCALL wistel_trap_test(void* object) noexcept {
    int s = host::sequence_id(object);
    return (s >= 50 && s <= 149) || s == 570 || s == 571;
}

void wistel_serpent_spawn_body(hook::RegFrame* f) noexcept {
    void* serpent = object_in(f);
    // Runs only in subsequence 0. The mirror flag it writes here is what the delay body reads
    // later.
    if (host::subsequence(serpent) != 0) return;
    const void* p = host::owner(serpent);
    if (!p) return;
    int s = host::sequence_id(p);
    // Owners in other sequences get the flag cleared to 0, so the delay body picks the B delay.
    if (s != 526 && s != 528) {
        write_field<uint32_t>(serpent, off::wistel::mirrored_serpent, 0);
        return;
    }
    write_field<uint32_t>(serpent, off::wistel::mirrored_serpent, 1);
    float d = host::direction(p);
    float o = static_cast<float>(balance_settings.wistel_sky_serpent_c_spawn_x_offset);
    float px = host::position_x(p);
    // The serpent is placed at the offset minus its current distance from the owner. For owner x
    // 300, d = 1, offset 100 and serpent x 340: 300 + 1 * (100 - 40) = 360.
    host::set_position_x(serpent, px + d * (o - std::fabs(host::position_x(serpent) - px)));
    // If the pointer is not null, the angle is reflected: 30 becomes 150.
    if (auto* angle = host::read_field<float*>(serpent, off::wistel::serpent_angle)) *angle = 180.0f - *angle;
}

void wistel_serpent_delay_body(hook::RegFrame* f) noexcept {
    void* serpent = object_in(f);
    const BalanceSettings& s = balance_settings;
    bool mirrored = host::read_field<uint32_t>(serpent, off::wistel::mirrored_serpent) != 0;
    auto delay = static_cast<uint32_t>(mirrored ? s.wistel_sky_serpent_c_activation_delay : s.wistel_sky_serpent_b_activation_delay);
    // With a delay of 20, ticks 0 to 19 keep the serpent waiting and tick 20 activates it.
    wistel_serpent_continuation = host::sequence_tick(serpent) >= delay ? site::serpent_activates : site::serpent_waits;
}

}  // namespace nextvesk::balance
