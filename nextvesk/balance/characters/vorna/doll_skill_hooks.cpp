// Vorna's doll-skill group: seeker wire, doll arrangement, 1000 spear dolls, doll archers,
// doll placement, returning doll, doll ambush, volatile doll, doll cremation and qev doll.
// Writes nothing until its rows are added here.
#include "nextvesk/balance/character_installers.h"

namespace nextvesk::balance {

void install_vorna_doll_skill_patches() {}

}  // namespace nextvesk::balance
