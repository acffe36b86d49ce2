// Vorna's B-series group and the B-series installer it requests.
// Writes nothing until its rows are added here.
#include "nextvesk/balance/character_installers.h"

namespace nextvesk::balance {

void install_vorna_b_series_group_patches() {}
void install_vorna_b_series_patches() {}

}  // namespace nextvesk::balance
