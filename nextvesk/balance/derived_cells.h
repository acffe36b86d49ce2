#pragma once
// The module cells that patched host instructions and stubs read instead of a settings field:
// once-computed forms of an option (made the first time the installer reaches them, never again),
// constant cells, and the plain cell types (install-time, resume, decision, saved pointer, once
// flag), which are module variables of exactly the width the host reads. A once-computed cell is
// made once per process: tests give its option the same value in every run.
#include <cmath>
#include <cstdint>

#include "nextvesk/options/balance_settings.h"

namespace nextvesk::balance {

using ResumeCell = uint32_t;    // a host address a body leaves for its stub
using DecisionCell = uint32_t;  // 0 or 1, written by a body for its branch stub
using SavedPointer = uint32_t;  // the previous content of a swapped host slot
using OnceFlag = uint8_t;       // a step that two blocks request runs once
// Install-time cells of the width the host reads (e.g. the low 16 bits of an option for a
// cmp word), filled by a store_into row; a stub reads them at run time.
using Cell32 = uint32_t;
using Cell16 = uint16_t;
using Cell8 = uint8_t;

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
template <float BalanceSettings::*Field>
const float& once_negated() {
    static const float cell = -(balance_settings.*Field);
    return cell;
}
template <float BalanceSettings::*Field>
const float& once_absolute() {
    static const float cell = std::fabs(balance_settings.*Field);
    return cell;
}
template <float BalanceSettings::*Field>
const float& once_minus_absolute() {
    static const float cell = -std::fabs(balance_settings.*Field);
    return cell;
}
// An integer option as the f64 a host fld qword reads.
template <int32_t BalanceSettings::*Field>
const double& once_int_widened() {
    static const double cell = static_cast<double>(balance_settings.*Field);
    return cell;
}
// Any other once-computed form: `compute` runs once, the first time the installer reaches the
// row (e.g. a margin computed in f64 and stored as f32).
template <class T, T (*Compute)(const BalanceSettings&)>
const T& once_computed() {
    static const T cell = Compute(balance_settings);
    return cell;
}

}  // namespace nextvesk::balance
