#pragma once
// Vorna's j2B and j8B: the orbit each side's bullets follow, the handlers that start, run and end
// the two moves, and the B-series installer that routes the bullets through the orbit.
#include <cstdint>

#include "hook/reg_frame.h"
#include "host/routines.h"
#include "nextvesk/balance/derived_cells.h"

namespace nextvesk::balance {

// One side's orbit: set up on the first tick of its move, followed by every bullet of that move.
struct VornaBOrbit {
    int32_t facing;
    uint32_t move_id;
    float vx, vy, angle, angle0, step, y_scale, radius, centre_x, centre_y;
};
// Per side (player_index mod 2): any index the host gives lands inside the array.
extern VornaBOrbit vorna_b_orbit[2];

// Set by the installer's first step: j2B and j8B both ask for it, it runs once.
extern OnceFlag vorna_b_series_installed;
// The extra-call routines of j2B (n = 4) and j8B (n = 2), made by their groups' rows.
extern uint32_t vorna_j2b_air_routine_entry;
extern uint32_t vorna_j8b_air_routine_entry;

void vorna_b_orbit_start(const void* player, VornaBOrbit& record, uint32_t sequence, float radius, float a0,
                         float y_scale) noexcept;
// Places the bullet on the orbit for the angle the record holds, then turns the record on by the
// bullet's time in the move (its subsequence and tick times `scale`).
void vorna_b_orbit_step(void* bullet, VornaBOrbit& record, float scale) noexcept;

// The air routine both moves run instead of the host's; n is the frame of subsequence 0 whose
// first tick fires the bullet.
void vorna_jb_air_routine(void* player, int n) noexcept;
void vorna_j2b_air_routine(hook::RegFrame* f) noexcept;
void vorna_j8b_air_routine(hook::RegFrame* f) noexcept;

// Player table a 402, 456, 457; table b 456 and 457.
void HOST_CDECL vorna_b_402_handler(void* player, uint32_t argument) noexcept;
void HOST_CDECL vorna_j2b_handler(void* player, uint32_t argument) noexcept;
void HOST_CDECL vorna_j8b_handler(void* player, uint32_t argument) noexcept;
void HOST_CDECL vorna_b_orbit_end_handler(void* player, uint32_t argument) noexcept;

// Stub bodies on the B bullet object: its motion (at 0x527C2D, after the host's store is popped)
// and the route test at 0x527B4E.
void vorna_b_orbit_body(hook::RegFrame* f) noexcept;
void vorna_b_object_route_body(hook::RegFrame* f) noexcept;

}  // namespace nextvesk::balance
