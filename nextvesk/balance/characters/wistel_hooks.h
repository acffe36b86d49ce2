#pragma once
// Wistel's hook set: the summons' and C series' cooldowns, the B series' spawn radius, gauge
// consumption under options, the j4c's start-up and the mirrored C sky serpent.
#include <cstdint>

#include "hook/reg_frame.h"
#include "host/routines.h"
#include "nextvesk/balance/derived_cells.h"

namespace nextvesk::balance {

extern SavedPointer wistel_saved_slot;
// Install time, on every run before their redirects: the spawn radii widened, and twice them.
extern double wistel_spawn_radius_x, wistel_spawn_radius_y;
extern double wistel_spawn_diameter_x, wistel_spawn_diameter_y;
extern ResumeCell wistel_j4c_continuation;
extern ResumeCell wistel_serpent_continuation;

void wistel_j4c_body(hook::RegFrame* frame) noexcept;
void wistel_serpent_spawn_body(hook::RegFrame* frame) noexcept;
void wistel_serpent_delay_body(hook::RegFrame* frame) noexcept;
// Replaces a host call: this = the object, no stack arguments, the answer in al.
bool HOST_THISCALL wistel_trap_test(void* object) noexcept;

}  // namespace nextvesk::balance
