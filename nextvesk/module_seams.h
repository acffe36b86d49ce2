#pragma once
// What the module needs from parts that are built separately: the definitions in module_seams.cpp
// stand in until they land. The pattern-data option edits (pattern/pattern_option_edits.h) are
// one of them.

namespace nextvesk {

// Writes every balance hook the settings enable; run once, by the archive hook.
void install_balance_patches();

}  // namespace nextvesk
