// The simulator's view of the handshake state, so that the netplay demo can show where each side
// ended. Only the Linux build, which runs in the simulator, has it; the game's library exports
// only what its loader calls.
#ifndef _WIN32
#include <cstdint>

#include "vesk2/netplay/session_handshake.h"

extern "C" __attribute__((visibility("default"))) uint32_t Vesk2SessionStateForSimulator() {
    return vesk2::handshake_state;
}
#endif
