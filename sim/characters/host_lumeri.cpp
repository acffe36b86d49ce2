// The host code at lumeri's hook set's sites: nothing placed until its rows are added.
#include "sim/characters/character_sites.h"

namespace sim {

void place_lumeri_sites() {}

}  // namespace sim
