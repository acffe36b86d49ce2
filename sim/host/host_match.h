#pragma once
// The host code of a match: the routine that sets a match up (its epilogue is where vesk2 swaps
// the per-match patch code), and a routine that processes one player side in three phases, each
// starting at one of the side sites and calling the character code a patch file may replace.
#include <array>
#include <cstddef>
#include <cstdint>

#include "host/match_sites.h"
#include "sim/runner/site_runner.h"

namespace sim {

// Called from build_host_content.
void place_match_sites();

// The match set-up routine (thiscall-free, one 4-byte stack argument it removes): sets up a
// 0x108-byte frame, keeps its argument in kMatchArgument, and ends at the match-start site.
inline constexpr uint32_t kMatchSetUp = 0x481940;
inline constexpr uint32_t kMatchArgument = 0x8A2E00;
// Runs a match set-up with the two sides' character ids in the host's globals.
SiteResult run_match_set_up(uint32_t p1, uint32_t p2, uint32_t argument = 0);

// Processes the side its one stack argument gives (0 or 1), which it keeps in edi, and removes
// the argument on return (stdcall): at each side site the host stores ebx into kSideMarks[side],
// then calls kCharacterStep, which adds the value it loads first (100) into kSideTotals[side],
// and keeps what the call left in eax in kSideValues[phase][side]. An unpatched side ends with 300.
// Character code that returns through this routine's return address (a patch that pops the step's
// own) comes back to the caller early, with the argument still on the stack.
inline constexpr uint32_t kProcessSide = 0x46DF60;
inline constexpr uint16_t kProcessSideArgumentBytes = 4;
inline constexpr uint32_t kCharacterStep = 0x855E00;  // `mov eax, 100` (5 bytes), then the add
inline constexpr uint32_t kCharacterStepValue = 100;
inline constexpr uint32_t kSideMarks = 0x8A2E10;
inline constexpr uint32_t kSideTotals = 0x8A2E20;
inline constexpr uint32_t kSideValues = 0x8A2E30;
inline constexpr size_t kSidePhases = 3;
// A side's character code does a frame's work; code still running after this long never ends.
inline constexpr unsigned kSideTimeoutSeconds = 10;
// Runs both sides, side 1 first, from zeroed totals; answers the two totals and what the
// character code gave at each call. A side whose code does not come back ends the run: the other
// side does not run after it.
struct SideTotals {
    uint32_t side1 = 0, side2 = 0;
    bool reached = false;
    std::array<std::array<int32_t, kSidePhases>, 2> values{};  // by side, then phase
    int stopped_side = 0;  // 1 or 2 when that side's code did not come back
    SiteResult stopped;    // that side's run
};
SideTotals run_both_sides();

}  // namespace sim
