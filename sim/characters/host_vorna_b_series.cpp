// The host code at vorna's B series's sites: nothing placed until its rows are added.
#include "sim/characters/character_sites.h"

namespace sim {

void place_vorna_b_series_sites() {}

}  // namespace sim
