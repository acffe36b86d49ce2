#pragma once
// Vorna's C series, player side: the cells the host's launch code reads through redirected
// operands, the cells the installer fills once, and the bodies and handlers that choose and launch
// a C move. The doll's own bodies are in c_series_doll_bodies.h.
#include <cstdint>

#include "hook/reg_frame.h"
#include "host/routines.h"
#include "nextvesk/options/balance_settings.h"

namespace nextvesk::balance {

// Written by the launch handlers on every pass, read at once by the host's launch code.
extern float vorna_c_launch_distance;
extern float vorna_c_launch_angle;
extern double vorna_c_launch_value;
// The double distance options as f32, filled by the installer.
extern float vorna_c_distance_f;
extern float vorna_c_distance_4c_f;
extern float vorna_c_distance_alt_5c_f;
extern int32_t vorna_c_offset_a;
extern int32_t vorna_c_offset_b;
extern int32_t vorna_doll_limit;
extern int32_t vorna_c_expiration_cell;
extern float vorna_c_offscreen_min;
extern float vorna_c_offscreen_max;
// Constants the doll's off-screen tests read instead of the host's.
extern const float vorna_c_f32_far_left;    // -1000.0
extern const float vorna_c_f32_far_right;   // 2000.0
extern const double vorna_c_f64_far_left;   // -1000.0
extern const double vorna_c_f64_far_right;  // 2000.0

// The immediates the host's fire loop and hit-point compare take, kept inside what they can hold:
// the last bullet's index (at least one bullet, at most 127) and the firing time (bullets x
// interval + 8 within 0..127), both sign-extended bytes compared with wider fields, and the negated
// hit-point base (the base at most 32768, so -base fits i16).
uint32_t vorna_c_last_bullet_index(const BalanceSettings& s);
uint32_t vorna_c_firing_time(const BalanceSettings& s);
uint32_t vorna_c_doll_hp_immediate(const BalanceSettings& s);

// Stub bodies: the player (or the doll, for the doll limit) in esi.
void vorna_c_ground_choice(hook::RegFrame* f) noexcept;
void vorna_c_air_choice(hook::RegFrame* f) noexcept;
void vorna_c_air_down_choice(hook::RegFrame* f) noexcept;
void vorna_c_offset_a_body(hook::RegFrame* f) noexcept;
void vorna_c_offset_b_body(hook::RegFrame* f) noexcept;
void vorna_doll_limit_body(hook::RegFrame* f) noexcept;
// The early-turn stub's body: the doll turns on the first tick of its sequence only.
void vorna_c_early_turn_body(hook::RegFrame* f) noexcept;

// Sequence handlers.
void HOST_CDECL vorna_c_launch_410(void* player, uint32_t argument);
void HOST_CDECL vorna_c_launch_411(void* player, uint32_t argument);
void HOST_CDECL vorna_c_launch_412(void* player, uint32_t argument);
void HOST_CDECL vorna_c_launch_414(void* player, uint32_t argument);
void HOST_CDECL vorna_c_launch_415(void* player, uint32_t argument);
void HOST_CDECL vorna_c_launch_416(void* player, uint32_t argument);
void HOST_CDECL vorna_c_launch_417(void* player, uint32_t argument);
void HOST_CDECL vorna_c_launch_419(void* player, uint32_t argument);
void HOST_CDECL vorna_c_launch_420(void* player, uint32_t argument);
void HOST_CDECL vorna_c_launch_423(void* player, uint32_t argument);
void HOST_CDECL vorna_c_launch_424(void* player, uint32_t argument);
void HOST_CDECL vorna_c_alt_2c_routine(void* player, uint32_t argument);
void HOST_CDECL vorna_c_end_ground(void* player, uint32_t argument);
void HOST_CDECL vorna_c_end_air(void* player, uint32_t argument);
void HOST_CDECL vorna_alt_3c_handler(void* player, uint32_t argument);
void HOST_CDECL vorna_alt_3c_end_handler(void* player, uint32_t argument);
// Object table a 870, 874 and 876: only the host address the object's routine resumes at.
void HOST_CDECL vorna_c_object_870(void* object, uint32_t argument);
void HOST_CDECL vorna_c_object_874(void* object, uint32_t argument);
void HOST_CDECL vorna_c_object_876(void* object, uint32_t argument);

}  // namespace nextvesk::balance
