/*
 * Fills Args from the command line, with options honoured until "--" and at most one mod folder;
 * the first wrong argument ends the parse with a one-line reason in error.
 */
#include "sim/demo/demo_args.h"

namespace demo {

bool parse_args(int argc, const char* const* argv, Args& out, std::string& error) {
    // Resetting first means no flag or folder from an earlier call survives.
    out = Args{};
    bool options_end = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (!options_end && arg == "--") {
            options_end = true;
        } else if (!options_end && arg == "--diff") {
            out.diff = true;
        } else if (!options_end && (arg == "--help" || arg == "-h")) {
            out.help = true;
        } else if (!options_end && arg.size() > 1 && arg[0] == '-') {
            error = "unknown option '" + arg + "'";
            return false;
        } else if (arg.empty()) {
            error = "an empty mod folder name";
            return false;
        } else if (!out.folder.empty()) {
            error = "one mod folder only, got '" + out.folder.string() + "' and '" + arg +
                    "' (quote a folder name with spaces)";
            return false;
        } else {
            out.folder = arg;
        }
    }
    return true;
}

}  // namespace demo
