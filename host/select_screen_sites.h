#pragma once
// Host sites of the character-select screen and of the profile deck screen's character list,
// and the host's sprite object they hand around.
#include <cstdint>

namespace host::select_screen_sites {

struct HookSite {
    uint32_t site;
    uint32_t length;
    uint32_t resume;
};

// Select screen.
inline constexpr HookSite name_item{0x425068, 51, 0x42509B};   // eax = id, ecx = item value
inline constexpr HookSite name_sprite{0x4212BF, 13, 0x4212CC}; // edx = id
inline constexpr HookSite slot_sprite{0x425161, 10, 0x42516B}; // id at esp + 0x20
inline constexpr HookSite slot_select{0x42122D, 5, 0x421232};  // ebx = screen object, edi = id
inline constexpr HookSite compare{0x42500E, 8, 0x425016};
inline constexpr HookSite order_length{0x4248D1, 13, 0x4248DE};
inline constexpr HookSite spacing{0x425289, 8, 0x425291};

inline constexpr uint32_t name_item_arg_esp_offset = 0x30;  // the two words the host pushes next
inline constexpr uint32_t slot_sprite_id_esp_offset = 0x20;
inline constexpr uint32_t slot_sprite_out_esp_offset = 0x3C;
inline constexpr uint32_t slot_select_count_field = 0x94;   // in the screen object
inline constexpr uint32_t compare_edx_esp_offset = 0x38;
inline constexpr uint32_t order_length_count_esp_offset = 0x20;
inline constexpr uint32_t order_length_limit_esp_offset = 0x38;
inline constexpr uint32_t order_length_limit = 21;
inline constexpr uint32_t spacing_esp_offset = 0x30;
inline constexpr float host_spacing = 32.0f;
inline constexpr float spacing_width = 640.0f;

// Profile deck screen's character list.
inline constexpr HookSite list_place{0x44D8CA, 5, 0x44D8CF};    // ebp = id, ecx = list entry
inline constexpr HookSite cursor_item{0x44D31C, 16, 0x44D32C};  // eax = row, esi = list screen
inline constexpr HookSite list_entry{0x44D367, 5, 0x44D36C};    // ebp = position
inline constexpr HookSite list_sprite{0x44DA19, 6, 0x44DA1F};   // ebx = key

inline constexpr uint32_t list_entry_x = 0x0C;  // f32 fields of a host list entry
inline constexpr uint32_t list_entry_y = 0x10;
inline constexpr uint32_t list_place_counter_esp_offset = 0x14;
inline constexpr uint32_t cursor_column_field = 0xE48;          // in the list screen object
inline constexpr uint32_t list_columns = 3;
inline constexpr float list_x0 = 61.0f, list_dx = 200.0f, list_y0 = 145.0f, list_dy = 25.0f;

}  // namespace host::select_screen_sites

namespace host {

// The host's 148-byte sprite object: its vtable, then state the host's set-up (vtable slot 5)
// fills in.
inline constexpr uint32_t sprite_vtable = 0x8576AC;
inline constexpr uint32_t sprite_setup_slot = sprite_vtable + 0x14;
struct HostSprite {
    uint32_t vtable = sprite_vtable;
    uint8_t state[144] = {};
};
static_assert(sizeof(HostSprite) == 148);

}  // namespace host
