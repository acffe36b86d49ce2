#pragma once
// Nadro's hook set: the 2A's hits and chain, the 3A's land cancel, movement operands, the j.C and
// rain dance cancels, and the special-input remap in the per-tick slot of nadro's player vtable.
#include <cstdint>

#include "hook/reg_frame.h"
#include "nextvesk/balance/derived_cells.h"

namespace nextvesk::balance {

extern float nadro_drop_fix_speed;  // 10.0, written by the installer
extern ResumeCell nadro_land_cancel_continuation;
extern OnceFlag nadro_remap_installed;
extern SavedPointer nadro_saved_slot_a;  // the host's pass-through slot entry
extern SavedPointer nadro_saved_slot_b;  // the host's per-tick update

void nadro_3a_body(hook::RegFrame* frame) noexcept;
void nadro_land_cancel_body(hook::RegFrame* frame) noexcept;
void nadro_rain_dance_body(hook::RegFrame* frame) noexcept;
// Runs in front of the saved per-tick update (same player, same stack); the player is in ecx.
void nadro_remap_body(hook::RegFrame* frame) noexcept;

}  // namespace nextvesk::balance
