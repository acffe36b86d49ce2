#pragma once
// Host sites and routines of replays: stamping a saved replay with a version value, checking it
// before playback, reading a replay file's header, and labelling the entries of the replay menu.
#include <cstdint>

#include "host/routines.h"

namespace host::replay_sites {

// Saving: `call game_replay_version` (5 bytes); the host stores eax afterwards.
inline constexpr uint32_t stamp_site = 0x42B3D8;
inline constexpr uint32_t stamp_site_length = 5;
inline constexpr uint32_t stamp_resume = 0x42B3DD;

// Playback: `call game_replay_version; cmp [esp+0x20], eax` (9 bytes); the host branches on ZF.
inline constexpr uint32_t playback_site = 0x42EC35;
inline constexpr uint32_t playback_site_length = 9;
inline constexpr uint32_t playback_resume = 0x42EC3E;
inline constexpr uint32_t playback_stored_esp_offset = 0x20;

// Header read: the host's `call dword [ReadFile import]` (6 bytes), made a direct call.
inline constexpr uint32_t header_read_call = 0x42C043;
inline constexpr uint32_t header_read_call_length = 6;
inline constexpr uint32_t header_size = 64;
inline constexpr uint32_t header_p1_id = 14;
inline constexpr uint32_t header_p2_id = 63;

// Menu label: edi holds the stored value and ZF the host's preceding test; the 15 bytes are
// `jne +6; and edi, 0xFFFF; call game_replay_version; cmp edi, eax`. The host's label pointer
// is at esp + 0x20; the host branches on ZF (set: a replay it can list as playable).
inline constexpr uint32_t label_site = 0x42C86F;
inline constexpr uint32_t label_site_length = 15;
inline constexpr uint32_t label_resume = 0x42C87E;
inline constexpr uint32_t label_pointer_esp_offset = 0x20;

// Menu colour: the host's 30 bytes that fetch the entry's label into the string at esp + 0x1C
// (through the object in esi) and append it to the line string at esp + 0x14.
inline constexpr uint32_t colour_site = 0x42C8BE;
inline constexpr uint32_t colour_site_length = 30;
inline constexpr uint32_t colour_resume = 0x42C8DC;
inline constexpr uint32_t colour_label_string_esp_offset = 0x1C;
inline constexpr uint32_t colour_line_string_esp_offset = 0x14;

// The first byte of a version value the host never colours.
inline constexpr uint8_t uncoloured_kind = 0xD2;

}  // namespace host::replay_sites

namespace host {

namespace addr {
inline constexpr uint32_t game_replay_version = 0x43DC20;
inline constexpr uint32_t game_replay_label_text = 0x43CAA0;
inline constexpr uint32_t game_string_append = 0x4087B0;
inline constexpr uint32_t game_string_append_chars = 0x408620;
}  // namespace addr

// A host string object; its layout is the host's own and only its address is handed around.
struct HostString;

using ReplayVersionFn = uint32_t(HOST_CDECL*)();
// this = the menu entry's object; fills `out` with the entry's label text.
using ReplayLabelTextFn = HostString*(HOST_THISCALL*)(void* entry, HostString* out);
using StringAppendFn = HostString*(HOST_THISCALL*)(HostString* self, const HostString* source, uint32_t offset,
                                                   uint32_t count);
using StringAppendCharsFn = HostString*(HOST_THISCALL*)(HostString* self, const char* text, uint32_t count);

inline uint32_t game_replay_version() { return routine<ReplayVersionFn>(addr::game_replay_version)(); }
inline void game_replay_label_text(void* entry, HostString* out) {
    routine<ReplayLabelTextFn>(addr::game_replay_label_text)(entry, out);
}
inline void game_string_append(HostString* self, const HostString* source) {
    routine<StringAppendFn>(addr::game_string_append)(self, source, 0, 0xFFFFFFFF);
}
inline void game_string_append_chars(HostString* self, const char* text, uint32_t count) {
    routine<StringAppendCharsFn>(addr::game_string_append_chars)(self, text, count);
}

}  // namespace host
