#pragma once
// Gilmo's hook set: a multi-hit j2a with its own counters, manual distance control of the
// gelkovan skill, objects kept alive by bounds, and a jump-cancel version of ride the waves.
#include <cstdint>

#include "hook/reg_frame.h"
#include "host/routines.h"
#include "nextvesk/balance/derived_cells.h"

namespace nextvesk::balance {

extern const int32_t gilmo_j2a_hit_limit;  // 4
extern int32_t gilmo_brains_and_feet_threshold;  // install time
extern DecisionCell gilmo_eye_decision;
extern int32_t gilmo_waves_argument;             // the host's bx at the ride-the-waves site
extern ResumeCell gilmo_waves_continuation;

// A computed immediate or threshold of the brains-and-feet delays, held to what a sign-extended
// byte can say (0..127).
int32_t gilmo_delay_byte(int32_t value);

void gilmo_j2a_start_body(hook::RegFrame* frame) noexcept;
void gilmo_j2a_tick_body(hook::RegFrame* frame) noexcept;
void gilmo_gelkovan_body(hook::RegFrame* frame) noexcept;
void gilmo_bounds_body(hook::RegFrame* frame) noexcept;
void gilmo_parasol_body(hook::RegFrame* frame) noexcept;
void gilmo_eye_body(hook::RegFrame* frame) noexcept;
void gilmo_waves_body(hook::RegFrame* frame) noexcept;
// In place of the host's call of game_routine_489610 at the butterfly's check.
HOST_ENTRY int32_t HOST_THISCALL gilmo_butterfly_call(void* player, int q) noexcept;

}  // namespace nextvesk::balance
