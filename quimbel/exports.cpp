// The exports the character framework calls.
#include <cstdint>

#include "platform/export.h"

namespace {
constexpr int kCharacterSize = 2232;
constexpr int kObjectSize = 940;
}  // namespace

KR_EXPORT int __cdecl getCharacterSize() { return kCharacterSize; }
KR_EXPORT int __cdecl getObjectSize() { return kObjectSize; }
