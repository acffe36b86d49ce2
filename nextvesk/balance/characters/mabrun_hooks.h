#pragma once
// Mabrun's hook set: mostly immediates; the drill's hit counts, and two sequences started from
// two input commands.
#include <cstdint>

#include "hook/reg_frame.h"
#include "nextvesk/balance/derived_cells.h"

namespace nextvesk::balance {

extern int32_t mabrun_drill_hits;           // install time: mabrun_b_series_drill_hit_count
extern int32_t mabrun_drill_hits_plus_two;  // install time: that value + 2
extern ResumeCell mabrun_command_continuation;
extern const float mabrun_fifth;            // 0.2

void mabrun_command_body(hook::RegFrame* frame) noexcept;

}  // namespace nextvesk::balance
