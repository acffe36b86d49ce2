#pragma once
// Linux build only (the simulator's): each patch's code notes, as it is entered, which patch it is.
// Code that ends up outside every library after patch code ran (a patch that left a word on the
// stack returns to wherever that word points) can then be traced to the last patch entered.
#ifndef _WIN32
#include <cstdint>

#include "vesk2/patch/patch_types.h"

namespace vesk2 {

// What the last patch code entered wrote: its token below; 0 when none was since it was cleared.
extern uint32_t last_patch_entered;

// A patch's token: the address of its record, which lives while the patch is installed.
inline uint32_t patch_entry_token(const patch_s& patch) {
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&patch));
}

}  // namespace vesk2
#endif
