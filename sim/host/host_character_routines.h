#pragma once
// The host routines and vtable slots the character hook sets reach (host/character_routines.h,
// and game_routine_464980, 487ca0 and 4397f0 of host/balance_routines.h), as fakes with the host's
// conventions: each records its calls in fake_host().calls under the routine's name
// (game_routine_438c60 ...), with ecx as `self`, the stack words as `args` and, for the two
// routines that take it, edx. Slot 17 of the base vtable records as "object_slot17" with
// game_create_object's words; the vtable slots as "nadro_pass_through", "nadro_frame_update",
// "wistel_pass_through", "kembo_ground_melt" and "zandu_object_slot".
#include <cstdint>

namespace sim {

// Called from place_balance_sites.
void place_character_routines();

// What the fakes that give a result answer; reset by reset_balance_host.
struct CharacterHostAnswers {
    bool routine_438c60 = false;
    uint16_t routine_438c60_moves_to_subsequence = 0;  // non-zero: the fake moves its object to this subsequence
    double routine_409760 = 0;  // the aim angle, before the bodies negate it
    uint32_t routine_463530 = 0;
};
CharacterHostAnswers& character_host_answers();

}  // namespace sim
