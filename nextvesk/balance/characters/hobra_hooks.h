#pragma once
// Hobra's hook set: a two-hit dash attack, a charged and a chained 2a, C-series bullets that
// bounce once at the stage edges, and retuned spectre-dense and missing-purple-power skills.
#include <cstdint>

#include "hook/reg_frame.h"

namespace nextvesk::balance {

extern uint16_t hobra_b_charge_delay;  // install time: low 16 bits of the option
extern uint16_t hobra_c_charge_delay;
extern const float hobra_bounce_constant;  // 2.5

void hobra_charge_body(hook::RegFrame* frame) noexcept;
void hobra_dash_attack_body(hook::RegFrame* frame) noexcept;
void hobra_j6a_recoil_body(hook::RegFrame* frame) noexcept;
void hobra_bounce_body(hook::RegFrame* frame) noexcept;
void hobra_wisp_body(hook::RegFrame* frame) noexcept;

}  // namespace nextvesk::balance
