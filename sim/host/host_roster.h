#pragma once
// The host code vesk2's roster registration writes into: the count immediates, the id-to-fighter
// site and the routine whose frame holds the character name table.
#include <array>
#include <cstdint>
#include <vector>

#include "host/roster_sites.h"
#include "sim/runner/site_runner.h"

namespace sim {

// Called from build_host_content.
void place_roster_sites();

// The host routine around the id-to-fighter site (cdecl, one argument: pointer to the id): it
// answers the fighter the host uses, the id itself for ids 0-21 and fighter 0 for anything else
// (what the host does with an id it does not know), unless vesk2's hook gave it a base id.
inline constexpr uint32_t kFighterForId = 0x46DA60;
uint32_t run_fighter_for_id(int32_t id);

// The routine around the name-table site (cdecl, one argument: the buffer it copies its table to).
// Its frame holds the table, prefilled with kUnwrittenName, and kNameTableGuard bytes of kGuardByte
// right after the table's last entry; it copies all of that out before returning.
inline constexpr uint32_t kLoadNames = 0x441600;
inline constexpr uint8_t kUnwrittenName = 0xEE;
inline constexpr uint8_t kGuardByte = 0xA5;
inline constexpr uint32_t kNameTableGuard = 16;
inline constexpr uint32_t kNameTableBytes = host::roster_sites::name_table_entries * host::roster_sites::name_entry_size;
struct NameTableCopy {
    std::vector<uint8_t> table;  // every entry, 16 bytes each
    std::vector<uint8_t> guard;  // the frame bytes right after the table
    uint32_t eax_after_site = 0;  // what the host goes on with after the site
    bool reached = false;
    std::array<uint8_t, 16> entry(uint32_t id) const;
};
NameTableCopy run_load_names();

}  // namespace sim
