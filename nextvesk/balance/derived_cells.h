#pragma once
// The module cells that patched host instructions and stubs read instead of a settings field:
// once-computed forms of an option (made the first time the installer reaches them, never again),
// constant cells, and the cell types (resume, decision, saved pointer, once flag), which are module
// variables of exactly the width the host reads; an install-time cell is a plain integer of the
// width the host reads, filled by a store_into row. A once-computed cell is made once per process:
// tests give its option the same value in every run.
#include <cmath>
#include <cstdint>
#include <type_traits>

#include "nextvesk/options/balance_settings.h"

namespace nextvesk::balance {

// A dword a stub reads while the host code runs, each kind a type of its own so that a row cannot
// take one kind where another belongs (a decision cell as a resume cell), while a body stores and
// reads the plain number. Exactly a dword, at the cell's own address.
template <class Kind>
struct StubCell {
    uint32_t value = 0;
    constexpr StubCell() = default;
    constexpr StubCell(uint32_t v) : value(v) {}           // NOLINT: a body stores a plain number
    constexpr operator uint32_t() const { return value; }  // NOLINT: and reads one
};
using ResumeCell = StubCell<struct ResumeAddress>;      // a host address a body leaves for its stub
using DecisionCell = StubCell<struct DecisionFlag>;     // 0 or 1, written by a body for its branch stub
using SavedPointer = StubCell<struct SavedSlotEntry>;   // the previous content of a swapped host slot
static_assert(sizeof(ResumeCell) == 4 && std::is_standard_layout_v<ResumeCell>);

using OnceFlag = uint8_t;  // a step that two blocks request runs once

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
