#pragma once
// The balance options that change a character's moves by rewriting its pattern data; run on the
// real data before the character's generator.
#include "nextvesk/pattern/pattern_data.h"

namespace nextvesk {

// Always true.
bool apply_vorna_pattern_options(Pattern_Tools::PatternData& data);
void apply_nillo_pattern_options(Pattern_Tools::PatternData& data);

}  // namespace nextvesk
