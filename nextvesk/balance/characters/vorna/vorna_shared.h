#pragma once
// What vorna's patch groups share: the sequence cells the move-choice bodies write, the aim-angle
// rule of the bullet bodies, and the handler that remembers an object's owner's sequence.
//
// Conventions of every vorna group: rows as in patch_rows.h; a body gets the object the host held
// in esi (object_in); slot n is entry n of the object's own host vtable, called thiscall (slot 2
// and 3 take one int, 5 and 8 none, 17 the arguments of game_create_object); a spawn position is
// (x + a*d, y + b) with d the object's direction as an integer. The host routines are in
// host/character_routines.h and host/balance_routines.h.
#include <cstdint>

#include "host/routines.h"

namespace nextvesk::balance {

// Written by the move-choice bodies (6A close, B input, C input) and pushed by their stubs where
// the host pushed a constant sequence id.
extern uint32_t vorna_pushed_sequence;
// Written by the same bodies: a finer variant id the host never sees, read by the C-series launch
// handlers and offset bodies.
extern uint32_t vorna_variant_sequence;

// The aim angle from `self` toward `target`: the host's aim routine with
// a = target y - own y + 100 and b = (target x - own x) * d, negated and taken as f32.
float vorna_aim_angle(const void* self, const void* target);

// Object handler: the object's u32 +0x390 := its owner's sequence id.
void HOST_CDECL vorna_remember_owner_sequence(void* object, uint32_t argument);

}  // namespace nextvesk::balance
