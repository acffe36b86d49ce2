#pragma once
// The places vesk2 patches in the outside rollback mod's code, as offsets from its base, with
// the code that must stand there: anything else is a release this patch does not fit.
#include <cstdint>

namespace host::rollback_sites {

inline constexpr const char* module_name = "QELVeskRoll.dll";
inline constexpr const char* plain_module_name = "VeskRoll.dll";
inline constexpr const char* base_export = "GetModuleBaseAddress";

// Reads a player's character id: `mov al, [ebx+0x34C]; movsx edx, al`.
inline constexpr uint32_t character_id_offset = 0x18103;
inline constexpr uint32_t character_id_length = 9;
inline constexpr uint32_t character_id_resume = 0x1810C;
inline constexpr uint8_t character_id_code[9] = {0x8A, 0x83, 0x4C, 0x03, 0x00, 0x00, 0x0F, 0xBE, 0xD0};
inline constexpr uint32_t player_character_id_field = 0x34C;

// Compares ids: `jz base+0x17F36; movsx eax, al`.
inline constexpr uint32_t id_compare_offset = 0x17E0F;
inline constexpr uint32_t id_compare_length = 9;
inline constexpr uint32_t id_compare_resume = 0x17E18;
inline constexpr uint32_t id_compare_taken = 0x17F36;
inline constexpr uint8_t id_compare_code[9] = {0x0F, 0x84, 0x21, 0x01, 0x00, 0x00, 0x0F, 0xBE, 0xC0};

// Set-up code of a release without the export, from its module handle: `add esp, 8; test eax, eax`,
// with eax pointing to a record whose second word is the base.
inline constexpr uint32_t capture_offset = 0x101A;
inline constexpr uint32_t capture_length = 5;
inline constexpr uint32_t capture_resume = 0x101F;
inline constexpr uint8_t capture_code[5] = {0x83, 0xC4, 0x08, 0x85, 0xC0};
inline constexpr uint32_t capture_base_eax_offset = 4;

}  // namespace host::rollback_sites
