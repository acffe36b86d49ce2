#pragma once
// Bessa's hook set: movement values through operand redirects under the float gate, a few
// immediates, and two skills started in the air.
#include "hook/reg_frame.h"

namespace nextvesk::balance {

void bessa_air_skill_body(hook::RegFrame* frame) noexcept;
void bessa_air_command_body(hook::RegFrame* frame) noexcept;

}  // namespace nextvesk::balance
