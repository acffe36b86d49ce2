#pragma once
// The Lua scripts the loaded mods run (vesk2's and NextVesk's), as their Linux builds show them to
// the simulator (StopScriptForSimulator, ScriptLineForSimulator): a script that runs can be asked
// to stop at its next instruction, where it names its line, and the line it is at can be read.
#include <optional>
#include <string>

namespace sim {

// Called on the stopped script's own thread, inside its interpreter, with the mod's file name and
// "<script>:<line>". It ends the session or leaves the run; it does not return to the script.
using ScriptStopped = void (*)(const char* module, const char* line);

// How long a script asked to stop may take to reach its next instruction (it may be inside a long
// call of its own library or of the host) before its time limit ends it where it is.
inline constexpr unsigned kScriptStopGraceMs = 1000;

// Follows the modules the process loads and unloads from now on; call it once, before the mods
// load. It also keeps the code regions (code_regions.h) up to date.
void follow_mod_scripts();

// Asks every loaded mod whose script runs now to stop it at its next instruction, where `stopped`
// is called; false when no mod's script runs. Only what a signal handler may do.
bool ask_running_scripts_to_stop(ScriptStopped stopped);

// The mod whose script runs now and the line it is at; nothing when no mod's script runs. Not for
// a signal handler.
struct RunningScript {
    std::string module;
    std::string line;
};
std::optional<RunningScript> running_mod_script();

// "NextVesk.dat's script Z:\...\config\init.lua:43"
std::string script_words(const std::string& module, const std::string& line);

}  // namespace sim
