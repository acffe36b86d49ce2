#pragma once
// Matches as the demo plays them in the simulated host: the host turning character ids into
// fighters and listing names, then setting a match up and running both sides' character code.
#include <cstdint>
#include <string>
#include <vector>

#include "sim/runner/site_runner.h"

namespace sim {

// The characters vesk2 added to the host, as the host's own code sees them: the ids below the
// character count its loops now use, past the host's own, that its name routine lists or its
// id-to-fighter routine turns into a fighter. Reading them runs both routines, as a game does when
// it lists and loads characters: the name routine adds vesk2's archives, and the first resolve of
// an added id hands its generator script to NextVesk.
struct AddedCharacter {
    int32_t id = 0;
    uint32_t fighter = 0;  // the host fighter it plays on
    std::string name;      // as the host lists it; empty when it lists none
};
struct HostRoster {
    bool names_reached = false;        // the name routine came back
    uint32_t count = 0;                // the character count in the host's loops
    std::vector<AddedCharacter> added;
    std::vector<std::string> archives;  // archives added while the names were listed
};
HostRoster read_host_roster();

// Sets a match up in the host and runs each side's character code: one line per side with what
// that code gave at each call (the host's own gives 100). A run that does not come back (the
// set-up, or a side's code) ends the match: `stopped` names it and holds the run.
struct MatchSide {
    uint32_t id = 0;
    uint32_t fighter = 0;  // the host fighter it plays on (a host character is its own)
};
struct MatchPlay {
    std::vector<std::string> lines;
    std::string stopped;   // "the match set-up", "side 2's character code"; empty when all came back
    SiteResult stopped_run;
};
MatchPlay play_match(MatchSide side1, MatchSide side2);

}  // namespace sim
