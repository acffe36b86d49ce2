// Pelvo's hook set: the table in the order it is written (the override object's slot goes in just
// before it), then the bodies.
#include "nextvesk/balance/characters/pelvo_hooks.h"

#include "host/characters/pelvo.h"
#include "host/object_fields.h"
#include "nextvesk/balance/character_installers.h"
#include "nextvesk/balance/body_support.h"
#include "nextvesk/balance/patch_rows.h"
#include "nextvesk/balance/replayed_code.h"

namespace nextvesk::balance {

namespace x86 = asmjit::x86;
namespace off = host::offsets;
using host::read_field;
using host::write_field;

// Filled by the step row above the jump row that reads it; the stub sign-extends this byte, so a
// stored 0xFF multiplies as -1.
uint8_t pelvo_j6c_x_offset = 0;

namespace {

// The option's default 5 stands for an absent key (a present one is clamped to 0..4).
constexpr Gate kGreenSpreadLevelSet = differs(&S::pelvo_green_spread_active_on_creation_at_level, 5);

// Stub body: edx := the signed cell byte times ecx, so a cell of 3 and an ecx of -1 leave edx at
// -3; only edx and the flags change.
void multiply_by_j6c_offset(x86::Assembler& a) {
    a.movsx(x86::edx, x86::byte_ptr(address_of_object(&pelvo_j6c_x_offset)));
    a.imul(x86::edx, x86::ecx);
}

// One gate for all three dash-speed rows, so they are written together or not at all; it is built
// from both dash options and 0.001f.
constexpr Gate kDashSpeeds = outside_both(&S::pelvo_dash_speed_init, &S::pelvo_dash_speed_hold, 0.001f);

// The step row must stay above the jump row at 0x4D6AFA, since it fills the cell that jump's stub
// reads.
const Row kPelvoRows[] = {
    // site    kind            gate                          value or stub                                                         continues at
    {0x4BE8CD, Kind::op,       kDashSpeeds,                  field(&S::pelvo_dash_speed_init)},
    {0x4BE727, Kind::op,       kDashSpeeds,                  field(&S::pelvo_dash_speed_hold)},
    {0x4D1185, Kind::op,       kDashSpeeds,                  field(&S::pelvo_da_speed_init)},
    {0,        Kind::step,     always,                       store_into(pelvo_j6c_x_offset, option(&S::pelvo_c_series_x_offset_j6c))},
    {0x4D6AC0, Kind::u8,       always,                       option(&S::pelvo_c_series_x_offset_6c)},
    {0x4D6AFA, Kind::jump_out, always,                       assembly(multiply_by_j6c_offset),                                     at(0x4D6B00)},
    {0x4C4A94, Kind::jump_out, always,                       replay_first(replay::store_byte_18c(8), pelvo_state_body),                             at(0x4C4A9B)},
    {0x4DB578, Kind::jump_out, kGreenSpreadLevelSet,         body_stub(pelvo_green_spread_player_body, replay::load_subsequence()),   at(0x4DB57F)},
    {0x4E51F3, Kind::jump_out, kGreenSpreadLevelSet,         body_stub(pelvo_green_spread_object_body, replay::load_subsequence_zero_extended()),          at(0x4E51FA)},
};

}  // namespace

void install_pelvo_block_patches() { write_rows("pelvo", kPelvoRows, balance_settings); }

// Runs after the replayed store_byte_18c(8); only subsequence 2 is moved to state 1, and any other
// subsequence passes untouched.
void pelvo_state_body(hook::RegFrame* f) noexcept {
    void* object = object_in(f);
    if (host::subsequence(object) == 2) host::set_object_state(object, 1);
}

// Sets object_mode to 1 in subsequence 6 on a tick whose low 16 bits are zero.
void pelvo_green_spread_player_body(hook::RegFrame* f) noexcept {
    void* p = object_in(f);
    if (host::subsequence(p) == 6 && static_cast<uint16_t>(host::sequence_tick(p)) == 0)
        write_field<uint8_t>(p, off::pelvo::object_mode, 1);
}

void pelvo_green_spread_object_body(hook::RegFrame* f) noexcept {
    void* object = object_in(f);
    uint16_t sub = host::subsequence(object);
    if (sub == 0) {
        const void* owner = host::owner(object);
        if (!owner) return;
        // The signed byte is sign-extended and then read unsigned, and the option is cast the same
        // way: level 2 against option 3 fails, level 3 passes, and a level of -1 becomes
        // 0xFFFFFFFF and passes.
        auto level = static_cast<uint32_t>(static_cast<int32_t>(read_field<int8_t>(owner, off::pelvo::green_spread_skill_level)));
        if (level >= static_cast<uint32_t>(balance_settings.pelvo_green_spread_active_on_creation_at_level))
            host::game_object_base_slot3(object, 6);
    } else if (sub == 1 && static_cast<uint16_t>(host::sequence_tick(object)) == 0) {
        write_field<uint8_t>(object, off::pelvo::object_mode, 4);
    }
}

// Calls game_consume_spirit with 200 and 60 only for sequence 307 or 308 with its option on, at
// subsequence 1, frame 3, tick 0; it returns true in every case.
HOST_ENTRY bool HOST_THISCALL pelvo_charge_spirit(QEL_Char_Override*, void* player) {
    const BalanceSettings& s = balance_settings;
    int seq = host::sequence_id(player);
    bool charged = (seq == 307 && s.pelvo_j6a_charge_consume_spirit) || (seq == 308 && s.pelvo_j2a_charge_consume_spirit);
    if (charged && host::subsequence(player) == 1 && host::frame_index(player) == 3 && host::frame_tick(player) == 0)
        host::game_consume_spirit(player, 200, 60);
    return true;
}

}  // namespace nextvesk::balance
