// Hobra's hook set: writes nothing until its rows are added here.
#include "nextvesk/balance/character_installers.h"

namespace nextvesk::balance {

void install_hobra_block_patches() {}

}  // namespace nextvesk::balance
