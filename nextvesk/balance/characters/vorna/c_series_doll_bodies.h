#pragma once
// Vorna's C-series doll: the bodies its stubs call (firing, bullet damage, turning, wall bounce,
// retaining, exploding), the bullet pattern and colour functions the installer picks, and the
// cells those bodies share with the stubs. The C-series table (c_series_hooks.cpp) writes the rows.
#include <cstdint>

#include "hook/reg_frame.h"
#include "host/routines.h"
#include "nextvesk/balance/derived_cells.h"

namespace nextvesk::balance {

// Filled by the fire body before it calls the pattern and colour functions.
struct VornaCFireRequest {
    void* doll;
    float aim_angle;
    float* parameters;  // four floats: angle, speed, colour, bullet index
};
using VornaCFireFunction = void (*)(VornaCFireRequest*) noexcept;

// The fire body's request and the parameters of its two bullets, rewritten on every shot.
extern VornaCFireRequest vorna_c_fire_request;
extern float vorna_c_fire_parameters[4];

// Chosen at install by the bullet pattern and bullet colours options; null is not called.
extern VornaCFireFunction vorna_c_pattern_function;
extern VornaCFireFunction vorna_c_colour_function;
// The function an option value picks (colours "vesk_110" and unknown values: none).
VornaCFireFunction vorna_c_pattern_for(int32_t bullet_pattern);
VornaCFireFunction vorna_c_colour_for(int32_t bullet_colors);

void vorna_c_pattern_durn_spread(VornaCFireRequest* request) noexcept;
void vorna_c_pattern_qel_spread(VornaCFireRequest* request) noexcept;
void vorna_c_pattern_fixed(VornaCFireRequest* request) noexcept;
void vorna_c_colour_durn(VornaCFireRequest* request) noexcept;
void vorna_c_colour_qel(VornaCFireRequest* request) noexcept;
void vorna_c_colour_palette(VornaCFireRequest* request) noexcept;
void vorna_c_colour_random(VornaCFireRequest* request) noexcept;

// Written by the explosion body: 1 sends the doll at 0x52901E to its removal.
extern DecisionCell vorna_c_explode_flag;

// Stub bodies (the doll in esi).
void vorna_c_fire_body(hook::RegFrame* f) noexcept;
void vorna_c_turn_body(hook::RegFrame* f) noexcept;
void vorna_c_wall_bounce_body(hook::RegFrame* f) noexcept;
void vorna_c_retain_body(hook::RegFrame* f) noexcept;
void vorna_c_explode_body(hook::RegFrame* f) noexcept;

// Object handler (object_handlers_a 806): the bullet's spirit damage by its index.
void HOST_CDECL vorna_c_bullet_damage_handler(void* object, uint32_t argument);

}  // namespace nextvesk::balance
