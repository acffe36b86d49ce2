#pragma once
// The hooks that drive the per-match patch code: one at the end of the host's match set-up, and
// three where the host starts processing a player side.
namespace vesk2 {

// Queues the match-start jump and the three side jumps in the match-start group and writes them.
void install_match_start_hooks();

}  // namespace vesk2
