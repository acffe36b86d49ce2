#include "nextvesk/script/module_seams.h"

namespace nextvesk {

// --- pattern-data binding: replaced when the binding lands (it keeps the state and adds the
// PatternData and Sequence metatables).
lua_State* script_state = nullptr;

void register_pattern_metatables(lua_State* state) { script_state = state; }

// --- balance installer: replaced when the installer lands. Until then no balance hook exists,
// so there is nothing to write.
void install_balance_patches() {}

}  // namespace nextvesk
