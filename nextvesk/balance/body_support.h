#pragma once
// What hook bodies of every set share: the host object the stub found in esi (or got as this),
// an inclusive range test, the distance between two objects, and a float's saturating truncation.
#include <cmath>
#include <cstdint>
#include <limits>

#include "hook/reg_frame.h"
#include "host/object_fields.h"

namespace nextvesk::balance {

// The object the host held in esi at the site (bodies in member form get the same object).
inline void* object_in(const hook::RegFrame* frame) { return reinterpret_cast<void*>(static_cast<uintptr_t>(frame->esi)); }

// The object a slot replacement or a called routine got as `this` (ecx at its entry).
inline void* this_object(const hook::RegFrame* frame) { return reinterpret_cast<void*>(static_cast<uintptr_t>(frame->ecx)); }

// low <= v <= high.
inline bool in(int v, int low, int high) { return v >= low && v <= high; }

// The Euclidean distance between two objects' positions: the square root of the sum of the
// squared absolute differences, in f32.
inline float distance(const void* a, const void* b) {
    float dx = std::fabs(host::position_x(a) - host::position_x(b));
    float dy = std::fabs(host::position_y(a) - host::position_y(b));
    return std::sqrt(dx * dx + dy * dy);
}

// A float truncated toward zero, saturated to the int range; not a number gives 0 (a plain cast is
// undefined for both).
inline int32_t saturating_truncate(float value) noexcept {
    if (std::isnan(value)) return 0;
    if (value >= 2147483648.0f) return std::numeric_limits<int32_t>::max();
    if (value <= -2147483648.0f) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

}  // namespace nextvesk::balance
