#pragma once
// Compatibility with the outside rollback mod (QELVeskRoll.dll, or VeskRoll.dll of the same code
// layout): it reads the players' character ids in its own code, where an added character's id
// means nothing, so two places of its code are patched to see the base id instead. The base the
// patch offsets count from is the module's own address (VeskRoll.dll), what its export
// GetModuleBaseAddress answers, or what its set-up code holds when it loads after vesk2.
#include <cstdint>

#include "platform/win.h"
#include "vesk2/roster/character.h"

namespace vesk2 {

extern uint32_t rollback_base;   // 0 until known
extern bool rollback_patched;    // set once a module was found with a base; never cleared
// Each of the two messages is shown once per process: a box at every match start would stop the
// host every time.
extern bool rollback_reorder_box_shown;
extern bool rollback_unsupported_box_shown;

// Called at every match start. True when it patched the module in this call.
bool detect_rollback_mod();
// Takes back earlier patches of the rollback-mod group, then patches both places, unless the
// code found there is not the expected one (then a message, once, and the module stays as it is).
void patch_rollback_module();
// The id as the host must see it: ids below 22 unchanged, others the base id of their record
// (0 for an id the roster does not hold).
Character base_id_for(Character id) noexcept;

// From the LoadLibraryW detour, after a library was loaded: a QELVeskRoll.dll without the export
// gets the base-capture jump in its set-up code.
void on_library_loaded(LPCWSTR name, HMODULE module);

// Shut-down: the rollback-mod group is restored.
void remove_rollback_patches();

}  // namespace vesk2
