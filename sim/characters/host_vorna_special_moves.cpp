// The host code at vorna's special moves's sites: nothing placed until its rows are added.
#include "sim/characters/character_sites.h"

namespace sim {

void place_vorna_special_moves_sites() {}

}  // namespace sim
