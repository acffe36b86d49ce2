#pragma once
// What a merge left out: the changes of a generator's copy that the data the game reads does not
// hold once the copy is merged back, so that an author can be told which edits had no effect.
#include <map>
#include <string>
#include <vector>

#include "nextvesk/pattern/pattern_data.h"

namespace nextvesk {

// One text per difference between the merged data and the generator's copy, in sequence order:
// "(849, 16) frame 1 damage: 80, kept 100", "(700, 0): added, dropped", "alias 428 -> 418: added,
// dropped". Empty when the merge kept every change: merging an unchanged copy changes nothing, so
// every difference is a change of the generator's.
std::vector<std::string> changes_not_kept(const Pattern_Tools::PatternData& served,
                                          const Pattern_Tools::PatternData& generated);

// The changes the merge left out, by character name, for the simulator's demo (the game has no
// one to tell).
std::map<std::string, std::vector<std::string>>& changes_not_kept_by_name();

}  // namespace nextvesk
