#pragma once
// Vorna's normal and air attacks: dial A, 2A, 3A, 6A close version, FJA and the FA doll, j6A,
// simulator mode, j2A and j8A. The cells the stubs read, the bodies the stubs call and the handlers
// the sequence tables hold.
#include <cstdint>

#include "hook/reg_frame.h"
#include "host/routines.h"
#include "nextvesk/balance/derived_cells.h"

namespace nextvesk::balance {

// Install-time cells.
extern uint8_t vorna_charge_motion_frame_cell;  // low byte of vorna_dial_a_charge_motion_frame, when non-zero
extern double vorna_j6a_height;                 // 10.0, 15.0 with the qel height, 20.0 in simulator mode
extern uint16_t vorna_j6a_gravity_onset_cell;   // low 16 bits of vorna_j6a_gravity_onset
extern uint16_t vorna_j8a_drop_frame_cell;      // low 16 bits of vorna_j8a_drop_frame
// Written by a body and pushed by its stub at once.
extern uint32_t vorna_alt_a_choice;  // 301 or 321
extern uint32_t vorna_fja_choice;    // 0, 306 or 311
extern DecisionCell vorna_fja_card_taken;  // the FJA card gain applies
// The entry of the stub that runs vorna_fja_routine as the extra call of sequence 311.
extern uint32_t vorna_fja_routine_entry;
// Constant cells the host operands read.
extern const double vorna_2a_decay_constant;  // 0.25
extern const float vorna_2a_start_constant;   // 6.0
extern const float vorna_j2a_alt_constant;    // 17.0

// Stub bodies; the object is the host's esi.
void vorna_aaa_drop_body(hook::RegFrame* frame) noexcept;
void vorna_alt_a_choice_body(hook::RegFrame* frame) noexcept;
void vorna_2a_slide_decay(hook::RegFrame* frame) noexcept;
void vorna_2a_slide_start(hook::RegFrame* frame) noexcept;
void vorna_3a_spirit_body(hook::RegFrame* frame) noexcept;
void vorna_6a_choice_body(hook::RegFrame* frame) noexcept;
void vorna_fja_choice_body(hook::RegFrame* frame) noexcept;
void vorna_fja_card_body(hook::RegFrame* frame) noexcept;
void vorna_fja_routine(hook::RegFrame* frame) noexcept;
void vorna_simulator_body(hook::RegFrame* frame) noexcept;
void vorna_j2a_object_body(hook::RegFrame* frame) noexcept;
void vorna_j8a_land_body(hook::RegFrame* frame) noexcept;

// Sequence handlers (object, argument).
void HOST_CDECL vorna_alt_a_routine(void* player, uint32_t argument) noexcept;
void HOST_CDECL vorna_alt_a_doll_handler(void* doll, uint32_t argument) noexcept;
void HOST_CDECL vorna_2a_end_handler(void* player, uint32_t argument) noexcept;
void HOST_CDECL vorna_6a_close_resume(void* player, uint32_t argument) noexcept;
void HOST_CDECL vorna_6a_close_handler(void* player, uint32_t argument) noexcept;
void HOST_CDECL vorna_fja_handler(void* player, uint32_t argument) noexcept;

}  // namespace nextvesk::balance
