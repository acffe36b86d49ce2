#pragma once
// Dervil's hook set: the 6a's pull-in of a blocking opponent, several C-series bullets at once,
// bound spirits active at once, and two host computations aimed at the opponent's position.
#include "hook/reg_frame.h"

namespace nextvesk::balance {

extern const float dervil_three;  // 3.0

void dervil_pull_in_body(hook::RegFrame* frame) noexcept;
void dervil_landing_body(hook::RegFrame* frame) noexcept;

}  // namespace nextvesk::balance
