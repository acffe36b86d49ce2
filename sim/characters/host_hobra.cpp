// The host code at hobra's hook set's sites: nothing placed until its rows are added.
#include "sim/characters/character_sites.h"

namespace sim {

void place_hobra_sites() {}

}  // namespace sim
