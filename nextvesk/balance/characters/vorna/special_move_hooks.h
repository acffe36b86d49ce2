#pragma once
// Vorna's special moves: futuristic puppet, sequence 612 and its object 832, seeker dolls, artful
// sacrifice, trip wire, dolls war, cutie phalanx and DP skill 1. The cells the stubs read, the
// bodies the stubs call and the handlers the sequence tables hold.
#include <cstdint>

#include "hook/reg_frame.h"
#include "host/routines.h"
#include "nextvesk/balance/derived_cells.h"

namespace nextvesk::balance {

extern ResumeCell vorna_612_continuation;  // the host's own input cases, or past them once 612 started
extern int32_t vorna_phalanx_duration_cell;  // vorna_cutie_phalanx_duration_ground
// The entries of the stubs that run the 612 and 832 routines as their tables' extra calls.
extern uint32_t vorna_612_routine_entry;
extern uint32_t vorna_832_routine_entry;
// Constant cells the host operands read.
extern const float vorna_puppet_6a_constant;           // 1.0
extern const double vorna_sacrifice_constants[3];      // 2.0, 0.5, 22.0
extern const double vorna_dolls_war_constant;          // 3.0

// Stub bodies; the object is the host's esi.
void vorna_612_input_body(hook::RegFrame* frame) noexcept;
void vorna_612_routine(hook::RegFrame* frame) noexcept;
void vorna_832_routine(hook::RegFrame* frame) noexcept;
void vorna_trip_wire_player_body(hook::RegFrame* frame) noexcept;
void vorna_trip_wire_object_body(hook::RegFrame* frame) noexcept;
void vorna_dolls_war_recovery_body(hook::RegFrame* frame) noexcept;

// Sequence handlers (object, argument).
void HOST_CDECL vorna_612_handler(void* player, uint32_t argument) noexcept;
void HOST_CDECL vorna_612_end(void* player, uint32_t argument) noexcept;
void HOST_CDECL vorna_832_handler(void* doll, uint32_t argument) noexcept;
void HOST_CDECL vorna_832_b_handler(void* doll, uint32_t argument) noexcept;
void HOST_CDECL vorna_dp_skill_routine(void* player, uint32_t argument) noexcept;
void HOST_CDECL vorna_dp_skill_end(void* player, uint32_t argument) noexcept;
void HOST_CDECL vorna_dp_object_handler(void* object, uint32_t argument) noexcept;

}  // namespace nextvesk::balance
