#pragma once
// The host sites vesk2 writes for its session handshake, as netplay names them when another mod
// wrote over one: the two send calls it retargets and the three places it jumps out of.
#include <cstdint>

#include "hook/code_writer.h"
#include "host/session_sites.h"

namespace netplay {

struct HandshakeSite {
    uint32_t address;
    uint32_t length;   // every byte of it: a write over any of them breaks vesk2's hook there
    const char* what;  // where the host is there
};

inline constexpr HandshakeSite kHandshakeSites[] = {
    {host::session_sites::request_send_call, hook::kRel32Length, "the host's call that sends INIT_REQUEST"},
    {host::session_sites::accept_send_call, hook::kRel32Length, "the host's call that sends INIT_SUCCESS"},
    {host::session_sites::receive_site, host::session_sites::receive_site_length,
     "where the host reads a received datagram's type"},
    {host::session_sites::connect_site, host::session_sites::connect_site_length, "where the host starts a connection"},
    {host::session_sites::connect_end_site, host::session_sites::connect_end_site_length,
     "where the host ends a connection"},
};

}  // namespace netplay
