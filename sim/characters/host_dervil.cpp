// The host code at dervil's hook set's sites: nothing placed until its rows are added.
#include "sim/characters/character_sites.h"

namespace sim {

void place_dervil_sites() {}

}  // namespace sim
