#pragma once
// What start-up needs from the balance installer, which is built separately: the definition in
// module_seams.cpp stands in until the installer lands.

namespace nextvesk {

// Writes every balance hook the settings enable; run once, by the archive hook.
void install_balance_patches();

}  // namespace nextvesk
