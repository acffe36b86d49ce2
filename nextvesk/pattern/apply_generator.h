#pragma once
// Generating a character's pattern data: the built-in option edits for the characters that have
// them, then the character's generator.
#include <string>

#include "nextvesk/pattern/pattern_data.h"

namespace nextvesk {

// False when the name has no character id (the data is then unchanged).
bool apply_generator(const std::string& name, Pattern_Tools::PatternData& data);

// With nadro_c_series_enable_6c_j6c: sequence 411 becomes a copy of the subsequences of 401.
void add_nadro_6c_j6c(Pattern_Tools::PatternData& data);

}  // namespace nextvesk
