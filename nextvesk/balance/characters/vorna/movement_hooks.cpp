// Vorna's movement group: dash, backdash, high jump and border escape.
// Writes nothing until its rows are added here.
#include "nextvesk/balance/character_installers.h"

namespace nextvesk::balance {

void install_vorna_movement_patches() {}

}  // namespace nextvesk::balance
