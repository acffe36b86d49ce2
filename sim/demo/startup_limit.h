#pragma once
// A mod's start-up (CheckVersion, then Initialize with its start-up script) runs as plain code in
// the session, not under the site runner, whose timer stops host code that never ends. A load step
// runs under this limit instead. When the time is over and a mod's script runs, the script is asked
// to stop at its next instruction, where the session notes its line and ends; when no script runs,
// or the script does not get to its next instruction within a short grace (it is inside a call that
// does not return), the session notes the code address and ends. Either way the demo says that it
// stopped the start-up (exit code 4), as for host code.
#include <string>

#include "sim/runner/site_runner.h"

namespace demo {

class StartupLimit {
public:
    // `what` names the code in the line ("NextVesk.dat's start-up"); a start-up may run as long as
    // host code other than a match side's.
    explicit StartupLimit(const std::string& what, unsigned seconds = sim::run_time_limit());
    ~StartupLimit();
    StartupLimit(const StartupLimit&) = delete;
    StartupLimit& operator=(const StartupLimit&) = delete;
};

// Ends the session for a mod's script that outlived a time limit, on the script's own thread:
// "<what> did not end within <seconds> s; it was running <module>'s script <script>:<line>".
[[noreturn]] void end_session_in_script(const std::string& what, unsigned seconds, const char* module, const char* line);

// From now on a run of host code whose limit finds a mod's script running (a pattern generator)
// ends the session naming the script's line.
void end_runs_in_scripts();

}  // namespace demo
