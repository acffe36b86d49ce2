#pragma once
// A stand-in for the outside rollback mod: an in-process module whose image holds, at the places
// vesk2 patches, the code the real module has there (its set-up code, the read of a player's
// character id, the id compare), so that the patches can be run.
// VeskRoll.dll has that code in its own image, at its handle. QELVeskRoll.dll (any other name)
// runs it from another base, the one its export answers and its set-up code holds: a patch that
// took the module handle for that base would miss the code.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/win.h"

namespace sim {

struct RollbackModule {
    HMODULE handle = nullptr;
    uint32_t image = 0;  // the module's load address, which is also its handle; its set-up code is here
    uint32_t base = 0;   // where the code with the character-id read and the id compare starts
};

// Maps the image and registers it under `path` (a Windows path; its file name is the module
// name), with or without the export GetModuleBaseAddress (which answers the image's address).
// With `other_code` the character-id read is a different instruction: a release the patch does
// not fit.
RollbackModule load_rollback_module(const std::wstring& path, bool with_base_export, bool other_code = false);
// Unregisters the module and releases the image.
void unload_rollback_module(const RollbackModule& module);
// Every byte of the module (its image and the code at its base) as it is now.
std::vector<uint8_t> rollback_image(const RollbackModule& module);

// Runs the module's set-up code with eax pointing to a record whose second word is `base`;
// false when it did not reach its continuation, or reached it with other registers changed.
bool run_rollback_setup(const RollbackModule& module, uint32_t base);

struct CharacterIdRead {
    bool reached = false;
    uint32_t edx = 0;            // the id the module goes on with
    uint32_t eax = 0;            // the module's eax was 0xAAAAAA00 before the read
    uint8_t player_byte = 0;     // the player's character id byte afterwards
    uint32_t flags = 0;          // the observable flags afterwards
};
// Runs the module's read of the character id of a player whose id byte is `id`, entered with
// `eflags`.
CharacterIdRead run_character_id_read(const RollbackModule& module, uint8_t id, uint32_t eflags = 0x202);

struct IdCompare {
    bool reached = false;
    bool jumped = false;  // went to the taken branch
    uint32_t eax = 0;
};
// Runs the module's id compare with `al` and the zero flag as given.
IdCompare run_id_compare(const RollbackModule& module, uint8_t al, bool zero_flag);

}  // namespace sim
