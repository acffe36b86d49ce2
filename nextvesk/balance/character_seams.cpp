// Hook sets whose sites are not built yet: each writes nothing until its set is added in a file of
// its own, which then takes its function out of this file.
#include "nextvesk/balance/character_installers.h"

namespace nextvesk::balance {

void install_nadro_patches() {}
void install_gilmo_patches() {}
void install_jorvi_patches() {}
void install_vorna_c_series_patches() {}
void install_vorna_b_series_patches() {}

void install_bessa_block_patches() {}
void install_hobra_block_patches() {}
void install_mabrun_block_patches() {}
void install_sotka_block_patches() {}
void install_dervil_block_patches() {}

void install_vorna_movement_patches() {}
void install_vorna_family_patches() {}

}  // namespace nextvesk::balance
