// The host code at nadro's hook set's sites: nothing placed until its rows are added.
#include "sim/characters/character_sites.h"

namespace sim {

void place_nadro_sites() {}

}  // namespace sim
