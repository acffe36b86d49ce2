// The host code at wistel's hook set's sites: nothing placed until its rows are added.
#include "sim/characters/character_sites.h"

namespace sim {

void place_wistel_sites() {}

}  // namespace sim
