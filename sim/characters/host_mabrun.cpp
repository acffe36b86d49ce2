// The host code at mabrun's hook set's sites: nothing placed until its rows are added.
#include "sim/characters/character_sites.h"

namespace sim {

void place_mabrun_sites() {}

}  // namespace sim
