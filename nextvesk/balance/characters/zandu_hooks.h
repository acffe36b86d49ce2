#pragma once
// Zandu's hook set: the grand patriots elixir's mutual explosion and the objects that expire once
// the round is decided.
#include "host/routines.h"
#include "nextvesk/balance/derived_cells.h"

namespace nextvesk::balance {

extern SavedPointer zandu_saved_expiry_slot;

// Stands in the Zandu object slot (thiscall, no stack arguments, no result).
void HOST_THISCALL zandu_expiry(void* object) noexcept;

}  // namespace nextvesk::balance
