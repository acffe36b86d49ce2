#pragma once
// The system-wide mechanics hooks (system_ and global_ options): their cells, bodies and the
// installer of the balance installer's last block; the spirit-usage handler, which the vorna
// block installs.
#include <array>
#include <cstdint>

#include "hook/reg_frame.h"
#include "host/routines.h"
#include "nextvesk/balance/derived_cells.h"

namespace nextvesk::balance {

// --- cells -----------------------------------------------------------------------------------
extern int32_t untech_increment;        // install time: system_airtech_global_untech_increment
extern int32_t counter_hit_multiplier;  // install time: 4 for "dust_storm", else 3
extern int16_t framestop_amount;        // install time: low 16 bits of system_counter_hit_framestop
extern int16_t orb_amount;              // install time: low 16 bits of global_crushed_orb_regen_lv_4
extern const double combo_correction;   // constant 1.0
extern ResumeCell alt_reigeki_resume;   // chosen by the reigeki body on every pass
extern uint32_t hard_landing_sequence;  // the sequence id the hard-landing stub hands on
// The host's weather globals, reached through these.
extern uint32_t* weather_state;    // u32 weather id; the u16 timer lies at +0xC
extern uint32_t* weather_counter;  // u32
// Divisors of the assist recovery, by delay row (<= 48, <= 60, above) and skill level 1..4.
extern const std::array<std::array<int32_t, 4>, 3> assist_recovery_divisors;

// --- bodies ----------------------------------------------------------------------------------
void alt_reigeki_body(hook::RegFrame* frame) noexcept;
// Replaces the call of game_routine_47aa50 at 0x47C84D, with its convention.
void HOST_THISCALL proration_wrapper(void* self, void* object, uint32_t value) noexcept;
bool airjump_body(hook::RegFrame* frame) noexcept;
void conditional_framestop_body(hook::RegFrame* frame) noexcept;
void border_body(hook::RegFrame* frame) noexcept;
void weather_body(hook::RegFrame* frame) noexcept;
// The whole of game_consume_spirit: player in ecx, (amount, delay) on the stack.
void spirit_usage_body(hook::RegFrame* frame) noexcept;

// --- installers ------------------------------------------------------------------------------
void install_system_patches();
// Vorna block step 6 (gated on system_misc_enable_spirit_usage_handler).
void install_spirit_usage_handler();

}  // namespace nextvesk::balance
