// The exports the mod loader calls.
#include <cstdint>
#include <cstring>

#include "platform/export.h"

namespace {
uint8_t stored_digest[16] = {};
}

KR_EXPORT bool __cdecl CheckVersion(const uint8_t* digest) {
    std::memcpy(stored_digest, digest, sizeof stored_digest);
    return true;
}

KR_EXPORT bool __cdecl Initialize(HMODULE) { return true; }
