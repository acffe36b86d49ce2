#pragma once
// Host sites of a network session's set-up: the two calls that send INIT_REQUEST and
// INIT_SUCCESS, the place where a received datagram's type is read, and the start and end of a
// connection; with the host's datagram sender.
#include <cstdint>

#include "host/routines.h"

namespace host::session_sites {

// `call game_sendto` (E8 rel32) that sends INIT_REQUEST and INIT_SUCCESS; only the rel32 is
// retargeted, and only where the opcode byte is E8.
inline constexpr uint32_t request_send_call = 0x416391;
inline constexpr uint32_t accept_send_call = 0x415D41;
inline constexpr uint8_t call_opcode = 0xE8;

// Receive: `movzx ecx, byte [esp+0x70]`, the type of the datagram received into the frame.
inline constexpr uint32_t receive_site = 0x41DAF9;
inline constexpr uint32_t receive_site_length = 5;
inline constexpr uint32_t receive_resume = 0x41DAFE;
inline constexpr uint32_t receive_packet_esp_offset = 0x70;

// Connect: `mov dword [esp+0x30], 0x10`.
inline constexpr uint32_t connect_site = 0x41DABA;
inline constexpr uint32_t connect_site_length = 8;
inline constexpr uint32_t connect_resume = 0x41DAC2;
inline constexpr uint32_t connect_esp_offset = 0x30;
inline constexpr uint32_t connect_value = 0x10;

// Connect end: `mov ecx, [esp+0x8A0]`.
inline constexpr uint32_t connect_end_site = 0x41DFCC;
inline constexpr uint32_t connect_end_site_length = 7;
inline constexpr uint32_t connect_end_resume = 0x41DFD3;
inline constexpr uint32_t connect_end_esp_offset = 0x8A0;

// The type of the host's INIT_SUCCESS packet.
inline constexpr uint8_t init_success_type = 0x06;

// INIT_REQUEST of a spectator: 65 bytes with byte 25 zero.
inline constexpr uint32_t spectate_request_length = 65;
inline constexpr uint32_t spectate_request_flag = 25;

}  // namespace host::session_sites

namespace host {

namespace addr {
inline constexpr uint32_t game_sendto = 0x81F6C4;
}

#define HOST_STDCALL __attribute__((stdcall))
// (socket, buffer, length, flags, address, address length) -> bytes sent or -1.
using SendToFn = int32_t(HOST_STDCALL*)(uint32_t socket, const char* buffer, int32_t length, int32_t flags,
                                        const void* address, int32_t address_length);

inline int32_t game_sendto(uint32_t socket, const char* buffer, int32_t length, int32_t flags, const void* address,
                           int32_t address_length) {
    return routine<SendToFn>(addr::game_sendto)(socket, buffer, length, flags, address, address_length);
}

}  // namespace host
