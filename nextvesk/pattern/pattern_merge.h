#pragma once
// Merging a generator's copy of vorna's pattern data back into the real data: the generator may
// only make the character safer to fight against in some fields and stronger in others, and a
// few sequences it may replace whole.
#include <cstdint>

#include "nextvesk/pattern/pattern_data.h"

namespace nextvesk {

// Always true. Only sequences and frames that base already has are touched.
bool merge_pattern_data(Pattern_Tools::PatternData& base, Pattern_Tools::PatternData& generated);
// Changes o only.
void merge_frame(Pattern_Tools::Frame& o, const Pattern_Tools::Frame& g);
uint32_t merge_aflags(uint32_t o, uint32_t g);
uint32_t merge_fflags(uint32_t o, uint32_t g);

}  // namespace nextvesk
