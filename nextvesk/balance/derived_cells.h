#pragma once
// The module cells that patched host instructions and stubs read instead of a settings field:
// once-computed forms of an option (made the first time the installer reaches them, never again),
// constant cells, and the plain cell types (install-time, resume, decision, saved pointer, once
// flag), which are module variables of exactly the width the host reads.
#include <cstdint>

#include "nextvesk/options/balance_settings.h"

namespace nextvesk::balance {

using ResumeCell = uint32_t;    // a host address a body leaves for its stub
using DecisionCell = uint32_t;  // 0 or 1, written by a body for its branch stub
using SavedPointer = uint32_t;  // the previous content of a swapped host slot
using OnceFlag = uint8_t;       // a step that two blocks request runs once

// Function-local statics: thread-safe, computed on first use and kept for the process.
template <float BalanceSettings::*Field>
const double& once_widened() {
    static const double cell = static_cast<double>(balance_settings.*Field);
    return cell;
}
template <float BalanceSettings::*Field>
const float& once_copied() {
    static const float cell = balance_settings.*Field;
    return cell;
}

}  // namespace nextvesk::balance
