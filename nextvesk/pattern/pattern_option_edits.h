#pragma once
// The balance options that change a character's moves by rewriting its pattern data; run on the
// real data before the character's generator.
#include "nextvesk/pattern/pattern_data.h"

namespace nextvesk {

// Each reads the options from balance_settings. Always true.
bool apply_vorna_pattern_options(Pattern_Tools::PatternData& data);
void apply_nillo_pattern_options(Pattern_Tools::PatternData& data);

// The target takes over the source's frames (copied over its own, then appended), gets the
// rebuilt timing, loses the frames at positions 7, 8 and 9 and flag 0x40 on every frame.
void rebuild_dial_frames(const Pattern_Tools::SequenceEntry& source, Pattern_Tools::SequenceEntry& target);

}  // namespace nextvesk
