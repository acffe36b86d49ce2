// The host code at kembo's hook set's sites: nothing placed until its rows are added.
#include "sim/characters/character_sites.h"

namespace sim {

void place_kembo_sites() {}

}  // namespace sim
