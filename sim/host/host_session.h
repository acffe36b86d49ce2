#pragma once
// The host's session set-up code: its sends of INIT_REQUEST and INIT_SUCCESS through
// game_sendto, which sends real UDP datagrams, its receive path, which hands a datagram received
// on a real socket to the code at the receive site, and the start and end of a connection.
#include <netinet/in.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "sim/runner/site_runner.h"

namespace sim {

// Called from build_host_content.
void place_session_sites();

// A UDP socket bound to 127.0.0.1 on a port of the system's choice.
class UdpEndpoint {
public:
    UdpEndpoint();
    ~UdpEndpoint();
    UdpEndpoint(const UdpEndpoint&) = delete;
    UdpEndpoint& operator=(const UdpEndpoint&) = delete;
    int fd() const { return fd_; }
    const sockaddr_in& address() const { return address_; }
    void send_to(const UdpEndpoint& peer, const std::vector<uint8_t>& bytes) const;
    void send_to(const sockaddr_in& peer, const std::vector<uint8_t>& bytes) const;
    // The next datagram, waiting up to `timeout_ms`; nothing when none came.
    std::optional<std::vector<uint8_t>> receive(int timeout_ms = 1000, sockaddr_in* from = nullptr) const;
    // Every datagram that is waiting now (after a short wait for stragglers).
    std::vector<std::vector<uint8_t>> drain(int timeout_ms = 100) const;

private:
    int fd_ = -1;
    sockaddr_in address_{};
};

// The host sends its INIT_REQUEST / INIT_SUCCESS packet from `from` to `to` with sendto's
// `flags`; answers what the host's send call returned.
int32_t run_request_send(const UdpEndpoint& from, const sockaddr_in& to, const std::vector<uint8_t>& packet,
                         int32_t flags = 0);
int32_t run_accept_send(const UdpEndpoint& from, const sockaddr_in& to, const std::vector<uint8_t>& packet,
                        int32_t flags = 0);
// The host receives the next datagram waiting at `at` into its receive buffer and runs its
// receive code on it; answers the datagram's type as the host read it, or nothing when none came.
// `from` gets the sender.
std::optional<uint32_t> run_receive(const UdpEndpoint& at, int timeout_ms = 1000, sockaddr_in* from = nullptr);
// The receive code on a datagram already in the receive buffer (tests of short datagrams).
SiteResult run_receive_bytes(const std::vector<uint8_t>& datagram);

// A 65-byte INIT_REQUEST; byte 25 is 0 for a spectator.
std::vector<uint8_t> init_request(bool spectator);
std::vector<uint8_t> init_success();

}  // namespace sim
