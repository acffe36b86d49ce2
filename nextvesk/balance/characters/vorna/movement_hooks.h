#pragma once
// Vorna's movement group: dash, backdash, high jump and border escape speeds read through
// redirected host operands.
namespace nextvesk::balance {

// -vorna_backdash_init_vel_x, one cell per site, made once per process just before the first
// redirect that reads them.
extern float vorna_backdash_neg_x_1;
extern float vorna_backdash_neg_x_2;
// -vorna_highjump_fixed_speed_x, written by the installer (that field has no key: -9.0).
extern float vorna_highjump_neg_cell;

}  // namespace nextvesk::balance
