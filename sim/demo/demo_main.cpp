// The demo: lays a mod folder out as a game folder with the built libraries, loads the mods into
// the simulated host through the loader stand-in, and prints what happened, step by step.
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

#include "platform/linux/test_control.h"
#include "sim/demo/author_paths.h"
#include "sim/demo/demo_args.h"
#include "sim/demo/demo_exit_codes.h"
#include "sim/demo/session.h"
#include "sim/demo/shown_text.h"
#include "sim/demo/supervisor.h"
#include "sim/runner/site_runner.h"
#include "sim/steps/game_folder.h"
#include "sim/programs/mod_stack_file.h"
#include "sim/programs/windows_case.h"

namespace fs = std::filesystem;

namespace {

int refuse(const std::string& why) {
    std::fprintf(stderr, "demo: %s\n%s", why.c_str(), demo::kUsage);
    return demo::kBadArguments;
}

// The limit on a mod's start-up and on host code other than a match side's: 30 s, or the whole
// seconds KR417_DEMO_TIME_LIMIT gives (tests that wait for a script that never ends set it low).
bool take_time_limit(std::string& error) {
    const char* given = std::getenv("KR417_DEMO_TIME_LIMIT");
    if (given == nullptr) return true;
    const std::string text = given;
    const bool digits = !text.empty() && text.size() <= 4 && text.find_first_not_of("0123456789") == std::string::npos;
    const unsigned seconds = digits ? static_cast<unsigned>(std::stoul(text)) : 0;
    if (seconds < 1 || seconds > 3600) {
        error = "KR417_DEMO_TIME_LIMIT must be a whole number of seconds from 1 to 3600, not '" + text + "'";
        return false;
    }
    sim::set_run_time_limit(seconds);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    // A reader that stops early (demo | head) must not end the demo before it removed its game folder.
    ::signal(SIGPIPE, SIG_IGN);
    demo::Args args;
    std::string error;
    if (!demo::parse_args(argc, argv, args, error) || !take_time_limit(error)) return refuse(error);
    if (args.help) {
        std::fputs(demo::kUsage, stdout);
        return demo::kEveryModStarted;
    }
    fs::path source = args.folder.empty() ? fs::path(KR_EXAMPLES_DIR) : args.folder;
    std::error_code ec;
    if (!fs::is_directory(source, ec)) {
        // A relative name is taken from the folder the demo was started in (the repository, under make).
        const std::string taken =
            source.is_relative() ? " (taken as " + fs::absolute(source, ec).lexically_normal().string() + ")" : "";
        return refuse("'" + source.string() + "'" + taken + " is not a folder");
    }
    source = fs::absolute(source).lexically_normal();
    if (!source.has_filename()) source = source.parent_path();

    // Only the libraries the author listed go in, as only what a player installed is in a game
    // folder, and Quimbel, which the character framework stand-in loads (not the mod loader).
    auto mods = sim::read_mod_stack(source);
    std::vector<std::string> installed = mods.value_or(std::vector<std::string>{});
    installed.push_back("Quimbel.dll");
    std::vector<std::string> replaced;
    fs::path game = sim::make_game_folder(source, KR_MODS_DIR, installed, "kr417-game", error, &replaced);
    if (game.empty()) {
        std::fprintf(stderr, "demo: %s\n", error.c_str());
        return demo::kNoGameFolder;
    }
    demo::AuthorPaths paths(game, source, mods.value_or(std::vector<std::string>{}));
    std::printf("mod folder:  %s\n", kr::winsim::readable_text(source.string()).c_str());
    std::printf("game folder: %s (%s), a scratch copy of the mod folder with the built libraries modstack.txt lists\n"
                "             (and Quimbel.dll for the character framework), removed at the end;\n"
                "             a file inside it is shown with its path in the mod folder, in [ ]\n",
                paths.windows_game_folder().c_str(), game.c_str());
    for (const std::string& own : replaced)
        std::printf("             the mod folder's own %s is not what runs: the built one replaces it there\n", own.c_str());
    // The loader takes the list's bytes as they stand, so every name of a UTF-16 list is wrong.
    if (mods && demo::file_looks_like_utf16(sim::windows_case(source / "modstack.txt")))
        std::printf("%s (the mod loader reads its bytes as they stand)\n", demo::utf16_advice("modstack.txt").c_str());

    demo::Session session;
    session.show_diff = args.diff;
    session.mods = mods;
    return demo::supervise(
        [&] {
            std::error_code cd;
            fs::current_path(game, cd);
            if (cd) throw std::runtime_error("cannot enter the game folder: " + cd.message());
            return demo::run_session(session);
        },
        paths);
}
