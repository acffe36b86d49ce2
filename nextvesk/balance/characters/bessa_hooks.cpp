// Bessa's hook set: the table in the order it is written, then the bodies.
#include "nextvesk/balance/characters/bessa_hooks.h"

#include "host/character_routines.h"
#include "host/characters/bessa.h"
#include "host/object_fields.h"
#include "nextvesk/balance/body_support.h"
#include "nextvesk/balance/character_installers.h"
#include "nextvesk/balance/derived_cells.h"
#include "nextvesk/balance/override_objects.h"
#include "nextvesk/balance/patch_rows.h"

namespace nextvesk::balance {

namespace x86 = asmjit::x86;
namespace own = host::offsets::bessa;

namespace {

constexpr auto backdash_accel = &once_widened<&S::bessa_backdash_accel>;
constexpr auto backdash_displacement = &once_widened<&S::bessa_backdash_initial_displacement>;

constexpr float kFloatGate = 0.01f;
// The host's own displacement is 50.0: the option is applied only when it differs from that.
constexpr float kHostDisplacement = 50.0f;

// The host pushes it as a sign-extended byte: a half past 127 would reach it as a negative cost.
int32_t halved(int32_t v) { return static_cast<int32_t>(sign_extended_imm8(v / 2, -128)); }

void test_special_input(x86::Assembler& a) { a.test(x86::dword_ptr(x86::esi, own::special_input), 0x40000000); }

const Row kBessaRows[] = {
    // site    kind            gate                                               value or stub                              continues at
    {0x56D7B2, Kind::op,       always,                                            field(&S::bessa_dash_speed)},
    {0x579D19, Kind::op,       always,                                            field(&S::bessa_flight_speed)},
    {0x56E534, Kind::u8,       always,                                            option(&S::bessa_flight_sp_cost, halved)},
    {0x56E538, Kind::u8,       always,                                            option(&S::bessa_flight_sp_cost)},
    {0x56E0DC, Kind::op,       beyond(&S::bessa_highjump_speed_x, kFloatGate),      field(&S::bessa_highjump_speed_x)},
    {0x56E1E7, Kind::op,       beyond(&S::bessa_highjump_speed_x_back, kFloatGate), field(&S::bessa_highjump_speed_x_back)},
    {0x56E0ED, Kind::op,       beyond(&S::bessa_highjump_speed_y_diag, kFloatGate), field(&S::bessa_highjump_speed_y_diag)},
    {0x56DFAA, Kind::op,       beyond(&S::bessa_highjump_speed_y, kFloatGate),      field(&S::bessa_highjump_speed_y)},
    {0x56D07E, Kind::op,       beyond(&S::bessa_jump_speed_y, kFloatGate),          field(&S::bessa_jump_speed_y)},
    {0x56D134, Kind::op,       beyond(&S::bessa_jump_speed_x, kFloatGate),          field(&S::bessa_jump_speed_x)},
    {0x56D1CA, Kind::op,       beyond(&S::bessa_jump_speed_x_back, kFloatGate),     field(&S::bessa_jump_speed_x_back)},
    {0x56D971, Kind::op,       beyond(&S::bessa_backdash_speed, kFloatGate),        field(&S::bessa_backdash_speed)},
    {0x56D86B, Kind::op,       beyond(&S::bessa_backdash_accel, kFloatGate),        cell(backdash_accel)},
    {0x56D8B9, Kind::op,       beyond(&S::bessa_backdash_initial_displacement, kFloatGate, kHostDisplacement),cell(backdash_displacement)},
    {0x57D42F, Kind::u32,      always,                                            option(&S::bessa_b_series_activation_delay)},
    {0x585D1B, Kind::u8,       always,                                            option(&S::bessa_lotus_stance_cut_double_hit_level)},
    {0x57C24A, Kind::jump_out, always,                                            body_stub(bessa_air_skill_body, test_special_input), at(0x57C254)},
    // Every command goes on where the host's handled ones do, as the host's own path past the
    // three commands has it.
    {0x57C190, Kind::jump_out, always,                                            body_stub(bessa_air_command_body),         at(0x57C1CA)},
};

// The host's start of an air move q; the flag counts a player's first move of its kind once.
void start_air_move(void* p, int q, uint32_t flag, bool from_command) {
    if (host::read_field<uint8_t>(p, flag) == 0) {
        host::write_field<uint32_t>(p, own::air_moves_started, host::read_field<uint32_t>(p, own::air_moves_started) + 1);
        host::write_field<uint8_t>(p, flag, 1);
    }
    host::game_routine_483ce0(p);
    if (from_command) host::game_routine_489660(p);
    int r = host::game_routine_489610(p, q);
    host::game_routine_487ba0(p, q, r);
}

}  // namespace

void install_bessa_block_patches() { write_rows("bessa", kBessaRows, balance_settings); }

void bessa_air_skill_body(hook::RegFrame* f) noexcept {
    void* p = object_in(f);
    const BalanceSettings& s = balance_settings;
    uint32_t v = host::read_field<uint32_t>(p, own::special_input);
    if (s.bessa_lotus_stance_cut_air_usable && host::read_field<uint8_t>(p, own::lotus_level) != 0) {
        int q = v == 2 ? 507 : v == 4 ? 508 : 0;
        if (q != 0 && sequence_allowed(p, q)) start_air_move(p, q, own::lotus_air_used, false);
    }
    if (s.bessa_slashing_a_flower_air_usable && host::read_field<uint8_t>(p, own::slashing_level) != 0) {
        int q = v == 0x20 ? 552 : v == 0x40 ? 553 : 0;
        if (q != 0 && sequence_allowed(p, q)) start_air_move(p, q, own::slashing_air_used, false);
    }
}

// eax points at the host's 16-bit command.
void bessa_air_command_body(hook::RegFrame* f) noexcept {
    void* p = object_in(f);
    const BalanceSettings& s = balance_settings;
    int c = *reinterpret_cast<const int16_t*>(static_cast<uintptr_t>(f->eax));
    if (c == 111)
        start_air_move(p, 572, own::command_air_used, true);
    else if (c == 110 && s.bessa_slashing_a_flower_air_usable)
        start_air_move(p, 552, own::command_air_used, true);
    else if (c == 104 && s.bessa_lotus_stance_cut_air_usable)
        start_air_move(p, 507, own::command_air_used, true);
}

}  // namespace nextvesk::balance
