#pragma once
// Kembo's hook set: movement speeds, the shooting star's angle, the vengeful nuclear spirits'
// aim, count and release, a spirit cost, and the ground melt that a second melt ends.
#include <cstdint>

#include "hook/reg_frame.h"
#include "nextvesk/balance/derived_cells.h"

namespace nextvesk::balance {

extern const float kembo_minus_fifty;   // -50.0
extern const float kembo_fifty;         // 50.0
extern const double kembo_zero;         // 8 bytes, all bits 0
extern ResumeCell kembo_spirits_continuation;
extern SavedPointer kembo_saved_ground_melt_slot;

void kembo_spirits_body(hook::RegFrame* frame) noexcept;
void kembo_spirit_cost_body(hook::RegFrame* frame) noexcept;
// Runs in front of the host's method in the slot of kembo's object vtable; the object is in ecx.
void kembo_ground_melt_body(hook::RegFrame* frame) noexcept;

}  // namespace nextvesk::balance
