#pragma once
// Filling BalanceSettings once the script ran: defaults first, then the option readers in their
// fixed order: vorna, the other characters, the system keys.
#include "nextvesk/options/balance_settings.h"

namespace nextvesk {

// Every field with a non-zero default takes it, block by block, and the fields no key sets take
// their fixed values; every other field keeps what it holds.
void set_default_settings(BalanceSettings& settings);
// The vorna keys; adds the patch-level archive as soon as the level is read.
void read_vorna_options(BalanceSettings& settings);
// The blocks from mabrun to jorvi.
void read_character_options(BalanceSettings& settings);
// The system_ and global_ keys.
void read_system_options(BalanceSettings& settings);
// Appends config\data\<level>.dat, resolved against the module folder, when the level is not empty.
void add_patch_level_archive(BalanceSettings& settings);
// Fields that no option key sets.
void set_unkeyed_defaults(BalanceSettings& settings);

// set_default_settings, then each reader in order.
void fill_balance_settings(BalanceSettings& settings);

}  // namespace nextvesk
