// Sotka's hook set: writes nothing until its rows are added here.
#include "nextvesk/balance/character_installers.h"

namespace nextvesk::balance {

void install_sotka_block_patches() {}

}  // namespace nextvesk::balance
