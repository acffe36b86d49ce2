// Ostrel's hook set: the table in the order it is written. ostrel_ja_jaa_ground_bounce and
// ostrel_dial_a_aaaa_untech are read into the settings but change no host byte.
#include "nextvesk/balance/character_installers.h"
#include "nextvesk/balance/patch_rows.h"

namespace nextvesk::balance {

namespace {

const Row kOstrelRows[] = {
    // site    kind       gate                                     value
    {0x589082, Kind::u32, on(&S::ostrel_flight_force_soft_landing), constant(10)},
    {0x58A043, Kind::u32, on(&S::ostrel_flight_force_soft_landing), constant(10)},
    {0x59380B, Kind::op,  always,                                   field(&S::ostrel_stigmatizer_b_jump_speed_y)},
    {0x593A28, Kind::op,  always,                                   field(&S::ostrel_stigmatizer_c_jump_speed_y)},
};

}  // namespace

void install_ostrel_block_patches() { write_rows("ostrel", kOstrelRows, balance_settings); }

}  // namespace nextvesk::balance
