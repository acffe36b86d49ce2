// The host code at zandu's balance hooks's sites: nothing placed until its rows are added.
#include "sim/characters/character_sites.h"

namespace sim {

void place_zandu_balance_sites() {}

}  // namespace sim
