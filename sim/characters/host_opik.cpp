// The host code at opik's hook set's sites: nothing placed until its rows are added.
#include "sim/characters/character_sites.h"

namespace sim {

void place_opik_sites() {}

}  // namespace sim
