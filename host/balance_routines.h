#pragma once
// Host routines the balance hooks call, with the host's conventions (thiscall, callee cleanup).
#include <cstdint>

#include "host/routines.h"

namespace host {

namespace addr {
inline constexpr uint32_t game_routine_489610 = 0x489610;  // this = player; (sequence id) -> 16-bit value
inline constexpr uint32_t game_routine_46d950 = 0x46D950;  // this = player; no arguments
inline constexpr uint32_t game_routine_483d60 = 0x483D60;  // this = player; no arguments
inline constexpr uint32_t game_routine_47aa50 = 0x47AA50;  // this; (object, value)
inline constexpr uint32_t game_routine_487ea0 = 0x487EA0;  // this = character; no arguments -> bool
inline constexpr uint32_t game_routine_464980 = 0x464980;  // this = object; (one int)
inline constexpr uint32_t game_routine_487ca0 = 0x487CA0;  // this = player; no arguments
inline constexpr uint32_t game_routine_4397f0 = 0x4397F0;  // this = player; no arguments -> float
}  // namespace addr

using Routine489610Fn = int16_t(HOST_THISCALL*)(void* player, int sequence);
using Routine47aa50Fn = void(HOST_THISCALL*)(void* self, void* object, uint32_t value);
using BoolMethodFn = bool(HOST_THISCALL*)(void* object);
using FloatMethodFn = float(HOST_THISCALL*)(void* object);

inline int16_t game_routine_489610(void* player, int sequence) {
    return routine<Routine489610Fn>(addr::game_routine_489610)(player, sequence);
}
inline void game_routine_46d950(void* player) { routine<SlotVoidFn>(addr::game_routine_46d950)(player); }
inline void game_routine_483d60(void* player) { routine<SlotVoidFn>(addr::game_routine_483d60)(player); }
inline void game_routine_47aa50(void* self, void* object, uint32_t value) {
    routine<Routine47aa50Fn>(addr::game_routine_47aa50)(self, object, value);
}
inline void game_routine_487ca0(void* player) { routine<SlotVoidFn>(addr::game_routine_487ca0)(player); }
inline bool game_routine_487ea0(void* character) { return routine<BoolMethodFn>(addr::game_routine_487ea0)(character); }
inline void game_routine_464980(void* object, int value) {
    routine<SlotIntFn>(addr::game_routine_464980)(object, value);
}
inline float game_routine_4397f0(void* player) { return routine<FloatMethodFn>(addr::game_routine_4397f0)(player); }

// A host object's own virtual method: the vtable pointer is the object's first field.
inline uint32_t virtual_slot(const void* object, int slot) {
    const auto* vtable = *static_cast<const uint32_t* const*>(object);
    return vtable[slot];
}
// The object's own virtual method called thiscall with one int (slots 2 and 3: a sequence or a
// state) or with none (slots 5 and 8).
inline void call_own_slot(void* object, int slot, int value) { routine<SlotIntFn>(virtual_slot(object, slot))(object, value); }
inline void call_own_slot(void* object, int slot) { routine<SlotVoidFn>(virtual_slot(object, slot))(object); }

}  // namespace host
