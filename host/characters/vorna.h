#pragma once
// Vorna's own host layout and the host addresses her hook bodies choose between at run time, one
// section per patch group. Each section belongs to its group's hook file under
// nextvesk/balance/characters/vorna/: add a group's fields and addresses to its own section only.
// Fields go into host::offsets::vorna with the width the host reads; addresses into
// host::sites::vorna.
#include <cstdint>

// =================================================================================================
// Conventions and the cells and fields several groups share
// =================================================================================================
namespace host::offsets::vorna {
// u32 of vorna's objects: the owner's sequence id when the object was made (or a colour, as the
// group that uses it says).
inline constexpr uint32_t owner_sequence_at_creation = 0x390;
}  // namespace host::offsets::vorna
namespace host::sites::vorna {
}  // namespace host::sites::vorna

// =================================================================================================
// Movement: dash, backdash, high jump, border escape
// =================================================================================================
namespace host::offsets::vorna {
}  // namespace host::offsets::vorna
namespace host::sites::vorna {
}  // namespace host::sites::vorna

// =================================================================================================
// Normal and air attacks: dial A, 2A, 3A, 6A, FJA and FA, j6A, simulator mode, j2A, j8A
// =================================================================================================
namespace host::offsets::vorna {
}  // namespace host::offsets::vorna
namespace host::sites::vorna {
}  // namespace host::sites::vorna

// =================================================================================================
// B series
// =================================================================================================
namespace host::offsets::vorna {
}  // namespace host::offsets::vorna
namespace host::sites::vorna {
}  // namespace host::sites::vorna

// =================================================================================================
// C series
// =================================================================================================
namespace host::offsets::vorna {
}  // namespace host::offsets::vorna
namespace host::sites::vorna {
}  // namespace host::sites::vorna

// =================================================================================================
// Doll skills: seeker wire, doll arrangement, 1000 spear dolls, doll archers, doll placement,
// returning doll, doll ambush, volatile doll, doll cremation, qev doll, SP dolls
// =================================================================================================
namespace host::offsets::vorna {
}  // namespace host::offsets::vorna
namespace host::sites::vorna {
}  // namespace host::sites::vorna

// =================================================================================================
// Special moves: futuristic puppet, sequence 612, seeker dolls, artful sacrifice, trip wire,
// dolls war, cutie phalanx, DP skill 1
// =================================================================================================
namespace host::offsets::vorna {
}  // namespace host::offsets::vorna
namespace host::sites::vorna {
}  // namespace host::sites::vorna
