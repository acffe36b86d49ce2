// The host code at vorna's movement group's sites: nothing placed until its rows are added.
#include "sim/characters/character_sites.h"

namespace sim {

void place_vorna_movement_sites() {}

}  // namespace sim
