#pragma once
// Override objects and sequence wrappers: small objects whose methods run around a whole host
// method. Their tables of methods are laid out by hand as the host calls them (thiscall, callee
// removes the arguments), not left to the compiler.
#include <cstdint>

#include "hook/reg_frame.h"
#include "host/routines.h"
#include "nextvesk/balance/derived_cells.h"
#include "nextvesk/balance/patch_rows.h"

namespace nextvesk::balance {

struct QEL_Char_Override;

// Slot k + 4 is the post hook of pre hook k; only the pair 0/4 is ever invoked.
struct QEL_Char_Override_Vtable {
    bool(HOST_THISCALL* pre_update)(QEL_Char_Override* self, void* character);
    bool(HOST_THISCALL* pre_hook_1)(QEL_Char_Override* self, void* character);
    bool(HOST_THISCALL* pre_hook_2)(QEL_Char_Override* self, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t,
                                    uint32_t, uint32_t, uint32_t);
    bool(HOST_THISCALL* pre_hook_3)(QEL_Char_Override* self, void* character);
    void(HOST_THISCALL* post_update)(QEL_Char_Override* self, void* character);
    void(HOST_THISCALL* post_hook_1)(QEL_Char_Override* self, void* character);
    uint32_t(HOST_THISCALL* post_hook_2)(QEL_Char_Override* self, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t,
                                         uint32_t, uint32_t, uint32_t);
    void(HOST_THISCALL* post_hook_3)(QEL_Char_Override* self, void* character);
};

struct QEL_Char_Override {
    const QEL_Char_Override_Vtable* vtable;
    // One saved host method per pre/post pair; only the first (the wrapped slot's previous
    // pointer) is ever written.
    SavedPointer saved_methods[4];
    uint32_t host_vtable;  // base of the wrapped host class's vtable
};

// One static object per class.
struct Vorna_Wrappers : QEL_Char_Override {};
struct Pelvo_Wrappers : QEL_Char_Override {};
struct Opik_Wrappers : QEL_Char_Override {};
extern Vorna_Wrappers vorna_wrappers;
extern Pelvo_Wrappers pelvo_wrappers;
extern Opik_Wrappers opik_wrappers;  // default behaviour only; never installed

// Stand in for the host's slot-10 method (thiscall, character as this, no stack arguments).
void HOST_THISCALL vorna_override_thunk(void* character) noexcept;
void HOST_THISCALL pelvo_override_thunk(void* character) noexcept;

// Sequence wrappers around one host method of vorna's objects; they act on the object's owner.
struct ISeqWrapper;
struct ISeqWrapper_Vtable {
    void(HOST_THISCALL* reset)(ISeqWrapper* self);
    void(HOST_THISCALL* before)(ISeqWrapper* self, void* object);
    void(HOST_THISCALL* after)(ISeqWrapper* self, void* object);
};
struct ISeqWrapper {
    const ISeqWrapper_Vtable* vtable;
};
struct SP_Wrapper_CSP : ISeqWrapper {
    uint8_t active;
};
struct SP_Wrapper_6B : ISeqWrapper {
    uint8_t active;
    int32_t saved_level;
};
extern SP_Wrapper_CSP sp_wrapper_csp;
extern SP_Wrapper_6B sp_wrapper_6b;

// Player in ecx, sequence id in edx, no stack arguments: may the player start sequence q?
__attribute__((fastcall)) bool sequence_allowed(void* player, int q) noexcept;

// Vorna block step 3 and pelvo block: base recorded, slot's pointer saved, thunk written.
void install_vorna_override();
void install_pelvo_override();
// Vorna block step 5: the wrapper entries 834 (with the fire-support stub and its NOP run) and 831.
void install_sequence_wrappers();

}  // namespace nextvesk::balance
