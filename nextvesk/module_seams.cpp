#include "nextvesk/module_seams.h"
#include "nextvesk/pattern/pattern_option_edits.h"

namespace nextvesk {

// Until the balance installer lands no balance hook exists, so there is nothing to write.
void install_balance_patches() {}

// Until the per-character pattern edits land, no option rewrites pattern data: the data goes to
// the generator as the host's file has it.
bool apply_vorna_pattern_options(Pattern_Tools::PatternData&) { return true; }
void apply_nillo_pattern_options(Pattern_Tools::PatternData&) {}

}  // namespace nextvesk
