// Vorna's C-series installer.
// Writes nothing until its rows are added here.
#include "nextvesk/balance/character_installers.h"

namespace nextvesk::balance {

void install_vorna_c_series_patches() {}

}  // namespace nextvesk::balance
