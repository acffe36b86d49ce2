#pragma once
// Filling BalanceSettings once the script ran: defaults first, then the option readers in their
// fixed order. The character blocks' readers join the order where their comments stand.
#include "nextvesk/options/balance_settings.h"

namespace nextvesk {

using SettingsStep = void (*)(BalanceSettings&);

// Every field with a non-zero default takes it, block by block, and the fields no key sets take
// their fixed values.
void set_default_settings(BalanceSettings& settings);
// The system_ and global_ keys.
void read_system_options(BalanceSettings& settings);
void set_system_defaults(BalanceSettings& settings);
// Fields that no option key sets.
void set_unkeyed_defaults(BalanceSettings& settings);

// set_default_settings, then each reader in order.
void fill_balance_settings(BalanceSettings& settings);

}  // namespace nextvesk
