// The host code at vorna's normal and air attacks's sites: nothing placed until its rows are added.
#include "sim/characters/character_sites.h"

namespace sim {

void place_vorna_attacks_sites() {}

}  // namespace sim
