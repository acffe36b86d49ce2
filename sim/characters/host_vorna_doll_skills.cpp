// The host code at vorna's doll skills's sites: nothing placed until its rows are added.
#include "sim/characters/character_sites.h"

namespace sim {

void place_vorna_doll_skills_sites() {}

}  // namespace sim
