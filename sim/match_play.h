#pragma once
// Matches as the demo plays them in the simulated host: the host turning character ids into
// fighters and listing names, then setting a match up and running both sides' character code.
#include <cstdint>
#include <string>
#include <vector>

namespace sim {

// One line per id: the fighter the host's id-to-fighter routine uses for it and the name its
// name routine lists for it.
std::vector<std::string> describe_characters(const std::vector<int32_t>& ids);

// Sets a match between p1 and p2 up in the host and runs each side's character code; one line
// per side with the value that code produced (the host's own gives 100 per phase).
std::vector<std::string> play_match(uint32_t p1, uint32_t p2);

}  // namespace sim
