// Korrish's hook set: the table in the order it is written.
#include "nextvesk/balance/characters/korrish_hooks.h"

#include "host/characters/korrish.h"
#include "host/object_fields.h"
#include "nextvesk/balance/character_installers.h"
#include "nextvesk/balance/patch_rows.h"
#include "nextvesk/balance/replayed_code.h"

namespace nextvesk::balance {

namespace x86 = asmjit::x86;
namespace off = host::offsets;

// Holds a byte cell, because the homing compare reads one byte through the cell's fixed address.
uint8_t korrish_homing_level = 0;

namespace {

// eax := the object's owner, then the owner's skill byte against the homing level. cl carries the
// level for the compare; ecx comes back by a load, which leaves the compare's flags.
void homing_compare(x86::Assembler& a) {
    // The replayed owner load leaves the owner in eax. ecx is borrowed to hold the level byte in
    // cl, and the host's branch after the stub reads the flags of the cmp.
    replay::load_owner(x86::eax)(a);
    replay::borrow(x86::ecx)(a);
    a.mov(x86::cl, x86::byte_ptr(address_of_object(&korrish_homing_level)));
    a.cmp(x86::byte_ptr(x86::eax, off::korrish::autumn_edge_skill_level), x86::cl);
    replay::give_back(x86::ecx)(a);
}

// Every row is gated always. The step row stores the homing level before the compare row that
// reads it. The speed fields for C and 6C each patch several sites, so all of those sites share
// one value.
const Row kKorrishRows[] = {
    // site    kind            gate                                           value or stub                              continues at
    {0x554EB5, Kind::u8,       always,                                        option(&S::korrish_ja_hit_count)},
    {0x549BF9, Kind::op,       always,                                        field(&S::korrish_summer_red_jb_angle)},
    {0x549F41, Kind::op,       always,                                        field(&S::korrish_summer_red_jc_angle)},
    {0x54CF1A, Kind::u8,       always,                                        option(&S::korrish_static_green_inv_level)},
    {0,        Kind::step,     always,                                        store_into(korrish_homing_level, option(&S::korrish_autumn_edge_homing_level))},
    {0x55E7DC, Kind::jump_out, always,                                        assembly(homing_compare),                  at(0x55E7E8)},
    {0x55B84E, Kind::u8,       always,                                        option(&S::korrish_condensed_bubble_split_level)},
    {0x54F07F, Kind::u8,       always,                                        option(&S::korrish_emerald_city_inv_level)},
    {0x5483F7, Kind::op,       always,                                        field(&S::korrish_bullet_speed_c)},
    {0x548B2A, Kind::op,       always,                                        field(&S::korrish_bullet_speed_c)},
    {0x548720, Kind::op,       always,                                        field(&S::korrish_bullet_speed_6c)},
    {0x5485B9, Kind::op,       always,                                        field(&S::korrish_bullet_speed_6c)},
    {0x548D2C, Kind::op,       always,                                        field(&S::korrish_bullet_speed_6c)},
    {0x548E8A, Kind::op,       always,                                        field(&S::korrish_bullet_speed_6c)},
    {0x5491EA, Kind::op,       always,                                        field(&S::korrish_bullet_speed_j2c)},
    {0x54EA03, Kind::u8,       nonzero(&S::korrish_fall_slasher_stance_delay), option(&S::korrish_fall_slasher_stance_delay)},
    {0x54EC46, Kind::u8,       nonzero(&S::korrish_fall_slasher_stance_delay), option(&S::korrish_fall_slasher_stance_delay)},
    {0x551E95, Kind::u8,       on(&S::korrish_phlogistic_pillar_haste_1),     constant(50)},
    {0x552194, Kind::u8,       on(&S::korrish_phlogistic_pillar_haste_1),     constant(50)},
};

}  // namespace

// Hands the table to write_rows under the name "korrish", with the current balance settings.
void install_korrish_block_patches() { write_rows("korrish", kKorrishRows, balance_settings); }

}  // namespace nextvesk::balance
