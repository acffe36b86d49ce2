// Vorna's movement group: dash, backdash, high jump and border escape. The f32 keys are stored as
// magnitudes by their getters; the backward speeds are read through negated cells.
#include "nextvesk/balance/characters/vorna/movement_hooks.h"

#include "nextvesk/balance/character_installers.h"
#include "nextvesk/balance/patch_rows.h"

namespace nextvesk::balance {

float vorna_backdash_neg_x_1 = 0;
float vorna_backdash_neg_x_2 = 0;
float vorna_highjump_neg_cell = 0;

namespace {

// Once per process, like every once-computed cell: a later install keeps the first values.
void make_backdash_cells() {
    static const bool made = [] {
        vorna_backdash_neg_x_1 = -balance_settings.vorna_backdash_init_vel_x;
        vorna_backdash_neg_x_2 = -balance_settings.vorna_backdash_init_vel_x;
        return true;
    }();
    (void)made;
}

void write_highjump_cell() { vorna_highjump_neg_cell = -balance_settings.vorna_highjump_fixed_speed_x; }

const Row kVornaMovementRows[] = {
    // site    kind        gate    value
    {0x510F0A, Kind::op,   always, field(&S::vorna_dash_speed_init)},
    {0x510D64, Kind::op,   always, field(&S::vorna_dash_speed_hold)},
    {0,        Kind::step, always, run(make_backdash_cells)},
    {0x511158, Kind::op,   always, cell(vorna_backdash_neg_x_1)},
    {0x511169, Kind::op,   always, field(&S::vorna_backdash_init_vel_y)},
    {0x511782, Kind::op,   always, field(&S::vorna_highjump_speed_y)},
    {0x511891, Kind::op,   always, field(&S::vorna_highjump_angled_speed_x)},
    {0x5118A2, Kind::op,   always, field(&S::vorna_highjump_angled_speed_y)},
    {0,        Kind::step, always, run(write_highjump_cell)},
    {0x51196C, Kind::op,   always, cell(vorna_highjump_neg_cell)},
    {0x5126E0, Kind::op,   always, field(&S::vorna_border_escape_up_speed_y)},
    {0x51283B, Kind::op,   always, field(&S::vorna_border_escape_forwards_speed_x)},
    {0x512A4D, Kind::op,   always, cell(vorna_backdash_neg_x_2)},
    {0x512A5E, Kind::op,   always, field(&S::vorna_backdash_init_vel_y)},
};

}  // namespace

void install_vorna_movement_patches() { write_rows("vorna movement", kVornaMovementRows, balance_settings); }

}  // namespace nextvesk::balance
