#include "vesk2/patch/current_side.h"

namespace vesk2 {

uint32_t current_side = 0;

}  // namespace vesk2
