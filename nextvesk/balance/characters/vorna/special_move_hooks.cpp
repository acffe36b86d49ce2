// Vorna's special-move group: futuristic puppet, sequence 612, seeker dolls, artful sacrifice,
// trip wire, dolls war, cutie phalanx and DP skill 1.
// Writes nothing until its rows are added here.
#include "nextvesk/balance/character_installers.h"

namespace nextvesk::balance {

void install_vorna_special_move_patches() {}

}  // namespace nextvesk::balance
