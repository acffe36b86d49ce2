/*
 * Adds a version exchange to the host's netplay session set-up. The host's sends of its request
 * and of its acceptance are redirected through two hooks, which put this installation's 4-byte
 * record (a type byte, then major, minor and letter) in front of the host packet. receive_body
 * reads the peer's records, decides handshake_state and picks either the configured or the vanilla
 * select order. A peer asking to watch with another version gets a refusal and an init error in
 * place of the acceptance. The connect hooks reset the state around each connection. Mismatches
 * are reported on the console and in at most one message box at a time.
 */
#include "vesk2/netplay/session_handshake.h"

#include <array>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "hook/code_writer.h"
#include "hook/stub.h"
#include "host/image.h"
#include "platform/win.h"
#include "vesk2/config/debug_console.h"
#include "vesk2/patch/patch_groups.h"
#include "vesk2/patch/stub_jump.h"
#include "vesk2/roster/select_order.h"

namespace vesk2 {

// Stays kUndecided until the first play record arrives or an acceptance is sent; both connect
// hooks reset it.
uint32_t handshake_state = kUndecided;
// Set by a watch record carrying another version; the next acceptance consumes it by sending the
// refusal instead.
bool spectate_refused = false;
// Never cleared: only the first apply_vanilla_order captures the configured order, so a later call
// cannot save the vanilla order over it.
bool order_saved = false;
bool spectate_requested = false;

namespace sites = host::session_sites;
namespace x86 = asmjit::x86;

namespace {

constexpr uint8_t kPlay = 0xD3, kWatch = 0xD4, kRefuse = 0xD5;
constexpr uint32_t kRecordSize = 4;
const uint8_t kInitError[5] = {0x07, 0x00, 0x00, 0x00, 0x00};

// Stays true while a mismatch box's thread runs.
std::atomic<bool> box_open{false};

std::array<uint8_t, kRecordSize> own_record(uint8_t kind) {
    return {kind, own_version.major, own_version.minor, static_cast<uint8_t>(own_version.letter)};
}

version_s record_of(const uint8_t* bytes) {
    return version_s{bytes[0], bytes[1], bytes[2], static_cast<int8_t>(bytes[3])};
}

struct Destination {
    uint32_t socket;
    int32_t flags;
    const void* address;
    int32_t address_length;
    // Uses the socket, flags and address of the host packet being hooked, so the records go to the
    // same peer.
    int32_t send(const uint8_t* bytes, uint32_t length) const {
        return host::game_sendto(socket, reinterpret_cast<const char*>(bytes), static_cast<int32_t>(length), flags,
                                 address, address_length);
    }
};

// Each copy goes out as its own datagram, and the send results are not checked.
void send_own(const Destination& to, uint8_t kind, int times) {
    auto record = own_record(kind);
    for (int i = 0; i < times; ++i) to.send(record.data(), kRecordSize);
}

}  // namespace

bool version_box_open() { return box_open.load(); }

void apply_vanilla_order() {
    debug_print("Vanilla vesk init\n");
    if (!order_saved) {
        order_saved = true;
        saved_select_order = select_order.ids();
    }
    set_select_order(vanilla_select_order);
}

void apply_configured_order() {
    debug_print("Vesk2 init\n");
    set_select_order(saved_select_order);
}

void show_version_mismatch(const char* caption, const version_s& own, const version_s& peer) {
    // The console line is always printed; the box comes only when none is open.
    std::printf("%s: your version: %s\tOpponent version:%s\n", caption, format_version(own).c_str(),
                format_version(peer).c_str());
    std::fflush(stdout);
    // One box at a time: a peer sending refusals or other versions over and over opens no more.
    bool expected = false;
    if (!box_open.compare_exchange_strong(expected, true)) return;
    std::string text = "Your version:\t" + format_version(own) + "\nOpponent version:\t" + format_version(peer);
    std::string title = caption;
    try {
        // The box runs on a detached thread, so the network code that reported the mismatch does
        // not wait for the user; the thread clears box_open once the box closes.
        std::thread([text = std::move(text), title = std::move(title)] {
            MessageBoxA(nullptr, text.c_str(), title.c_str(), MB_OK);
            box_open = false;
        }).detach();
    } catch (const std::exception&) {
        box_open = false;  // no thread, no box
    }
}

// Called in place of the host's sendto at the request call. Its result is whatever the host
// packet's send returns, whatever became of the records sent before it.
int32_t HOST_STDCALL request_send_hook(uint32_t socket, const char* buffer, int32_t length, int32_t flags,
                                       const void* address, int32_t address_length) noexcept {
    const Destination to{socket, flags, address, address_length};
    const bool watch = length == static_cast<int32_t>(sites::spectate_request_length) &&
                       buffer[sites::spectate_request_flag] == 0;
    // Only a request to watch can be answered with a refusal.
    spectate_requested = watch;
    if (watch) {
        debug_print("[send] 0xD4: vesk2 spec request\n");
        send_own(to, kWatch, 1);
    } else {
        debug_print("[send] 0xD3: vesk2 play request\n");
        send_own(to, kPlay, 3);
    }
    debug_print("[send] 0x05: INIT_REQUEST\n");
    return host::game_sendto(socket, buffer, length, flags, address, address_length);
}

int32_t HOST_STDCALL accept_send_hook(uint32_t socket, const char* buffer, int32_t length, int32_t flags,
                                      const void* address, int32_t address_length) noexcept {
    const Destination to{socket, flags, address, address_length};
    // An acceptance sent before any play record has arrived settles the session as kOtherVersion.
    if (handshake_state == kUndecided) {
        handshake_state = kOtherVersion;
        debug_print("[INIT_SUCCESS] Game type: none\n");
    }
    // The host's acceptance is not sent: the refusal record and the init error go out in its
    // place, and clearing the flag makes this apply to one acceptance only.
    if (spectate_refused) {
        spectate_refused = false;
        debug_print("[send] 0xD5: quit session\n");
        send_own(to, kRefuse, 1);
        debug_print("[send] 0x07: INIT_ERROR\n");
        return to.send(kInitError, sizeof kInitError);
    }
    // Play records are sent only to a peer already confirmed to be the same version.
    if (handshake_state == kSameVersion) {
        debug_print("[send] 0xD3: vesk2 play confirmed\n");
        send_own(to, kPlay, 3);
    }
    debug_print("[send] 0x06: INIT_SUCCESS\n");
    return host::game_sendto(socket, buffer, length, flags, address, address_length);
}

namespace {

void receive_body(hook::RegFrame* frame) noexcept {
    // The datagram's length is not known at this site: the three bytes after the type are read
    // from the host's buffer whatever arrived.
    const uint8_t* packet = host::at<const uint8_t>(frame->host_esp() + sites::receive_packet_esp_offset);
    // Admitted: the request was answered, and no refusal can follow.
    if (packet[0] == sites::init_success_type) spectate_requested = false;
    // The peer record is the first four bytes, so the type byte stands in the kind field.
    const version_s peer = record_of(packet);
    // The order changes and the box may throw, for example on allocation or thread creation; the
    // exception is swallowed because this runs inside host code.
    try {
        switch (packet[0]) {
        case kPlay:
            // Only the first play record decides; the other copies and later records are ignored
            // until a connect hook resets the state.
            if (handshake_state != kUndecided) break;
            if (version_equal(peer, own_version)) {
                handshake_state = kSameVersion;
                apply_configured_order();
            } else {
                handshake_state = kOtherVersion;
                apply_vanilla_order();
                show_version_mismatch("Vesk2 version do not match", own_version, peer);
            }
            break;
        case kWatch:
            // A watcher of exactly this version is accepted; any other version turns the next
            // acceptance into a refusal.
            spectate_refused = !version_equal(peer, own_version);
            break;
        case kRefuse:
            // Only the side that asked to watch is answered with a refusal.
            if (!spectate_requested) break;
            spectate_requested = false;
            show_version_mismatch("Update vesk2 version for spectate the game", own_version, peer);
            break;
        default:
            break;
        }
    } catch (...) {
    }
}

// A connection starts from the vanilla order with nothing decided yet.
void connect_body(hook::RegFrame*) noexcept {
    try {
        apply_vanilla_order();
    } catch (...) {
    }
    handshake_state = kUndecided;
}

// At the end of a connection the configured order comes back and the state is undecided again.
void connect_end_body(hook::RegFrame*) noexcept {
    try {
        apply_configured_order();
    } catch (...) {
    }
    handshake_state = kUndecided;
}

struct SessionStubs {
    std::unique_ptr<hook::Stub> receive = hook::jump_out(&receive_body, [](x86::Assembler& a) {
        a.movzx(x86::ecx, x86::byte_ptr(x86::esp, sites::receive_packet_esp_offset));
    }, sites::receive_resume);
    std::unique_ptr<hook::Stub> connect = hook::jump_out(&connect_body, [](x86::Assembler& a) {
        a.mov(x86::dword_ptr(x86::esp, sites::connect_esp_offset), sites::connect_value);
    }, sites::connect_resume);
    std::unique_ptr<hook::Stub> connect_end = hook::jump_out(&connect_end_body, [](x86::Assembler& a) {
        a.mov(x86::ecx, x86::dword_ptr(x86::esp, sites::connect_end_esp_offset));
    }, sites::connect_end_resume);
};

// The stubs are built once and live for the whole process, because the jumps written at the sites
// lead to them.
SessionStubs& session_stubs() {
    static SessionStubs stubs;
    return stubs;
}

void retarget(uint32_t call, uint32_t target) {
    // A site whose first byte is not the call opcode is left alone, and its hook never runs.
    if (*host::at<const uint8_t>(call) != sites::call_opcode) return;
    int32_t displacement = hook::rel32(call, target);
    uint8_t bytes[sizeof displacement];
    std::memcpy(bytes, &displacement, sizeof displacement);
    // Only the four displacement bytes after the opcode change, which makes the existing call go
    // to the target.
    session_group.add(call + 1, bytes, sizeof displacement);
}

}  // namespace

void install_session_hooks() {
    retarget(sites::request_send_call, hook::address_of(&request_send_hook));
    retarget(sites::accept_send_call, hook::address_of(&accept_send_hook));
    SessionStubs& stubs = session_stubs();
    queue_jump(session_group, sites::receive_site, stubs.receive, sites::receive_site_length);
    queue_jump(session_group, sites::connect_site, stubs.connect, sites::connect_site_length);
    queue_jump(session_group, sites::connect_end_site, stubs.connect_end, sites::connect_end_site_length);
    // The two call retargets and the three jumps are written together by one apply_all.
    session_group.apply_all();
}

}  // namespace vesk2
