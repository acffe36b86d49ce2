#pragma once
// Vorna's direct 5B and j5B (routines that run in place of the host's for sequences 400, 404 and
// 406, with their optional charge) and the alternative 6B/j6B (sequences 451 and 455). Their rows
// stand in kVornaBSeriesRows (b_series_hooks.cpp); the cells, routines and handlers are here.
#include <cstdint>

#include "hook/reg_frame.h"
#include "host/routines.h"

namespace nextvesk::balance {

// Per side (player_index mod 2): the bullets fired in the current 5B or j5B.
extern uint32_t vorna_b_shot_counter[2];
// The entries of the stubs that run the 5B and j5B routines as player_handlers_a's extra call.
extern uint32_t vorna_5b_routine_entry;
extern uint32_t vorna_j5b_routine_entry;

// One bullet of a 5B (sequence 400) or j5B (404), on ticks that are a multiple of 3.
void vorna_b_shot(void* player, int sequence, bool charged) noexcept;

// The extra-call routines; the player is the host's esi.
void vorna_5b_routine(hook::RegFrame* frame) noexcept;
void vorna_j5b_routine(hook::RegFrame* frame) noexcept;
void vorna_alt_6b_routine(void* player, bool air) noexcept;

// Sequence handlers (object, argument).
void HOST_CDECL vorna_direct_5b_handler(void* player, uint32_t argument) noexcept;
void HOST_CDECL vorna_direct_j5b_handler(void* player, uint32_t argument) noexcept;
void HOST_CDECL vorna_alt_6b_ground(void* player, uint32_t argument) noexcept;
void HOST_CDECL vorna_alt_6b_air(void* player, uint32_t argument) noexcept;
void HOST_CDECL vorna_alt_6b_end_ground(void* player, uint32_t argument) noexcept;
void HOST_CDECL vorna_alt_6b_end_air(void* player, uint32_t argument) noexcept;

}  // namespace nextvesk::balance
