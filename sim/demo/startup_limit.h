#pragma once
// A mod's start-up (CheckVersion, then Initialize with its start-up script) runs as plain code in
// the session, not under the site runner, whose timer stops host code that never ends. A load step
// runs under this limit instead: when the time is over, the session notes where the start-up was
// (the script line of the mod whose start-up script runs, or else the code address) and ends, and
// the demo says that it stopped it (exit code 4), as for host code.
#include <string>

#include "sim/runner/site_runner.h"

namespace demo {

class StartupLimit {
public:
    // `what` names the code in the line ("NextVesk.dat's start-up"); a start-up may run as long as
    // host code other than a match side's.
    explicit StartupLimit(const std::string& what, unsigned seconds = sim::kRunTimeoutSeconds);
    ~StartupLimit();
    StartupLimit(const StartupLimit&) = delete;
    StartupLimit& operator=(const StartupLimit&) = delete;
};

}  // namespace demo
