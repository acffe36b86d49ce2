// The exports the mod loader and vesk2 call.
#include <cstdint>
#include <cstring>

#include "host/digest.h"
#include "platform/export.h"

KR_EXPORT bool __cdecl CheckVersion(const uint8_t* digest) {
    return std::memcmp(digest, host::kExpectedDigest.data(), host::kExpectedDigest.size()) == 0;
}

KR_EXPORT bool __cdecl Initialize(HMODULE, HMODULE) { return true; }
