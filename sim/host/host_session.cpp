/*
 * Builds the host's session networking in the simulated image and drives it over real loopback UDP
 * sockets. The two send routines push their six sendto arguments again and call game_sendto. That
 * call is routed to fake_sendto, which records it in fake_host() and sends with the system sendto.
 * The receive routine copies the start of the fixed host receive buffer into its frame and answers
 * the first byte. run_receive fills that buffer with recvfrom first, and run_receive_bytes fills
 * it with memcpy. UdpEndpoint is a bound loopback socket for the test's side of the exchange.
 */
#include "sim/host/host_session.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "hook/code_writer.h"
#include "host/session_sites.h"
#include "sim/host/fake_host.h"
#include "sim/host/host_content.h"

namespace sim {

namespace {

namespace x86 = asmjit::x86;
namespace sites = host::session_sites;

// Six `push dword [esp+0x18]` of 4 bytes each make exactly 0x18 bytes, so the call lands on the
// site with no padding.
constexpr uint32_t kSendArgumentBytes = 0x18;  // the pushes of the six sendto arguments
constexpr uint32_t kRequestRoutine = sites::request_send_call - kSendArgumentBytes;
constexpr uint32_t kAcceptRoutine = sites::accept_send_call - kSendArgumentBytes;
constexpr uint32_t kReceiveRoutine = 0x41DAD0;
constexpr uint32_t kReceiveFrame = 0x80;
constexpr uint32_t kReceiveCopied = 16;          // the bytes of the buffer the frame holds
constexpr uint32_t kReceiveBuffer = 0x8A2C00;    // the host's receive buffer (keeps older bytes)
constexpr uint32_t kReceiveBufferSize = 0x200;

HOST_ENTRY int32_t HOST_STDCALL fake_sendto(uint32_t socket, const char* buffer, int32_t length, int32_t flags,
                                            const void* address, int32_t address_length) {
    // Records socket, length and flags, plus the bytes sent; a negative length records none.
    fake_host().calls.push_back({"game_sendto", 0, {socket, static_cast<uint32_t>(length), static_cast<uint32_t>(flags)},
                                 std::string(buffer, buffer + (length > 0 ? length : 0))});
    // The socket is a real file descriptor here, since run_send passes from.fd(). The answer is
    // what the system sendto returned, -1 on failure.
    ssize_t sent = ::sendto(static_cast<int>(socket), buffer, static_cast<size_t>(length), flags,
                            static_cast<const sockaddr*>(address), static_cast<socklen_t>(address_length));
    return static_cast<int32_t>(sent);
}

// (socket, buffer, length, flags, address, address length): the six sendto arguments pushed
// again, then the host's call at the site.
void place_send_routine(uint32_t routine, uint32_t call) {
    place_code(routine, [routine, call](x86::Assembler& a) {
        // Each push moves esp by 4, so the same offset reaches address length, address, flags,
        // length, buffer and socket in turn. fake_sendto is stdcall and pops all six before ret.
        for (int i = 0; i < 6; ++i) a.push(x86::dword_ptr(x86::esp, 0x18));  // address length first
        nop_until(a, routine, call);
        a.call(asmjit::imm(host::addr::game_sendto));  // the site
        a.ret();
    });
}

int32_t run_send(uint32_t routine, const UdpEndpoint& from, const sockaddr_in& to, const std::vector<uint8_t>& packet,
                 int32_t flags) {
    // Static so the packet and address keep fixed addresses while host code reads them.
    static std::vector<uint8_t> buffer;
    static sockaddr_in address;
    buffer = packet;
    address = to;
    SiteResult r = call_host(routine, {static_cast<uint32_t>(from.fd()), hook::address_of(buffer.data()),
                                       static_cast<uint32_t>(buffer.size()), static_cast<uint32_t>(flags),
                                       hook::address_of(&address), sizeof address});
    // -2 marks a run that did not reach the end, which keeps it apart from sendto's -1.
    return r.reached ? static_cast<int32_t>(r.regs.eax) : -2;
}

}  // namespace

void place_session_sites() {
    route_to_fake(host::addr::game_sendto, reinterpret_cast<const void*>(&fake_sendto));
    place_send_routine(kRequestRoutine, sites::request_send_call);
    place_send_routine(kAcceptRoutine, sites::accept_send_call);
    // The receive buffer starts zeroed, and later receives overwrite only as many bytes as
    // arrived.
    place_bytes(kReceiveBuffer, std::vector<uint8_t>(kReceiveBufferSize, 0));

    // Receive: the first bytes of the receive buffer go into the frame, then the site reads the
    // type. How long the datagram was is not kept where the site could see it.
    place_code(kReceiveRoutine, [](x86::Assembler& a) {
        a.sub(x86::esp, kReceiveFrame);
        a.cld();
        a.lea(x86::edi, x86::ptr(x86::esp, sites::receive_packet_esp_offset));
        a.mov(x86::esi, kReceiveBuffer);
        a.mov(x86::ecx, kReceiveCopied);
        // Copies 16 bytes whatever the datagram's length: after a 16-byte datagram, a 1-byte one
        // leaves bytes 1 to 15 of the earlier one in the frame.
        a.rep().movsb();
        nop_until(a, kReceiveRoutine, sites::receive_site);
        a.movzx(x86::ecx, x86::byte_ptr(x86::esp, sites::receive_packet_esp_offset));  // the site
        // The routine answers the type byte in eax.
        a.mov(x86::eax, x86::ecx);
        a.add(x86::esp, kReceiveFrame);
        a.ret();
    });
    place_code(sites::connect_site, [](x86::Assembler& a) {
        a.mov(x86::dword_ptr(x86::esp, sites::connect_esp_offset), sites::connect_value);
    });
    place_code(sites::connect_end_site, [](x86::Assembler& a) {
        a.mov(x86::ecx, x86::dword_ptr(x86::esp, sites::connect_end_esp_offset));
    });
}

UdpEndpoint::UdpEndpoint() {
    fd_ = ::socket(AF_INET, SOCK_DGRAM, 0);
    address_.sin_family = AF_INET;
    address_.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system pick a free port, and getsockname reads the chosen port back into
    // address_ so peers can send here. Any failure aborts the process.
    address_.sin_port = 0;
    socklen_t length = sizeof address_;
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address_), sizeof address_) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address_), &length) != 0) {
        std::perror("sim: cannot open a UDP socket on the loopback interface");
        std::abort();
    }
}

