// The host code at korrish's hook set's sites: nothing placed until its rows are added.
#include "sim/characters/character_sites.h"

namespace sim {

void place_korrish_sites() {}

}  // namespace sim
