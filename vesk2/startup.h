#pragma once
// Start-up (Initialize) and shut-down (AtExit) of vesk2: the configuration script, the binding of
// NextVesk and every fixed patch group, in one fixed order each way.
#include <array>
#include <cstdint>

#include "platform/win.h"

namespace vesk2 {

// NextVesk's generator registration (cdecl: name, id, script path), or null.
using RegisterGeneratorFn = void(__cdecl*)(const char* name, int32_t id, const char* script_path);
extern RegisterGeneratorFn nextvesk_register_generator;
// ReadFile as exported by KernelBase.dll, for the replay header hook.
extern FARPROC read_file_function;

bool check_version(const uint8_t* digest);
void init_paths(HMODULE module);
void init_mod(HMODULE module);
void at_exit();

}  // namespace vesk2
