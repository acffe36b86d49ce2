// The host code at pelvo's hook set's sites: nothing placed until its rows are added.
#include "sim/characters/character_sites.h"

namespace sim {

void place_pelvo_sites() {}

}  // namespace sim
