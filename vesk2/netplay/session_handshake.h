#pragma once
// The session version handshake: 4-byte version datagrams next to the host's set-up packets, so
// that both sides show added characters only when they run the same vesk2 version, and a
// spectator of another version is turned away.
#include <cstdint>

#include "host/session_sites.h"
#include "vesk2/version.h"

namespace vesk2 {

enum HandshakeState : uint32_t { kUndecided = 0, kOtherVersion = 1, kSameVersion = 2 };
extern uint32_t handshake_state;
extern bool spectate_refused;
extern bool order_saved;
// This side's last request asked to watch (it sent a 0xD4) and has not been admitted: only then
// is a refusal (0xD5) taken from a peer.
extern bool spectate_requested;

void apply_vanilla_order();
void apply_configured_order();
// A console line now, and a message box on a thread of its own unless one is open already.
void show_version_mismatch(const char* caption, const version_s& own, const version_s& peer);
// True while a version box is open.
bool version_box_open();

// The host's sendto calls for INIT_REQUEST and INIT_SUCCESS are retargeted to these.
int32_t HOST_STDCALL __attribute__((force_align_arg_pointer))
request_send_hook(uint32_t socket, const char* buffer, int32_t length, int32_t flags, const void* address,
                  int32_t address_length) noexcept;
int32_t HOST_STDCALL __attribute__((force_align_arg_pointer))
accept_send_hook(uint32_t socket, const char* buffer, int32_t length, int32_t flags, const void* address,
                 int32_t address_length) noexcept;

// Queues the two retargets (where the host has its call) and the three jumps in the session
// group and writes them.
void install_session_hooks();

}  // namespace vesk2
