#pragma once
// Host sites of a match's set-up, where vesk2 swaps the per-match patch code, and the three
// places where the host starts processing one player side (edi = the side, 0 or 1).
#include <cstdint>

namespace host::match_sites {

// The epilogue of the routine that sets a match up: its frame is 0x108 bytes and it removes 4
// bytes of stack arguments (`add esp, 0x108; ret 4` from the site on).
inline constexpr uint32_t match_start_site = 0x481955;
inline constexpr uint32_t match_start_site_length = 6;
inline constexpr uint32_t match_start_frame = 0x108;
inline constexpr uint16_t match_start_argument_bytes = 4;

// The three side sites; each jump covers 7 bytes and the host goes on right after them.
inline constexpr uint32_t side_sites[] = {0x46DF65, 0x46DFA1, 0x46DFE1};
inline constexpr uint32_t side_site_length = 7;

}  // namespace host::match_sites
