// The exports the mod loader calls.
#include <cstdint>
#include <cstring>

#include "host/digest.h"
#include "platform/export.h"

KR_EXPORT bool __cdecl CheckVersion(const uint8_t* digest) {
    // Compared as four 32-bit words, stopping at the first difference.
    for (int i = 0; i < 4; ++i) {
        uint32_t got, want;
        std::memcpy(&got, digest + 4 * i, 4);
        std::memcpy(&want, host::kExpectedDigest.data() + 4 * i, 4);
        if (got != want) return false;
    }
    return true;
}

KR_EXPORT bool __cdecl Initialize(HMODULE) { return true; }

KR_EXPORT void __cdecl AtExit() {}
