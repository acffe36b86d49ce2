// The demo: lays a mod folder out as a game folder with the built libraries, loads the mods into
// the simulated host through the loader stand-in, and prints what happened, step by step.
#include <signal.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

#include "sim/demo/author_paths.h"
#include "sim/demo/demo_args.h"
#include "sim/demo/demo_exit_codes.h"
#include "sim/demo/session.h"
#include "sim/demo/supervisor.h"
#include "sim/mod_stack_file.h"

namespace fs = std::filesystem;

namespace {

const char* kLibraries[] = {"vesk2.dll", "NextVesk.dat", "Memvise.dll", "Quimbel.dll"};

int refuse(const std::string& why) {
    std::fprintf(stderr, "demo: %s\n%s", why.c_str(), demo::kUsage);
    return demo::kBadArguments;
}

// The mod folder and the built libraries, copied into a fresh scratch folder.
bool make_game_folder(const fs::path& source, fs::path& game) {
    char scratch_template[] = "/tmp/kr417-game-XXXXXX";
    if (::mkdtemp(scratch_template) == nullptr) {
        std::perror("demo: cannot make a scratch game folder in /tmp");
        return false;
    }
    game = scratch_template;
    std::error_code ec;
    fs::copy(source, game, fs::copy_options::recursive | fs::copy_options::overwrite_existing, ec);
    if (ec) {
        std::fprintf(stderr, "demo: cannot copy %s into the game folder: %s\n", source.c_str(), ec.message().c_str());
    } else {
        for (const char* lib : kLibraries) {
            fs::copy_file(fs::path(KR_MODS_DIR) / lib, game / lib, fs::copy_options::overwrite_existing, ec);
            if (ec) {
                std::fprintf(stderr, "demo: cannot copy the built %s (%s): %s\n", lib, KR_MODS_DIR, ec.message().c_str());
                break;
            }
        }
    }
    if (!ec) return true;
    fs::remove_all(game, ec);
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    // A reader that stops early (demo | head) must not end the demo before it removed its game folder.
    ::signal(SIGPIPE, SIG_IGN);
    demo::Args args;
    std::string error;
    if (!demo::parse_args(argc, argv, args, error)) return refuse(error);
    if (args.help) {
        std::fputs(demo::kUsage, stdout);
        return demo::kEveryModStarted;
    }
    fs::path source = args.folder.empty() ? fs::path(KR_EXAMPLES_DIR) : args.folder;
    std::error_code ec;
    if (!fs::is_directory(source, ec)) return refuse("'" + source.string() + "' is not a folder");
    source = fs::absolute(source).lexically_normal();
    if (!source.has_filename()) source = source.parent_path();

    fs::path game;
    if (!make_game_folder(source, game)) return demo::kNoGameFolder;
    demo::AuthorPaths paths(game, source);
    std::printf("mod folder:  %s\n", source.c_str());
    std::printf("game folder: %s (%s), a scratch copy of the mod folder with the built libraries, removed at the end;\n"
                "             a file inside it is shown with its path in the mod folder, in [ ]\n",
                paths.windows_game_folder().c_str(), game.c_str());

    demo::Session session;
    session.show_diff = args.diff;
    session.mods = sim::read_mod_stack(game);
    return demo::supervise(
        [&] {
            std::error_code cd;
            fs::current_path(game, cd);
            if (cd) throw std::runtime_error("cannot enter the game folder: " + cd.message());
            return demo::run_session(session);
        },
        paths);
}
