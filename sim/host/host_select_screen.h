#pragma once
// The host code of the character-select screen and of the profile deck screen's list at the
// sites vesk2 hooks. The host's sprite vtable (slot 5 sets a sprite up) is laid out with the
// other host objects' vtables.
#include <cstdint>

namespace sim {

// Called from build_host_content.
void place_select_screen_sites();

// The host's own fixed list of list entries (what the cursor site reads without vesk2).
inline constexpr uint32_t kHostListEntries = 0x89A800;

}  // namespace sim
