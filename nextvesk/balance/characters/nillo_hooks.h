#pragma once
// Nillo's hook set: flight, dash attacks, frog god, toad god, long limbs, ancient jade, native
// scourge, snake recovery and the simulator mode.
#include <cstdint>

#include "hook/reg_frame.h"
#include "nextvesk/balance/derived_cells.h"

namespace nextvesk::balance {

// Cells (the once-computed flight copies are once_copied<> of their options).
extern float nillo_negated_flight_speed_x;       // install time: -(flight horizontal speed cell)
extern const double nillo_flight_constant;       // 18.0
extern DecisionCell nillo_dash_attack_permitted;  // written by the dash-attack body on every call
extern ResumeCell nillo_frog_god_continuation;    // where the frog-god stub goes on; first the host's own path

void nillo_flight_steering_body(hook::RegFrame* frame) noexcept;
void nillo_dash_attack_body(hook::RegFrame* frame) noexcept;
void nillo_frog_god_body(hook::RegFrame* frame) noexcept;
void nillo_toad_god_body(hook::RegFrame* frame) noexcept;
void nillo_jade_activation_body(hook::RegFrame* frame) noexcept;
void nillo_jade_cost_body(hook::RegFrame* frame) noexcept;
void nillo_native_scourge_body(hook::RegFrame* frame) noexcept;
void nillo_snake_recovery_body(hook::RegFrame* frame) noexcept;
void nillo_simulator_body(hook::RegFrame* frame) noexcept;

}  // namespace nextvesk::balance
