// The exports the mod loader calls: CheckVersion accepts every host build and keeps its digest,
// Initialize applies "Memvise.ini" against it. The loader's calls keep the stack only 4-byte
// aligned, so both realign it for their own code.
#include <cstdint>
#include <cstring>

#include "host/routines.h"
#include "memvise/ini_patcher.h"
#include "platform/export.h"

namespace {
memvise::StoredDigest stored_digest;
}

KR_EXPORT HOST_ENTRY bool __cdecl CheckVersion(const uint8_t* digest) {
    if (digest != nullptr) {
        std::memcpy(stored_digest.bytes.data(), digest, stored_digest.bytes.size());
        stored_digest.stored = true;
    }
    return true;
}

KR_EXPORT HOST_ENTRY bool __cdecl Initialize(HMODULE self) {
    try {
        memvise::apply_ini(memvise::ini_path_beside(self), stored_digest);
    } catch (...) {
        // Nothing may unwind into the loader; a pass cut short has restored its pages already.
    }
    return true;
}

KR_DLL_ENTRY DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }
