#pragma once
// Host sites of the balance installer's frame, the dispatch tables, the override objects and the
// system-wide hooks, with the host instructions each jump displaces and where it continues.
#include <cstdint>

namespace host {

// The sequence dispatch sites: each 7-byte `movsx eax, word [esi+0x13C]` becomes a jump.
namespace dispatch_sites {
inline constexpr uint32_t displaced_length = 7;
inline constexpr uint32_t player_a = 0x510582;
inline constexpr uint32_t player_a_flag = 0x51067D;
inline constexpr uint32_t player_b = 0x5235E4;
inline constexpr uint32_t player_b_handled = 0x52362E;
inline constexpr uint32_t object_a = 0x527291;
inline constexpr uint32_t object_a_flag = 0x5274FB;
inline constexpr uint32_t object_b = 0x53CE8A;
// Slot 4 of vorna's object vtable.
inline constexpr uint32_t object_wrapper_slot = 0x85C98C;
}  // namespace dispatch_sites

// Slot 10 (the per-tick frame update) of the character vtables that override objects wrap.
namespace override_sites {
inline constexpr uint32_t vorna_vtable = 0x85C9F4;
inline constexpr uint32_t vorna_frame_update_slot = 0x85CA1C;
inline constexpr uint32_t pelvo_vtable = 0x85C37C;
inline constexpr uint32_t pelvo_frame_update_slot = 0x85C3A4;
// Vorna's fire-support check: the jump-out, and the 13 bytes after it that are emptied.
inline constexpr uint32_t fire_support = 0x5298AF;
inline constexpr uint32_t fire_support_allowed = 0x5298C1;
inline constexpr uint32_t fire_support_nop_length = 13;
inline constexpr uint32_t fire_support_refused = 0x529117;
}  // namespace override_sites

namespace system_sites {
// `cmp dword [esi+0x758], 0` (7 bytes).
inline constexpr uint32_t alt_reigeki = 0x48A70B;
inline constexpr uint32_t alt_reigeki_resume = 0x48A712;
inline constexpr uint32_t alt_reigeki_forced = 0x48A7CF;
// The first instructions of game_object_base_slot2: `mov eax, [esp+4]; push esi` (5 bytes).
inline constexpr uint32_t hard_landing = 0x464930;
inline constexpr uint32_t hard_landing_resume = 0x464935;
// `call game_routine_47aa50`.
inline constexpr uint32_t proration_call = 0x47C84D;
// f64 operands.
inline constexpr uint32_t air_motion_height_operands[] = {0x48A40B, 0x48A4FB, 0x48A5AE};
inline constexpr uint32_t combo_correction_operands[] = {0x464054, 0x464088, 0x464098};
// Air tech: `movsx eax, word [ebp+0x24]; mov ecx, [edi+0x16C]` (10 bytes);
// `movsx eax, word [ebp+0x24]; lea eax, [eax+eax*2]` (7); `movsx ecx, word [ebp+0x24]; mov eax, [edi+0x16C]` (10).
inline constexpr uint32_t airtech_untech = 0x47AE8B;
inline constexpr uint32_t airtech_untech_resume = 0x47AE95;
inline constexpr uint32_t airtech_counter_hit = 0x47AEA7;
inline constexpr uint32_t airtech_counter_hit_resume = 0x47AEAE;
inline constexpr uint32_t airtech_untech_b = 0x47AF34;
inline constexpr uint32_t airtech_untech_b_resume = 0x47AF3E;
inline constexpr int32_t airtech_untech_frame_offset = 0x24;  // i16 at ebp+0x24
// `or byte [eax+0x4AD], 0x20` (7 bytes).
inline constexpr uint32_t counter_hit = 0x47AE46;
inline constexpr uint32_t counter_hit_resume = 0x47AE4D;
// `movsx eax, ax; cmp edi, eax; jg dash_cancel_taken` (7 bytes).
inline constexpr uint32_t dash_cancel = 0x48A281;
inline constexpr uint32_t dash_cancel_refused = 0x48A288;
inline constexpr uint32_t dash_cancel_taken = 0x48A2D0;
// Inside a routine that pushed esi on entry; its own test follows.
inline constexpr uint32_t airjump = 0x487AB3;
inline constexpr uint32_t airjump_taken = 0x487AF0;
// The immediate of the 236-via-4136 input reader (32 bits) and the skill-level cap (8 bits).
inline constexpr uint32_t input_236_via_4136 = 0x4871B5;
inline constexpr uint32_t force_max_skill_level = 0x4889ED;
// Each replaces 22 bytes: `mov dx, [ebp+0x2E]; mov ax, [ebp+0x30]; mov [edi+0x196], dx; mov [esi+0x196], ax`.
inline constexpr uint32_t framestop_a = 0x47C204;
inline constexpr uint32_t framestop_a_resume = 0x47C21A;
inline constexpr uint32_t framestop_b = 0x47C4A6;
inline constexpr uint32_t framestop_b_resume = 0x47C4BC;
// Replaces 40 bytes with the player in esi.
inline constexpr uint32_t border = 0x487FF8;
inline constexpr uint32_t border_resume = 0x488020;
// The weather timer's 4-byte countdown, and the weather routine after its 1-byte first instruction.
inline constexpr uint32_t weather_countdown = 0x482428;
inline constexpr uint32_t weather_countdown_length = 4;
inline constexpr uint32_t weather = 0x4796A1;
inline constexpr uint32_t up_flight = 0x48A64D;
inline constexpr uint32_t up_flight_skip = 0x48A6EB;
inline constexpr uint32_t max_health = 0x46BCA5;  // imm32
// Crushed-orb regeneration: imm8 of levels 1, 2, 3 and 5; level 4 adds a register (7 bytes).
inline constexpr uint32_t orb_regen_lv_1 = 0x463AF6;
inline constexpr uint32_t orb_regen_lv_2 = 0x463B0B;
inline constexpr uint32_t orb_regen_lv_3 = 0x463B19;
inline constexpr uint32_t orb_regen_lv_4 = 0x463B20;
inline constexpr uint32_t orb_regen_lv_4_resume = 0x463B27;
inline constexpr uint32_t orb_regen_lv_5 = 0x463B33;
// game_consume_spirit after its 2-byte no-effect first instruction.
inline constexpr uint32_t spirit_handler = 0x47A9E2;
inline constexpr uint16_t spirit_handler_arguments = 8;
// Host globals.
inline constexpr uint32_t weather_id = 0x8971C0;     // u32
inline constexpr uint32_t weather_timer = 0x8971CC;  // u16
inline constexpr uint32_t weather_counter = 0x8985D8;  // u32
}  // namespace system_sites

}  // namespace host
