#pragma once
// Pelvo's hook set: dash speeds, the C-series x offsets, the green spread and the charge rule of
// its override object.
#include <cstdint>

#include "hook/reg_frame.h"
#include "host/routines.h"

namespace nextvesk::balance {

struct QEL_Char_Override;

// Install time, before the jumps: the low byte of pelvo_c_series_x_offset_j6c, read signed.
extern uint8_t pelvo_j6c_x_offset;

void pelvo_state_body(hook::RegFrame* frame) noexcept;
void pelvo_green_spread_player_body(hook::RegFrame* frame) noexcept;
void pelvo_green_spread_object_body(hook::RegFrame* frame) noexcept;

// Slot 0 of Pelvo_Wrappers: the charged j6a and j2a spend spirit; the host method always runs.
bool HOST_THISCALL pelvo_charge_spirit(QEL_Char_Override* self, void* player);

}  // namespace nextvesk::balance
