// Jorvi's hook set: the table in the order it is written, then the bodies.
#include "nextvesk/balance/characters/jorvi_hooks.h"

#include <array>
#include <cmath>

#include "host/characters/jorvi.h"
#include "host/object_fields.h"
#include "nextvesk/balance/body_support.h"
#include "nextvesk/balance/character_installers.h"
#include "nextvesk/balance/patch_rows.h"
#include "nextvesk/balance/replayed_code.h"

namespace nextvesk::balance {

namespace x86 = asmjit::x86;
namespace off = host::offsets;
namespace jorvi = host::offsets::jorvi;
using host::read_field;
using host::write_field;

// Starts at 4, so 4 is the value on hand before the repair body has ever run. The repair stub's
// tail pushes whatever this holds, and jorvi_repair_body rewrites it on each pass to 4 or 5.
int32_t jorvi_repair_argument = 4;
// Filled by make_angle_cells at the angle step row and read at run time by the four load_angle
// stubs through their addresses. They stay 0 when the angle gate is off, but then no stub reads
// them.
float jorvi_b_angle = 0, jorvi_negated_b_angle = 0, jorvi_c_angle = 0, jorvi_negated_c_angle = 0;
// Set by the ice-charge step row from jorvi_ice_charge_air_usable_level. compare_ice_charge reads
// it on every pass and compares the skill byte with this value minus 1.
int32_t jorvi_ice_charge_level = 0;

namespace {

// Bound passed to every beyond() gate in this table, for both the freezing light's B angle and the
// cold sprinkler's speed.
constexpr float kAngleBound = 0.01f;

// Each fld stub takes a memory operand, so the angles and their negations must live in cells with
// fixed addresses. For example, a B angle of 30 gives jorvi_b_angle 30 and jorvi_negated_b_angle
// -30. This runs as a step row, ahead of the four load_angle rows in the table.
void make_angle_cells() {
    const S& s = balance_settings;
    jorvi_b_angle = s.jorvi_freezing_light_b_angle;
    jorvi_negated_b_angle = -s.jorvi_freezing_light_b_angle;
    jorvi_c_angle = s.jorvi_freezing_light_c_angle;
    jorvi_negated_c_angle = -s.jorvi_freezing_light_c_angle;
}

// --- the stubs' own instructions -----------------------------------------------------------------
void copy_object_to_ecx(x86::Assembler& a) { a.mov(x86::ecx, x86::esi); }
// Replays the host's store of edi into the object state inside the j2C recoil stub, because the
// jump covers that instruction.
void store_state_from_edi(x86::Assembler& a) { a.mov(x86::dword_ptr(x86::esi, off::object_state), x86::edi); }

// The host pushed 510 here; the C version pushes 511 when the player chose it. The flags the host
// had are kept across the test.
void push_freezing_light_sequence(x86::Assembler& a) {
    // The label marks the shared exit, so both paths reach the popfd that undoes the cmp's effect
    // on the flags.
    asmjit::Label done = a.newLabel();
    a.push(0x1FE);
    a.pushfd();
    // A state_7c8 byte of 4 picks the C version; any other value keeps the host's 510.
    a.cmp(x86::byte_ptr(x86::esi, jorvi::state_7c8), 4);
    a.jne(done);
    // After pushfd the pushed sequence id sits at esp+4, under the saved flags. Writing there
    // replaces 510 with 511 without touching the flags word.
    a.mov(x86::dword_ptr(x86::esp, 4), 0x1FF);
    a.bind(done);
    a.popfd();
}

// In place of the host's 6-byte fld: the C angle cell when the low byte of the sequence id is
// `c_marker`, else the B angle cell; the flags the host had are kept.
hook::Emitter load_angle(uint8_t c_marker, const float& c_cell, const float& b_cell) {
    // Captures the cells' addresses, not their values, so the stub loads whatever the cells hold
    // when it runs. The rows pass 0xFF or 1 as the marker to pick the C cell for different
    // sequences.
    return [c_marker, c = &c_cell, b = &b_cell](x86::Assembler& a) {
        asmjit::Label b_version = a.newLabel(), done = a.newLabel();
        // The cmp would clobber the host's flags, so they are saved first and restored on both
        // paths before the fld. The fld itself leaves EFLAGS alone.
        a.pushfd();
        a.cmp(x86::byte_ptr(x86::esi, off::sequence_id), c_marker);
        a.jne(b_version);
        a.popfd();
        a.fld(x86::dword_ptr(address_of_object(c)));
        a.jmp(done);
        a.bind(b_version);
        a.popfd();
        a.fld(x86::dword_ptr(address_of_object(b)));
        a.bind(done);
    };
}

// cmp byte [esi+0x6A9], (ice charge level - 1), eax given back as the host had it.
void compare_ice_charge(x86::Assembler& a) {
    // eax is borrowed because the host's value must survive. give_back restores it with a load,
    // which leaves the flags of the cmp for the host's following branch.
    replay::borrow(x86::eax)(a);
    a.mov(x86::eax, x86::dword_ptr(address_of_object(&jorvi_ice_charge_level)));
    // The level minus 1 is the byte compared. For example, a level of 3 compares the skill byte at
    // 0x6A9 with 2.
    a.dec(x86::eax);
    a.cmp(x86::byte_ptr(x86::esi, jorvi::skill_level_6a9), x86::al);
    replay::give_back(x86::eax)(a);
}

// mov edx, [esi]; mov eax, [edx+0xC]; push (repair argument).
void repair_tail(x86::Assembler& a) {
    // Replays the two host loads the jump covers, then pushes the current repair argument in place
    // of the host's own push.
    a.mov(x86::edx, x86::dword_ptr(x86::esi));
    a.mov(x86::eax, x86::dword_ptr(x86::edx, 0xC));
    replay::push_cell(jorvi_repair_argument)(a);
}

// Built once at static initialisation and shared by every row that names them, such as the two
// ice-kick rows and the two icicle-sword rows.
const hook::Emitter load_subsequence = replay::load_subsequence_zero_extended();
const hook::Emitter load_tick = replay::load_sequence_tick(x86::eax);
const hook::Emitter load_owner = replay::load_owner(x86::eax);

// The C version needs both a B angle outside the bound and its own enable flag. The angle gate
// alone covers the angle cells and the four fld replacements.
constexpr Gate c_version = all_of(beyond(&S::jorvi_freezing_light_b_angle, kAngleBound), on(&S::jorvi_freezing_light_enable_c_version));
constexpr Gate angle = beyond(&S::jorvi_freezing_light_b_angle, kAngleBound);
constexpr Gate ice_charge = nonzero(&S::jorvi_ice_charge_air_usable_level);

// The step rows sit before the rows whose stubs read their cells: make_angle_cells precedes the
// load_angle rows, and the ice-charge store precedes the compare stub.
const Row kJorviRows[] = {
    // site    kind            gate                                                  value or stub                                               continues at
    {0x6FA3D3, Kind::jump_out, always,                                               replacement_stub(jorvi_j6a_start_body),                     at(0x6FA415)},
    {0x6E6B5E, Kind::jump_out, always,                                               replacement_stub(jorvi_j6a_gravity_body, copy_object_to_ecx), at(0x6E6B72)},
    {0x6FFE54, Kind::u8,       nonzero(&S::jorvi_c_series_6c_j6c_activation_delay),  option(&S::jorvi_c_series_6c_j6c_activation_delay)},
    {0x700168, Kind::u8,       nonzero(&S::jorvi_c_series_6c_j6c_activation_delay),  option(&S::jorvi_c_series_6c_j6c_activation_delay)},
    {0x6E9606, Kind::jump_out, on(&S::jorvi_c_series_j2c_recoil),                    body_stub(jorvi_j2c_recoil_body, store_state_from_edi),     at(0x6E960C)},
    {0x700D2D, Kind::jump_out, on(&S::jorvi_c_series_2c_j2c_damage_scaling),         body_stub(jorvi_damage_scaling_body, load_owner),           at(0x700D33)},
    {0x701A5D, Kind::u8,       nonzero(&S::jorvi_frost_pillars_persist_on_hit),      option(&S::jorvi_frost_pillars_persist_on_hit)},
    {0x7021AB, Kind::u8,       nonzero(&S::jorvi_frost_pillars_persist_on_hit),      option(&S::jorvi_frost_pillars_persist_on_hit)},
    {0x6FC428, Kind::jump_out, c_version,                                            assembly(push_freezing_light_sequence),                     at(0x6FC42D)},
    {0x6FCFE4, Kind::u32,      c_version,                                            constant(0x201)},
    {0x6F584A, Kind::u8,       c_version,                                            constant(5)},
    {0x6F584C, Kind::u8,       c_version,                                            constant(6)},
    {0x6FADF5, Kind::u8,       c_version,                                            constant(2)},
    {0x6FADF7, Kind::u8,       c_version,                                            constant(2)},
    {0,        Kind::step,     angle,                                                run(make_angle_cells)},
    {0x6EAC71, Kind::jump_out, angle,                                                assembly(load_angle(0xFF, jorvi_negated_c_angle, jorvi_negated_b_angle)), at(0x6EAC77)},
    {0x6EACD8, Kind::jump_out, angle,                                                assembly(load_angle(0xFF, jorvi_c_angle, jorvi_b_angle)),   at(0x6EACDE)},
    {0x6EAEAD, Kind::jump_out, angle,                                                assembly(load_angle(1, jorvi_negated_c_angle, jorvi_negated_b_angle)), at(0x6EAEB3)},
    {0x6EAF14, Kind::jump_out, angle,                                                assembly(load_angle(1, jorvi_c_angle, jorvi_b_angle)),      at(0x6EAF1A)},
    {0x713ED5, Kind::jump_out, on(&S::jorvi_freezing_light_enable_multihit),         replacement_stub(jorvi_multihit_body),                      at(0x713EDC)},
    {0x702B95, Kind::u16,      on(&S::jorvi_freezing_light_enable_multihit),         option(&S::jorvi_freezing_light_multihit_delay)},
    {0x6EDAFE, Kind::u8,       nonzero(&S::jorvi_freeze_touch_me_b_spin_duration),   option(&S::jorvi_freeze_touch_me_b_spin_duration)},
    {0x6EDF2B, Kind::u8,       nonzero(&S::jorvi_freeze_touch_me_b_spin_duration),   option(&S::jorvi_freeze_touch_me_b_spin_duration)},
    {0x6EDD21, Kind::u8,       nonzero(&S::jorvi_freeze_touch_me_c_spin_duration),   option(&S::jorvi_freeze_touch_me_c_spin_duration)},
    {0x6EE171, Kind::u8,       nonzero(&S::jorvi_freeze_touch_me_c_spin_duration),   option(&S::jorvi_freeze_touch_me_c_spin_duration)},
    {0,        Kind::step,     ice_charge,                                           store_into(jorvi_ice_charge_level, option(&S::jorvi_ice_charge_air_usable_level))},
    {0x6FCB1D, Kind::jump_out, ice_charge,                                           assembly(compare_ice_charge),                               at(0x6FCB23)},
    {0x6FD2AF, Kind::u8,       ice_charge,                                           option(&S::jorvi_ice_charge_air_usable_level)},
    {0x6FD1CF, Kind::u8,       ice_charge,                                           option(&S::jorvi_ice_charge_air_usable_level)},
    {0x6EBD87, Kind::jump_out, on(&S::jorvi_ice_kick_manual_control),                body_stub(jorvi_ice_kick_body, load_subsequence),           at(0x6EBD8E)},
    {0x6EC098, Kind::jump_out, on(&S::jorvi_ice_kick_manual_control),                body_stub(jorvi_ice_kick_body, load_subsequence),           at(0x6EC09F)},
    {0x6EEF7C, Kind::jump_out, on(&S::jorvi_icicle_sword_variable_hit_vector),       body_stub(jorvi_hit_vector_body, load_tick),                at(0x6EEF82)},
    {0x6EF295, Kind::jump_out, on(&S::jorvi_icicle_sword_variable_hit_vector),       body_stub(jorvi_hit_vector_body, load_tick),                at(0x6EF29B)},
    {0x6EFF5A, Kind::op,       beyond(&S::jorvi_cold_sprinkler_speed, kAngleBound),  field(&S::jorvi_cold_sprinkler_speed)},
    {0x6EC0DD, Kind::jump_out, on(&S::jorvi_enable_bugfixes),                        body_stub(jorvi_repair_body, repair_tail),                  at(0x6EC0E4)},
    {0x6F080D, Kind::nop,      on(&S::jorvi_enable_bugfixes),                        through(0x6F0823)},
};

// The original damage of the hit records the scaling has written, so that a record seen again
// (a multi-hit attack, the next frame) is scaled from its own base and never compounds.
struct DamageBase {
    // Identity of the hit record, compared by address only. A cleared slot holds nullptr.
    const void* record = nullptr;
    // Damage before scaling. It is taken from the record as a signed 16-bit value.
    int32_t base = 0;
    // The value the scaling last wrote. If the record holds anything else on the next visit, the
    // host has rewritten it.
    uint16_t written = 0;
};
// A ring of 16 slots. A seventeenth distinct record reuses the oldest slot, and an evicted record
// seen again takes whatever damage it then holds as its base.
std::array<DamageBase, 16> damage_bases{};
size_t next_damage_base = 0;

// Scans all 16 slots for the record. On a miss it claims the slot at next_damage_base, with the
// record's current damage as the base.
DamageBase& damage_base_for(const void* record, uint16_t damage) {
    for (DamageBase& b : damage_bases)
        if (b.record == record) {
            // The host wrote the record again since (a new attack): its damage is the new base.
            if (b.written != damage) b.base = static_cast<int16_t>(damage);
            return b;
        }
    DamageBase& b = damage_bases[next_damage_base];
    // Advances round-robin: after slot 15 it wraps to 0.
    next_damage_base = (next_damage_base + 1) % damage_bases.size();
    // written starts at 0. The caller overwrites it with the scaled value right away, so the next
    // visit compares against the real write.
    b = {record, static_cast<int16_t>(damage), 0};
    return b;
}

uint16_t scaled_damage(int32_t base, float ratio) {
    // Growth is (ratio / 1.9) raised to kJorviDamageExponent. A ratio of 1.9 gives 1 and the
    // damage is unchanged. A ratio of 0.95 gives about 0.554, so a base of 100 becomes about 55.4.
    float grown = static_cast<float>(std::pow(static_cast<double>(ratio / 1.9f), static_cast<double>(kJorviDamageExponent)));
    float damage = static_cast<float>(base) * grown;
    // A ratio below 0 or not a number gives no growth to apply: the hit keeps its damage.
    if (std::isnan(damage)) damage = static_cast<float>(base);
    // Clamps to the uint16 range and drops the fraction. For example, 55.4 becomes 55, a negative
    // product becomes 0, and anything above 65535 becomes 65535.
    return static_cast<uint16_t>(std::trunc(std::fmin(std::fmax(damage, 0.0f), 65535.0f)));
}

}  // namespace

// Hands the whole table to write_rows under the name "jorvi", with the current balance settings.
void install_jorvi_patches() { write_rows("jorvi", kJorviRows, balance_settings); }

// Linear scan of the ring. A record that is absent, or was evicted, gives 0.
int32_t jorvi_damage_base_of(const void* record) {
    for (const DamageBase& b : damage_bases)
        if (b.record == record) return b.base;
    return 0;
}

// Empties every slot and restarts the ring at slot 0.
void jorvi_forget_damage_bases() {
    damage_bases = {};
    next_damage_base = 0;
}

void jorvi_j6a_start_body(hook::RegFrame* f) noexcept {
    void* p = object_in(f);
    const S& s = balance_settings;
    write_field<uint8_t>(p, jorvi::field_194, 1);
    write_field<uint32_t>(p, off::object_state, 0);
    write_field<uint8_t>(p, jorvi::field_7f4, 1);
    if (!s.jorvi_j6a_retain_gravity) host::set_gravity(p, s.jorvi_j6a_initial_gravity);
    host::set_speed_x(p, host::speed_x(p) * s.jorvi_j6a_slowdown_coefficient_x);
    host::set_speed_y(p, host::speed_y(p) * s.jorvi_j6a_slowdown_coefficient_y);
}

// Subtracts gravity from speed_y on each pass, except in the early frames while suspension is on.
void jorvi_j6a_gravity_body(hook::RegFrame* f) noexcept {
    void* p = object_in(f);
    const S& s = balance_settings;
    // The frame index is sign-extended from 16 bits and then read as unsigned. A negative index
    // becomes a value near 4 billion, is never below the onset, and so always gets gravity.
    auto frame = static_cast<uint32_t>(static_cast<int32_t>(static_cast<int16_t>(host::frame_index(p))));
    // With an onset of 10, frames 0 to 9 skip gravity and frame 10 onward applies it.
    if (s.jorvi_j6a_suspend_gravity && frame < static_cast<uint32_t>(s.jorvi_j6a_gravity_onset)) return;
    host::set_speed_y(p, host::speed_y(p) - host::gravity(p));
}

// Acts only when frame_tick is 0. On that pass it adds the recoil velocity to speed_x and replaces
// gravity outright.
void jorvi_j2c_recoil_body(hook::RegFrame* f) noexcept {
    void* o = object_in(f);
    if (host::frame_tick(o) != 0) return;
    host::set_speed_x(o, host::speed_x(o) + balance_settings.jorvi_c_series_j2c_recoil_velocity_x);
    host::set_gravity(o, balance_settings.jorvi_c_series_j2c_recoil_gravity);
}

// A null hit record is skipped. Otherwise the scaled damage is written to the record and kept in
// written, so the next visit can tell its own write from a host rewrite.
void jorvi_damage_scaling_body(hook::RegFrame* f) noexcept {
    void* o = object_in(f);
    auto* record = read_field<void*>(o, jorvi::hit_record);
    if (record == nullptr) return;
    DamageBase& b = damage_base_for(record, read_field<uint16_t>(record, jorvi::hit_damage));
    b.written = scaled_damage(b.base, read_field<float>(o, jorvi::charge_ratio));
    write_field<uint16_t>(record, jorvi::hit_damage, b.written);
}

// Picks the hit count from the owner's skill level and writes it to field_194, then zeroes
// field_36c. Without an owner the object is left untouched.
void jorvi_multihit_body(hook::RegFrame* f) noexcept {
    void* o = object_in(f);
    const void* owner = host::owner(o);
    if (owner == nullptr) return;
    const S& s = balance_settings;
    const int32_t counts[] = {s.jorvi_freezing_light_hit_count_at_level_0, s.jorvi_freezing_light_hit_count_at_level_1,
                              s.jorvi_freezing_light_hit_count_at_level_2, s.jorvi_freezing_light_hit_count_at_level_3,
                              s.jorvi_freezing_light_hit_count_at_level_4};
    int level = read_field<int8_t>(owner, jorvi::skill_level_6ac);
    // A level of 7 maps to 2, and a level of -1 maps to ((-1 % 5) + 5) % 5 = 4.
    int n = ((level % 5) + 5) % 5;  // a negative byte still picks one of the five
    write_field<uint8_t>(o, jorvi::field_194, static_cast<uint8_t>(counts[n]));
    write_field<uint16_t>(o, jorvi::field_36c, 0);
}

// Acts only in subsequences 1 and 2, and moves the position, not the speed. Left input moves by
// the full speed and right input by half. For example, a speed of 4 moves -4 or +2, and no input
// moves nothing.
void jorvi_ice_kick_body(hook::RegFrame* f) noexcept {
    void* p = object_in(f);
    uint16_t sub = host::subsequence(p);
    if (sub != 1 && sub != 2) return;
    float v = balance_settings.jorvi_ice_kick_manual_control_speed;
    int8_t input = read_field<int8_t>(p, jorvi::horizontal_input);
    if (input < 0)
        host::set_position_x(p, host::position_x(p) - v);
    else if (input > 0)
        host::set_position_x(p, host::position_x(p) + v * 0.5f);
}

// Sequences 570 and 572 count as near and 571 and 573 as far; only these set the x vector and the
// tick-0 y vector. Other nonzero sequences in subsequence 1 or 3 still get the later y writes.
void jorvi_hit_vector_body(hook::RegFrame* f) noexcept {
    void* p = object_in(f);
    int sequence = host::sequence_id(p);
    uint16_t sub = host::subsequence(p);
    if (sequence == 0 || (sub != 1 && sub != 3)) return;
    void* record = read_field<void*>(p, jorvi::hit_record);
    if (record == nullptr) return;
    bool near = sequence == 570 || sequence == 572;
    bool far = sequence == 571 || sequence == 573;
    if (near) write_field<float>(record, jorvi::hit_vector_x, 15.0f);
    if (far) write_field<float>(record, jorvi::hit_vector_x, 10.0f);
    // Tick 0 gives a y of 10 (near) or 25 (far). Ticks 1 to 5 copy the object's speed_y, ticks 6
    // to 10 give 5, and later ticks give 0. A negative tick matches no branch and leaves y as it
    // was.
    auto tick = static_cast<int32_t>(host::sequence_tick(p));
    if (tick == 0) {
        if (near) write_field<float>(record, jorvi::hit_vector_y, 10.0f);
        if (far) write_field<float>(record, jorvi::hit_vector_y, 25.0f);
    } else if (in(tick, 1, 5)) {
        write_field<float>(record, jorvi::hit_vector_y, host::speed_y(p));
    } else if (in(tick, 6, 10)) {
        write_field<float>(record, jorvi::hit_vector_y, 5.0f);
    } else if (tick > 10) {
        write_field<float>(record, jorvi::hit_vector_y, 0.0f);
    }
}

// Subsequence 4 gives 5; every other subsequence gives 4. repair_tail pushes this value.
void jorvi_repair_body(hook::RegFrame* f) noexcept {
    jorvi_repair_argument = host::subsequence(object_in(f)) == 4 ? 5 : 4;
}

}  // namespace nextvesk::balance
