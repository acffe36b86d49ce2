#pragma once
// Sotka's hook set: dash speeds through cells, a shorter fragrant wave, movement during the C
// version of colorful rain, and the red energy release delays per skill level.
#include "hook/reg_frame.h"

namespace nextvesk::balance {

void sotka_rain_body(hook::RegFrame* frame) noexcept;

}  // namespace nextvesk::balance
