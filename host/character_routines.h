#pragma once
// Host routines the character hook sets call, and the host vtable slots they swap. Methods are
// thiscall (object in ecx) and remove their own stack arguments; two of them also take edx, which
// the fastcall convention passes the same way (ecx, edx, then the stack, callee cleanup). Where
// the callers fix less than a full signature, the types below are the least they rely on: no
// result where none is read, no stack argument where none is passed.
#include <cstdint>

#include "host/balance_routines.h"

namespace host {

namespace addr {
inline constexpr uint32_t game_routine_438c60 = 0x438C60;  // this; no arguments -> bool in al
inline constexpr uint32_t game_routine_4636b0 = 0x4636B0;  // this = player; no arguments
inline constexpr uint32_t game_routine_438ce0 = 0x438CE0;  // this; (effect id, f32 x, f32 y, direction, 1)
inline constexpr uint32_t game_routine_409760 = 0x409760;  // cdecl (f32 a, f32 b) -> f64 on the FPU stack
inline constexpr uint32_t game_routine_439490 = 0x439490;  // this; (one int)
inline constexpr uint32_t game_routine_439470 = 0x439470;  // this; (one f32)
inline constexpr uint32_t game_routine_463530 = 0x463530;  // this = player; no arguments -> u32
inline constexpr uint32_t game_routine_46cac0 = 0x46CAC0;  // this; no arguments
inline constexpr uint32_t game_routine_487b60 = 0x487B60;  // this = player; (sequence id, value)
inline constexpr uint32_t game_routine_46b370 = 0x46B370;  // this, edx; (two ints)
inline constexpr uint32_t game_routine_469c70 = 0x469C70;  // this, edx; (two ints)
inline constexpr uint32_t game_routine_483db0 = 0x483DB0;  // this; no arguments
inline constexpr uint32_t game_routine_4b0e40 = 0x4B0E40;  // this; (seven ints)
inline constexpr uint32_t game_routine_438c00 = 0x438C00;  // this = an object's sub-object at +4; (f32, f32)
inline constexpr uint32_t game_routine_48cde0 = 0x48CDE0;  // this; (one int)
inline constexpr uint32_t game_routine_48ce90 = 0x48CE90;  // this; (three ints)
inline constexpr uint32_t game_routine_483ce0 = 0x483CE0;  // this = player; no arguments
inline constexpr uint32_t game_routine_489660 = 0x489660;  // this = player; no arguments
inline constexpr uint32_t game_routine_487ba0 = 0x487BA0;  // this = player; (sequence id, value)
}  // namespace addr

// Vtable slots in the host's read-only data that character sets save and replace. Their callers
// fix only `this` (no stack argument, no result), so a replacement that hands on to the saved
// entry jumps to it with the stack untouched.
namespace vtable_slots {
inline constexpr uint32_t nadro_pass_through = 0x85BF74;
inline constexpr uint32_t nadro_frame_update = 0x85BF9C;  // nadro's per-tick player update
inline constexpr uint32_t wistel_pass_through = 0x85F014;
inline constexpr uint32_t kembo_ground_melt = 0x85F584;  // this = a kembo object
inline constexpr uint32_t zandu_object = 0x85DCF4;       // this = a Zandu object
}  // namespace vtable_slots

// Slot 17 of the base object layout's vtable: game_create_object's arguments (on layer 1, where every
// caller places), called on the object.
inline constexpr int kCreateObjectSlot = 17;
inline void create_through_own_slot17(void* object, int sequence, float x, float y, int direction,
                                      const float* parameters, int parameter_count) {
    routine<CreateObjectFn>(virtual_slot(object, kCreateObjectSlot))(object, sequence, x, y, direction, 1, parameters,
                                                                     parameter_count);
}
// game_routine_438c00 runs on the object's sub-object at this offset, not on the object.
inline constexpr uint32_t routine_438c00_this_offset = 4;

using IntMethodFn = void(HOST_THISCALL*)(void* self, int value);
using FloatMethodArgFn = void(HOST_THISCALL*)(void* self, float value);
using TwoIntMethodFn = void(HOST_THISCALL*)(void* self, int a, int b);
using ThreeIntMethodFn = void(HOST_THISCALL*)(void* self, int a, int b, int c);
using TwoFloatMethodFn = void(HOST_THISCALL*)(void* self, float a, float b);
using U32MethodFn = uint32_t(HOST_THISCALL*)(void* self);
using EffectFn = void(HOST_THISCALL*)(void* self, int effect, float x, float y, int direction, int layer);
using AimAngleFn = double(HOST_CDECL*)(float a, float b);
using EdxMethodFn = void(HOST_FASTCALL*)(void* self, uint32_t edx, int a, int b);
using SevenIntMethodFn = void(HOST_THISCALL*)(void* self, int a, int b, int c, int d, int e, int f, int g);

inline bool game_routine_438c60(void* self) { return routine<BoolMethodFn>(addr::game_routine_438c60)(self); }
inline void game_routine_4636b0(void* player) { routine<SlotVoidFn>(addr::game_routine_4636b0)(player); }
inline void game_routine_438ce0(void* self, int effect, float x, float y, int direction, int layer) {
    routine<EffectFn>(addr::game_routine_438ce0)(self, effect, x, y, direction, layer);
}
inline double game_routine_409760(float a, float b) { return routine<AimAngleFn>(addr::game_routine_409760)(a, b); }
inline void game_routine_439490(void* self, int value) { routine<IntMethodFn>(addr::game_routine_439490)(self, value); }
inline void game_routine_439470(void* self, float value) {
    routine<FloatMethodArgFn>(addr::game_routine_439470)(self, value);
}
inline uint32_t game_routine_463530(void* player) { return routine<U32MethodFn>(addr::game_routine_463530)(player); }
inline void game_routine_46cac0(void* self) { routine<SlotVoidFn>(addr::game_routine_46cac0)(self); }
inline void game_routine_487b60(void* player, int sequence, int value) {
    routine<TwoIntMethodFn>(addr::game_routine_487b60)(player, sequence, value);
}
inline void game_routine_46b370(void* self, uint32_t edx, int a, int b) {
    routine<EdxMethodFn>(addr::game_routine_46b370)(self, edx, a, b);
}
inline void game_routine_469c70(void* self, uint32_t edx, int a, int b) {
    routine<EdxMethodFn>(addr::game_routine_469c70)(self, edx, a, b);
}
inline void game_routine_483db0(void* self) { routine<SlotVoidFn>(addr::game_routine_483db0)(self); }
inline void game_routine_4b0e40(void* self, int a, int b, int c, int d, int e, int f, int g) {
    routine<SevenIntMethodFn>(addr::game_routine_4b0e40)(self, a, b, c, d, e, f, g);
}
inline void game_routine_438c00(void* object, float a, float b) {
    routine<TwoFloatMethodFn>(addr::game_routine_438c00)(static_cast<char*>(object) + routine_438c00_this_offset, a, b);
}
inline void game_routine_48cde0(void* self, int value) { routine<IntMethodFn>(addr::game_routine_48cde0)(self, value); }
inline void game_routine_48ce90(void* self, int a, int b, int c) {
    routine<ThreeIntMethodFn>(addr::game_routine_48ce90)(self, a, b, c);
}
inline void game_routine_483ce0(void* player) { routine<SlotVoidFn>(addr::game_routine_483ce0)(player); }
inline void game_routine_489660(void* player) { routine<SlotVoidFn>(addr::game_routine_489660)(player); }
inline void game_routine_487ba0(void* player, int sequence, int value) {
    routine<TwoIntMethodFn>(addr::game_routine_487ba0)(player, sequence, value);
}

}  // namespace host
