#pragma once
// The player side the host is processing (0 for side 1, 1 for side 2). Guarded patch code
// compares against it by address, so it is a plain 32-bit variable with a fixed address.
#include <cstdint>

namespace vesk2 {

extern uint32_t current_side;

}  // namespace vesk2
