// A mod whose Initialize reads address 0x10: the demo tests' fault inside a mod's own code.
#include <cstdint>

namespace {
// Read at run time, so the compiler sees no fixed address to object to.
volatile uintptr_t fault_address = 0x10;
}  // namespace

extern "C" __attribute__((visibility("default"))) bool CheckVersion(const uint8_t*) { return true; }

extern "C" __attribute__((visibility("default"))) bool Initialize(void*, void*) {
    return *reinterpret_cast<const volatile int32_t*>(fault_address) != 0;
}