UdpEndpoint::~UdpEndpoint() {
    if (fd_ >= 0) ::close(fd_);
}

void UdpEndpoint::send_to(const sockaddr_in& peer, const std::vector<uint8_t>& bytes) const {
    ::sendto(fd_, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&peer), sizeof peer);
}

void UdpEndpoint::send_to(const UdpEndpoint& peer, const std::vector<uint8_t>& bytes) const { send_to(peer.address(), bytes); }

std::optional<std::vector<uint8_t>> UdpEndpoint::receive(int timeout_ms, sockaddr_in* from) const {
    pollfd p{fd_, POLLIN, 0};
    // A timeout or a poll error gives nullopt, as does a failed recvfrom. A datagram longer than
    // 2048 bytes keeps only its first 2048.
    if (::poll(&p, 1, timeout_ms) <= 0) return std::nullopt;
    std::vector<uint8_t> bytes(2048);
    sockaddr_in sender{};
    socklen_t length = sizeof sender;
    ssize_t n = ::recvfrom(fd_, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&sender), &length);
    if (n < 0) return std::nullopt;
    if (from) *from = sender;
    bytes.resize(static_cast<size_t>(n));
    return bytes;
}

std::vector<std::vector<uint8_t>> UdpEndpoint::drain(int timeout_ms) const {
    std::vector<std::vector<uint8_t>> out;
    while (auto d = receive(timeout_ms)) out.push_back(std::move(*d));
    return out;
}

int32_t run_request_send(const UdpEndpoint& from, const sockaddr_in& to, const std::vector<uint8_t>& packet,
                         int32_t flags) {
    return run_send(kRequestRoutine, from, to, packet, flags);
}

int32_t run_accept_send(const UdpEndpoint& from, const sockaddr_in& to, const std::vector<uint8_t>& packet,
                        int32_t flags) {
    return run_send(kAcceptRoutine, from, to, packet, flags);
}

SiteResult run_receive_bytes(const std::vector<uint8_t>& datagram) {
    // Clamps to the 0x200-byte buffer: a 600-byte datagram copies its first 512, and bytes past n
    // keep their earlier contents.
    size_t n = datagram.size() < kReceiveBufferSize ? datagram.size() : kReceiveBufferSize;
    std::memcpy(host::at(kReceiveBuffer), datagram.data(), n);
    return call_host(kReceiveRoutine, {});
}

std::optional<uint32_t> run_receive(const UdpEndpoint& at, int timeout_ms, sockaddr_in* from) {
    pollfd p{at.fd(), POLLIN, 0};
    if (::poll(&p, 1, timeout_ms) <= 0) return std::nullopt;
    // Straight into the host's buffer, as the host's recvfrom does: bytes past the datagram stay.
    sockaddr_in sender{};
    socklen_t sender_length = sizeof sender;
    // Takes up to 0x200 bytes. The answer is nullopt on timeout, on a receive error, or when the
    // routine did not reach its end.
    ssize_t n = ::recvfrom(at.fd(), host::at(kReceiveBuffer), kReceiveBufferSize, 0, reinterpret_cast<sockaddr*>(&sender),
                           &sender_length);
    if (n < 0) return std::nullopt;
    if (from) *from = sender;
    SiteResult r = call_host(kReceiveRoutine, {});
    if (!r.reached) return std::nullopt;
    return r.regs.eax;
}

std::vector<uint8_t> init_request(bool spectator) {
    std::vector<uint8_t> packet(sites::spectate_request_length, 0);
    packet[0] = 0x05;
    // The type byte is 0x05, the flag byte is 0 for a spectator and 1 otherwise, and every other
    // byte stays 0.
    packet[sites::spectate_request_flag] = spectator ? 0 : 1;
    return packet;
}

// A fixed six-byte packet whose type byte is 0x06.
std::vector<uint8_t> init_success() { return {0x06, 0x00, 0x00, 0x00, 0x01, 0x02}; }

}  // namespace sim
