#pragma once
// The host routines several libraries call, with their exact conventions: free routines are
// cdecl; methods are thiscall (object in ecx) and remove their own arguments.
#include <cstdint>

#include "host/image.h"

#define HOST_CDECL __attribute__((cdecl))
#define HOST_THISCALL __attribute__((thiscall))
// thiscall with edx as a second register argument: ecx, edx, then the stack, callee cleanup.
#define HOST_FASTCALL __attribute__((fastcall))
// On a function the host calls directly: the host's calls keep the stack only 4-byte aligned, so
// the function realigns it for its own code.
#define HOST_ENTRY __attribute__((force_align_arg_pointer))

namespace host {

namespace addr {
inline constexpr uint32_t game_operator_new = 0x81FBDC;
inline constexpr uint32_t game_operator_delete = 0x81F6FA;
inline constexpr uint32_t game_add_archive = 0x40D1D0;
inline constexpr uint32_t game_random = 0x4099F0;
inline constexpr uint32_t game_create_object = 0x46EB30;
inline constexpr uint32_t game_consume_spirit = 0x47A9E0;
inline constexpr uint32_t game_routine_487870 = 0x487870;
inline constexpr uint32_t game_object_base_slot2 = 0x464930;
inline constexpr uint32_t game_object_base_slot3 = 0x4652A0;
inline constexpr uint32_t game_object_base_slot5 = 0x464BF0;
}  // namespace addr

using OperatorNewFn = void*(HOST_CDECL*)(uint32_t size);
using OperatorDeleteFn = void(HOST_CDECL*)(void* pointer);
using AddArchiveFn = int(HOST_CDECL*)(const char* path);
using RandomFn = uint32_t(HOST_CDECL*)(uint32_t n);
// (object sequence id, x, y, direction, layer, parameter array, parameter count); 28 bytes removed.
using CreateObjectFn = void*(HOST_THISCALL*)(void* self, int sequence, float x, float y, int direction, int layer,
                                             const float* parameters, int parameter_count);
using ConsumeSpiritFn = void(HOST_THISCALL*)(void* player, int amount, int regeneration_delay);
using Routine487870Fn = void(HOST_THISCALL*)(void* player, int amount);
using SlotIntFn = void(HOST_THISCALL*)(void* object, int value);
using SlotVoidFn = void(HOST_THISCALL*)(void* object);

template <class Fn>
inline Fn routine(uint32_t address) {
    return reinterpret_cast<Fn>(static_cast<uintptr_t>(address));
}

inline void* game_operator_new(uint32_t size) { return routine<OperatorNewFn>(addr::game_operator_new)(size); }
inline void game_operator_delete(void* p) { routine<OperatorDeleteFn>(addr::game_operator_delete)(p); }
inline int game_add_archive(const char* path) { return routine<AddArchiveFn>(addr::game_add_archive)(path); }
inline uint32_t game_random(uint32_t n) { return routine<RandomFn>(addr::game_random)(n); }
inline void* game_create_object(void* self, int sequence, float x, float y, int direction, int layer,
                                const float* parameters, int parameter_count) {
    return routine<CreateObjectFn>(addr::game_create_object)(self, sequence, x, y, direction, layer, parameters,
                                                             parameter_count);
}
inline void game_consume_spirit(void* player, int amount, int regeneration_delay) {
    routine<ConsumeSpiritFn>(addr::game_consume_spirit)(player, amount, regeneration_delay);
}
inline void game_routine_487870(void* player, int amount) {
    routine<Routine487870Fn>(addr::game_routine_487870)(player, amount);
}
inline void game_object_base_slot2(void* object, int value) {
    routine<SlotIntFn>(addr::game_object_base_slot2)(object, value);
}
inline void game_object_base_slot3(void* object, int value) {
    routine<SlotIntFn>(addr::game_object_base_slot3)(object, value);
}
inline void game_object_base_slot5(void* object) { routine<SlotVoidFn>(addr::game_object_base_slot5)(object); }

}  // namespace host
