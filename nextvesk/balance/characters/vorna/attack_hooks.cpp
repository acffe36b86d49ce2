// Vorna's normal and air attack group: dial A, 2A, 3A, 6A, FJA and FA, j6A, simulator mode,
// j2A and j8A.
// Writes nothing until its rows are added here.
#include "nextvesk/balance/character_installers.h"

namespace nextvesk::balance {

void install_vorna_attack_patches() {}

}  // namespace nextvesk::balance
