/*
 * Holds the sequence cells that the vorna move-choice bodies share. It also turns the position of
 * one object relative to another into an aim angle through host routine 409760, and records an
 * owner's sequence on an object created from a handler table.
 */
#include "nextvesk/balance/characters/vorna/vorna_shared.h"

#include "host/character_routines.h"
#include "host/characters/vorna.h"
#include "host/object_fields.h"

namespace nextvesk::balance {

uint32_t vorna_pushed_sequence = 0;
uint32_t vorna_variant_sequence = 0;

float vorna_aim_angle(const void* self, const void* target) {
    float d = static_cast<float>(host::direction(self));
    float a = host::position_y(target) - host::position_y(self) + 100.0f;
    // Multiplying by d mirrors the horizontal difference. A target 50 ahead gives b = 50 when
    // facing 1 (+50 * 1) and when facing -1 (-50 * -1).
    float b = (host::position_x(target) - host::position_x(self)) * d;
    return static_cast<float>(-host::game_routine_409760(a, b));
}

void HOST_CDECL vorna_remember_owner_sequence(void* object, uint32_t) {
    const void* owner = host::owner(object);
    if (!owner) return;  // an object without an owner keeps what it held
    int32_t owner_sequence = host::sequence_id(owner);
    host::write_field<uint32_t>(object, host::offsets::vorna::owner_sequence_at_creation,
                                static_cast<uint32_t>(owner_sequence));
}

}  // namespace nextvesk::balance
