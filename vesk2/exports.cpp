// The exports the mod loader calls. Nothing may escape into the loader: an exception that
// start-up or shut-down lets through ends there. The loader's calls keep the stack only 4-byte
// aligned, so each export realigns it for its own code.
#include <cstdint>
#include <cstdio>
#include <exception>

#include "host/routines.h"
#include "platform/export.h"
#include "vesk2/startup.h"

KR_EXPORT HOST_ENTRY bool __cdecl CheckVersion(const uint8_t* digest) { return vesk2::check_version(digest); }

// A second Initialize would save bytes that the first one already patched, and AtExit would then
// put the patched copies back: it does nothing and answers as the first did.
KR_EXPORT HOST_ENTRY bool __cdecl Initialize(HMODULE module) {
    static bool started = false;
    if (started) return true;
    started = true;
    try {
        vesk2::init_mod(module);
    } catch (const std::exception& e) {
        std::printf("[error] start-up stopped: %s\n", e.what());
    } catch (...) {
        std::printf("[error] start-up stopped\n");
    }
    return true;
}

KR_EXPORT HOST_ENTRY void __cdecl AtExit() {
    try {
        vesk2::at_exit();
    } catch (const std::exception& e) {
        std::printf("[error] shut-down stopped: %s\n", e.what());
    } catch (...) {
        std::printf("[error] shut-down stopped\n");
    }
}
