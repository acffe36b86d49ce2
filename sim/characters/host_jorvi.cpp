// The host code at jorvi's hook set's sites: nothing placed until its rows are added.
#include "sim/characters/character_sites.h"

namespace sim {

void place_jorvi_sites() {}

}  // namespace sim
