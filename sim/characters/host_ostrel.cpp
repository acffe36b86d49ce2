// The host code at ostrel's hook set's sites: nothing placed until its rows are added.
#include "sim/characters/character_sites.h"

namespace sim {

void place_ostrel_sites() {}

}  // namespace sim
