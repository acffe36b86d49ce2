#pragma once
#include <cstdint>

namespace vesk2 {

// A character id: 0 to 21 are the host's own characters, 22 and up the added ones.
using Character = int32_t;

}  // namespace vesk2
