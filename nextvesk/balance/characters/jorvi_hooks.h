#pragma once
// Jorvi's hook set: j6A, j2C recoil, 2C/j2C damage scaling, frost pillars, freezing light,
// freeze touch me, ice charge, ice kick, icicle sword, cold sprinkler and two repairs.
#include <cstdint>

#include "hook/reg_frame.h"

namespace nextvesk::balance {

// Cells the stubs read.
extern int32_t jorvi_repair_argument;  // 4 or 5, pushed by the repair stub
extern float jorvi_b_angle, jorvi_negated_b_angle, jorvi_c_angle, jorvi_negated_c_angle;
extern int32_t jorvi_ice_charge_level;

// The damage scaling's exponent: sin(45) with the argument in radians, in single precision.
inline constexpr float kJorviDamageExponent = 0.8509035f;
// The damage a hit record held before the scaling last wrote it, for `record`; 0 when unknown.
int32_t jorvi_damage_base_of(const void* record);
// Forgets every hit record's base: the next hit on any record takes the damage it holds as its base.
void jorvi_forget_damage_bases();

void jorvi_j6a_start_body(hook::RegFrame* frame) noexcept;
void jorvi_j6a_gravity_body(hook::RegFrame* frame) noexcept;
void jorvi_j2c_recoil_body(hook::RegFrame* frame) noexcept;
void jorvi_damage_scaling_body(hook::RegFrame* frame) noexcept;
void jorvi_multihit_body(hook::RegFrame* frame) noexcept;
void jorvi_ice_kick_body(hook::RegFrame* frame) noexcept;
void jorvi_hit_vector_body(hook::RegFrame* frame) noexcept;
void jorvi_repair_body(hook::RegFrame* frame) noexcept;

}  // namespace nextvesk::balance
