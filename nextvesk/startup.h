#pragma once
// The start-up routine behind the Initialize export.
#include <cstdint>
#include <vector>

#include "platform/win.h"

namespace nextvesk {

// Runs once per process: a second call (vesk2 may call Initialize on a module the loader already
// initialised) changes nothing, so no second state is built and no archive is added twice.
void initialize_module(HMODULE module);
bool module_initialized();
// The start-up steps themselves, without the once-only guard.
void run_startup(HMODULE module);

// The 33 bytes written over the host's start-up block: mov eax, load_archives_hook; call eax;
// then NOPs.
std::vector<uint8_t> startup_block_bytes();
// The rel32 that makes the call at 0x467A80 reach open_file_hook.
uint32_t open_file_call_displacement();

}  // namespace nextvesk
