#pragma once
// The demo's command line: [--diff] [mod folder]. Anything else is refused with the usage line.
#include <filesystem>
#include <string>

namespace demo {

inline constexpr const char* kUsage =
    "usage: demo [--diff] [mod folder]\n"
    "  mod folder  a folder laid out as a game folder (modstack.txt, config\\, characters\\ ...);\n"
    "              examples/ when none is given; quote a name with spaces\n"
    "  --diff      after each step, print the host bytes that step changed; at the end, whether\n"
    "              shut-down left the host image as it was\n";

struct Args {
    bool diff = false;
    bool help = false;
    std::filesystem::path folder;  // empty: none given
};

// False with a one-line reason when the arguments are wrong.
bool parse_args(int argc, const char* const* argv, Args& out, std::string& error);

}  // namespace demo
