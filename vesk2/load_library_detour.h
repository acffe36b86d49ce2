#pragma once
// The one detour vesk2 keeps: LoadLibraryW, so that the rollback-mod support can see modules as
// they load. Start-up attaches it, shut-down detaches it.
#include "platform/win.h"

namespace vesk2 {

using LoadLibraryWFn = HMODULE(WINAPI*)(LPCWSTR);

// LoadLibraryW until the detour is attached; the trampoline to the real one while it is.
extern LoadLibraryWFn true_load_library;

// Same signature and convention as LoadLibraryW; answers what the real one answers.
HMODULE WINAPI load_library_detour(LPCWSTR file_name);

}  // namespace vesk2
