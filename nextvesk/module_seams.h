#pragma once
// What start-up needs from the balance installer (nextvesk/balance/balance_installer.cpp).

namespace nextvesk {

// Writes every balance hook the settings enable; run once, by the archive hook.
void install_balance_patches();

}  // namespace nextvesk
