#pragma once
// The host's Zandu character as Quimbel builds on it: the Zandu vtables, the host methods Quimbel's
// overrides call, the player and object-list layouts, and the host globals the player copies.
#include <cstdint>

#include "host/image.h"

namespace host::zandu {

// The host code the patch sites lie in (first byte of the first site to the last site's start).
inline constexpr uint32_t kCodeFirst = 0x61DFF8;
inline constexpr uint32_t kCodeLast = 0x640ED7;

// Zandu's player vtable (25 slots) and object-list vtable (10 slots) in the host's read-only data.
inline constexpr uint32_t kPlayerVtable = 0x85DD5C;
inline constexpr uint32_t kPlayerSlotCount = 25;
inline constexpr uint32_t kObjectListVtable = 0x85DD2C;
inline constexpr uint32_t kObjectListSlotCount = 10;
inline constexpr uint32_t player_slot_cell(uint32_t slot) { return kPlayerVtable + 4 * slot; }
inline constexpr uint32_t object_list_slot_cell(uint32_t slot) { return kObjectListVtable + 4 * slot; }

// Object-list slot 4 of Zandu: called directly, not through the vtable.
inline constexpr uint32_t kObjectListSlot4 = 0x633CE0;
// Object-list slot 1 takes nine 32-bit values and removes 36 bytes.
inline constexpr uint16_t kObjectListSlot1ArgBytes = 36;

// Fixed host targets of the object-list vtable, slots 2..9.
inline constexpr uint32_t kObjectListHostSlots[] = {0x633E00, 0x783FE0, 0x633CE0, 0x59BE00,
                                                    0x784000, 0x7EC330, 0x5DEC10, 0x4D2600};

// Fixed host targets of the base classes' slots 1..21 (0 = pure, 1 = our own empty method).
inline constexpr uint32_t kPure = 0;
inline constexpr uint32_t kEmptyMethod = 1;
inline constexpr uint32_t kAnimationObjectSlots[15] = {0,        0x438CC0, 0x438CA0, kPure,    kPure,
                                                       kPure,    kPure,    kPure,    kPure,    kPure,
                                                       kPure,    0x438D20, 0x439190, 0x438E00, 0x439040};
// Slot 6 of the object base and the player is not known; it is left pure.
inline constexpr uint32_t kGameObjectBaseSlots[17] = {0,        0x464950, 0x464930, 0x4652A0, 0x465370, 0x464BF0,
                                                      kPure,    0x464B50, 0x464B70, 0x464BC0, kPure,    0x438D20,
                                                      0x439190, 0x438E00, 0x439040, kPure,    kEmptyMethod};
inline constexpr uint32_t kPlayerSlots[25] = {0,        0x464950, 0x464930, 0x4652A0, 0x465370, 0x464BF0, kPure,
                                              0x464B50, 0x464B70, 0x464BC0, kPure,    0x438D20, 0x439190, 0x46A510,
                                              0x439040, 0x48B210, 0x487EF0, 0x48B000, 0x4636D0, 0x487220, kPure,
                                              0x487020, kPure,    kPure,    kPure};

// Sprite vtables forward through host cells.
inline constexpr uint32_t kSpriteSlotCells = 0x8576B0;    // slots 1..7, one cell each
inline constexpr uint32_t kSpriteExSlotCells = 0x857730;  // slots 1..3
inline constexpr uint16_t kSpriteSlot6ArgBytes = 16;
inline constexpr uint16_t kSpriteSlot7ArgBytes = 8;

// Handle registry: release(handle), thiscall on the registry; table release(entry), thiscall on the table.
inline constexpr uint32_t kHandleRegistry = 0x89FF08;
inline constexpr uint32_t kReleaseHandle = 0x405110;
inline constexpr uint32_t kHandleTable = 0x89F9F8;
inline constexpr uint32_t kReleaseTableEntry = 0x401BD0;

// Host globals every player copies: the id vector and the map.
inline constexpr uint32_t kHostIdVector = 0x89AAC4;
inline constexpr uint32_t kHostMap = 0x89AAE8;

// Object sizes.
inline constexpr uint32_t kPlayerSize = 2232;
inline constexpr uint32_t kObjectListSize = 104;
inline constexpr uint32_t kObjectSize = 940;

// PlayerInitRecord: the record the framework hands to buildCharacter.
namespace init_record {
inline constexpr uint32_t character_id = 0;
inline constexpr uint32_t player_index = 4;
inline constexpr uint32_t byte5 = 5;
inline constexpr uint32_t byte6 = 6;
inline constexpr uint32_t card_deque = 8;  // host deque of u16, 20 bytes
inline constexpr uint32_t dword28 = 28;
inline constexpr uint32_t size = 32;
}  // namespace init_record

}  // namespace host::zandu
