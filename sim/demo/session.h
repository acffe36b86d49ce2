#pragma once
// The demo's session: a list of named steps run in order in the simulated host, each printing
// what happened; with --diff, each followed by the host bytes it changed. A step that finds host
// code stopped by a fault ends the session; a mod that does not start is noted and the session
// goes on, as the game would.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "sim/demo/image_changes.h"
#include "sim/programs/mod_loader.h"
#include "sim/runner/site_runner.h"

namespace demo {

struct Session;

enum class StepEnd {
    kGoOn,
    kStop,  // host code stopped by a fault: the game would not go on (the record says why)
};

struct Step {
    std::string name;
    std::function<StepEnd(Session&)> run;
};

struct Session {
    bool show_diff = false;
    std::optional<std::vector<std::string>> mods;  // modstack.txt's list; nothing when the file is missing
    sim::ModLoader loader;
    std::vector<std::string> problems;  // why not every listed mod started
    std::optional<ImageChanges> changes;
    // Steps that a step found to play next (those that depend on what the host holds by then,
    // such as the author's added characters); they run right after it, in this order.
    std::vector<Step> next;
};

// The demo's steps for this session, in order (demo_steps.cpp).
std::vector<Step> demo_steps(const Session& session);

// Prints one line at once; safe from any thread.
void say(const std::string& line);
// Notes that host code run by a step stopped on a fault, or on the runner's timer, or came back
// with its stack moved (stack_moved), or otherwise did not reach its end (signal 0); `what` names
// the code when the step runs more than one piece.
StepEnd host_code_stopped(const sim::SiteResult& run, const std::string& what);
// The same for a run with the runner's usual time limit.
StepEnd host_code_stopped(int signal, uint32_t eip, uint32_t fault_address);

// Runs every step in the session process (working folder: the game folder) and writes the
// verdict into the shared record; returns the session's exit code.
int run_session(Session& session);

}  // namespace demo
