/*
 * Non-Windows builds only: the last-entered patch token, zero at start.
 */
#include "vesk2/patch/patch_entry_record.h"

#ifndef _WIN32
namespace vesk2 {

uint32_t last_patch_entered = 0;

}  // namespace vesk2
#endif
