// Sotka's hook set: the table in the order it is written, then the body.
#include "nextvesk/balance/characters/sotka_hooks.h"

#include "host/object_fields.h"
#include "nextvesk/balance/body_support.h"
#include "nextvesk/balance/character_installers.h"
#include "nextvesk/balance/derived_cells.h"
#include "nextvesk/balance/patch_rows.h"
#include "nextvesk/balance/replayed_code.h"

namespace nextvesk::balance {

namespace {

// Both dash speeds reach the host through derived cells rather than the option fields, and the
// rows below pass these cells' addresses.
constexpr auto dash_start_speed = &once_copied<&S::sotka_dash_speed_init>;
constexpr auto dash_hold_speed = &once_widened<&S::sotka_dash_speed_hold>;

// Each nop range is paired with a u16 write of 7 under the same gate, so both halves of the
// shorter startup go in together; both rain jumps replay store_byte_18c(0xB) before the body runs.
const Row kSotkaRows[] = {
    // site    kind            gate                                           value or stub                           continues at
    {0x71B78C, Kind::op,       always,                                        cell(dash_start_speed)},
    {0x71B5DD, Kind::op,       always,                                        cell(dash_hold_speed)},
    {0x72429C, Kind::nop,      on(&S::sotka_fragrant_wave_reduce_startup),    through(0x7242C4)},
    {0x7242D1, Kind::u16,      on(&S::sotka_fragrant_wave_reduce_startup),    constant(7)},
    {0x72446B, Kind::nop,      on(&S::sotka_fragrant_wave_reduce_startup),    through(0x724486)},
    {0x724497, Kind::u16,      on(&S::sotka_fragrant_wave_reduce_startup),    constant(7)},
    {0x724DA8, Kind::jump_out, on(&S::sotka_colorful_rain_enable_c_movement), replay_first(replay::store_byte_18c(0xB), sotka_rain_body), at(0x724DAF)},
    {0x72530E, Kind::jump_out, on(&S::sotka_colorful_rain_enable_c_movement), replay_first(replay::store_byte_18c(0xB), sotka_rain_body), at(0x725315)},
    {0x722782, Kind::u32,      always,                                        option(&S::sotka_red_energy_release_c_delay_at_level_1)},
    {0x722789, Kind::u32,      always,                                        option(&S::sotka_red_energy_release_c_delay_at_level_2)},
    {0x722792, Kind::u32,      always,                                        option(&S::sotka_red_energy_release_c_delay_at_level_3)},
    {0x72279B, Kind::u32,      always,                                        option(&S::sotka_red_energy_release_c_delay_at_level_4)},
};

}  // namespace

void install_sotka_block_patches() { write_rows("sotka", kSotkaRows, balance_settings); }

// Subsequence 1 sets speed_x to the option on every call; subsequence 2 brakes by 0.5 per call and
// never below zero, so 1.2 goes to 0.7, 0.2, then 0. Other subsequences are left alone.
void sotka_rain_body(hook::RegFrame* f) noexcept {
    void* p = object_in(f);
    switch (host::subsequence(p)) {
        case 1:
            host::set_speed_x(p, balance_settings.sotka_colorful_rain_c_movement_speed);
            break;
        case 2: {
            float v = host::speed_x(p);
            // A speed already at 0 is not reduced, and a negative speed skips the brake and is
            // snapped to 0 by the next check.
            if (v > 0) v -= 0.5f;
            if (v < 0) v = 0;
            host::set_speed_x(p, v);
            break;
        }
        default:
            break;
    }
}

}  // namespace nextvesk::balance
