// The host code at sotka's hook set's sites: nothing placed until its rows are added.
#include "sim/characters/character_sites.h"

namespace sim {

void place_sotka_sites() {}

}  // namespace sim
