// The host code at gilmo's hook set's sites: nothing placed until its rows are added.
#include "sim/characters/character_sites.h"

namespace sim {

void place_gilmo_sites() {}

}  // namespace sim
