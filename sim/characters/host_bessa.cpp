// The host code at bessa's hook set's sites: nothing placed until its rows are added.
#include "sim/characters/character_sites.h"

namespace sim {

void place_bessa_sites() {}

}  // namespace sim
