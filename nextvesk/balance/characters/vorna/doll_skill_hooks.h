#pragma once
// Vorna's doll-skill group: the cells its bodies leave for their stubs, and the bodies themselves.
#include <cstdint>

#include "hook/reg_frame.h"
#include "host/routines.h"
#include "nextvesk/balance/derived_cells.h"

namespace nextvesk::balance {

extern int32_t vorna_graze_tolerance;
extern uint32_t vorna_wire_air_result;
extern uint8_t vorna_wire_reverse_flag;
extern ResumeCell vorna_wire_continuation;
extern int32_t vorna_arrangement_faster_level_cell;
extern DecisionCell vorna_arrangement_release;
extern float vorna_arrangement_b_offsets[3];
extern float vorna_arrangement_c_offsets[3];
extern uint32_t vorna_spear_flag;
extern ResumeCell vorna_placement_continuation;
extern uint32_t vorna_placement_sequence;
extern float vorna_placement_value_a;
extern float vorna_placement_value_b;
extern int16_t vorna_ambush_hp_limit;
extern int16_t vorna_qev_hp_limit;
extern ResumeCell vorna_volatile_continuation;
extern uint8_t vorna_volatile_quick_1;
extern uint8_t vorna_volatile_quick_2;
extern uint32_t vorna_volatile_level_value;

// Stub bodies (object in esi, or in ecx where the host's code is a method).
void vorna_graze_tolerance_body(hook::RegFrame* f) noexcept;
void vorna_wire_air_body(hook::RegFrame* f) noexcept;
void vorna_wire_switch_body(hook::RegFrame* f) noexcept;
void vorna_wire_reverse_body(hook::RegFrame* f) noexcept;
void vorna_arrangement_release_body(hook::RegFrame* f) noexcept;
void vorna_spear_sequence_flag_body(hook::RegFrame* f) noexcept;
void vorna_placement_route_body(hook::RegFrame* f) noexcept;
void vorna_placement_input_body(hook::RegFrame* f) noexcept;
void vorna_ambush_hp_body(hook::RegFrame* f) noexcept;
void vorna_qev_hp_body(hook::RegFrame* f) noexcept;
void vorna_volatile_contact_body(hook::RegFrame* f) noexcept;
void vorna_volatile_invincible_body(hook::RegFrame* f) noexcept;
void vorna_volatile_level_body(hook::RegFrame* f) noexcept;

// In place of the host's cancel-level query (game_routine_489610) at the spear dolls' sites.
int16_t HOST_THISCALL vorna_spear_cancel_call(void* player, int sequence) noexcept;

// Sequence handlers.
void HOST_CDECL vorna_placement_500_handler(void* player, uint32_t argument);
void HOST_CDECL vorna_placement_502_handler(void* player, uint32_t argument);
void HOST_CDECL vorna_placement_502_end(void* player, uint32_t argument);
void HOST_CDECL vorna_volatile_start_handler(void* player, uint32_t argument);

// -(base + level x gain) as the host's 16-bit compare reads it: computed wide, then its low 16
// bits, so no base, gain or level can overflow the arithmetic.
int16_t vorna_doll_hp_limit(int32_t base, int32_t gain, int8_t level);

}  // namespace nextvesk::balance
