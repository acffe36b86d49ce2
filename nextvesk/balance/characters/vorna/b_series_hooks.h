#pragma once
// Vorna's B-series group: the cells its bodies leave for their stubs, and the bodies themselves.
#include <cstdint>

#include "hook/reg_frame.h"
#include "nextvesk/balance/derived_cells.h"

namespace nextvesk::balance {

// Per side (player_index mod 2): 1 while the last B input was a backward one.
extern uint8_t vorna_back_b_flags[2];
extern ResumeCell vorna_b_continuation;
extern int32_t vorna_fast_jb_subsequence;
extern int32_t vorna_fast_jb_frame;
extern int32_t vorna_fast_jb_tick;
extern float vorna_b_slow_speed_cell;
// 1 once the j2B (j8B) rows are written: the B inputs then start those moves.
extern uint8_t vorna_j2b_enabled;
extern uint8_t vorna_j8b_enabled;
extern ResumeCell vorna_b_object_continuation;
extern const float vorna_fast_5b_speed;

void vorna_b_near_body(hook::RegFrame* f) noexcept;
void vorna_b_input_400(hook::RegFrame* f) noexcept;
void vorna_b_input_404(hook::RegFrame* f) noexcept;
void vorna_b_input_406(hook::RegFrame* f) noexcept;
void vorna_fast_5b_body(hook::RegFrame* f) noexcept;
// The fast jB test at 0x514410 and at 0x51479C: one rule, each with its own exit.
void vorna_fast_jb_body_51444b(hook::RegFrame* f) noexcept;
void vorna_fast_jb_body_5147d7(hook::RegFrame* f) noexcept;
// The QEL pattern's launcher: aims, picks the colour and fires a pair of bullets.
void vorna_b_qel_pattern_body(hook::RegFrame* f) noexcept;

}  // namespace nextvesk::balance
