// The demo: lays a mod folder out as a game folder with the built libraries, loads the mods into
// the simulated host through the loader stand-in, and prints what happened.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/file_access.h"
#include "platform/linux/test_control.h"
#include "sim/fake_host.h"
#include "sim/host_image.h"
#include "sim/host_nextvesk.h"
#include "sim/host_vesk2.h"
#include "sim/host_window.h"
#include "sim/match_play.h"
#include "sim/mod_loader.h"

namespace fs = std::filesystem;

namespace {

const char* kLibraries[] = {"vesk2.dll", "NextVesk.dat", "Memvise.dll", "Quimbel.dll"};

void print_diff(bool enabled) {
    if (!enabled) return;
    auto diffs = sim::host().diff();
    if (diffs.empty()) std::printf("  host image: equal to the pristine image\n");
    for (const auto& d : diffs)
        std::printf("  host 0x%08X: %s -> %s\n", d.address, sim::hex(d.before).c_str(), sim::hex(d.after).c_str());
}

size_t print_boxes(size_t seen) {
    auto boxes = kr::winsim::message_boxes();
    for (size_t i = seen; i < boxes.size(); ++i)
        std::printf("  message box [%s] (style 0x%X): %s\n", boxes[i].caption.c_str(), boxes[i].type, boxes[i].text.c_str());
    return boxes.size();
}

std::vector<std::string> mod_list(const fs::path& game) {
    std::vector<std::string> mods;
    std::ifstream list(game / "modstack.txt");
    for (std::string line; std::getline(list, line);) {
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
        if (!line.empty() && line[0] != '#') mods.push_back(line);
    }
    return mods;
}

}  // namespace

int main(int argc, char** argv) {
    bool show_diff = false;
    fs::path source = KR_EXAMPLES_DIR;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--diff") {
            show_diff = true;
        } else if (arg == "--help" || arg == "-h") {
            std::printf("usage: demo [--diff] [mod folder]\n");
            return 0;
        } else {
            source = arg;
        }
    }
    std::error_code ec;
    if (!fs::is_directory(source, ec)) {
        std::fprintf(stderr, "demo: '%s' is not a folder\n", source.c_str());
        return 2;
    }
    source = fs::absolute(source);

    char scratch_template[] = "/tmp/kr417-game-XXXXXX";
    if (::mkdtemp(scratch_template) == nullptr) {
        std::perror("demo: cannot make a scratch folder");
        return 2;
    }
    fs::path game = scratch_template;
    fs::copy(source, game, fs::copy_options::recursive | fs::copy_options::overwrite_existing, ec);
    if (ec) {
        std::fprintf(stderr, "demo: cannot copy %s: %s\n", source.c_str(), ec.message().c_str());
        return 2;
    }
    for (const char* lib : kLibraries) fs::copy_file(fs::path(KR_MODS_DIR) / lib, game / lib, fs::copy_options::overwrite_existing);
    if (::chdir(game.c_str()) != 0) return 2;

    std::printf("game folder: %s (from %s)\n", game.c_str(), source.c_str());
    sim::host();
    std::printf("host image mapped at 0x%X-0x%X\n", 0x400000, 0x8A3000);

    sim::ModLoader loader;
    loader.on_log = [](const std::string& line) {
        std::printf("%s\n", line.c_str());
        std::fflush(stdout);
    };
    size_t boxes = 0;
    auto report = [&] {
        std::fflush(stdout);
        boxes = print_boxes(boxes);
        print_diff(show_diff);
    };
    auto mods = mod_list(game);
    if (mods.empty()) std::printf("no modstack.txt in the mod folder: nothing to load\n");
    for (const auto& mod : mods) {
        loader.load(kr::platform::utf8_to_wide(".\\" + mod));
        report();
    }

    // The game goes on with its own start-up: the block that adds its archives (NextVesk's
    // archive hook once NextVesk is in), then its window, whose title it builds with the code
    // vesk2's title hook sits in, then its message loop.
    std::printf("host start-up block\n");
    size_t calls_before = sim::fake_host().calls.size();
    auto startup = sim::run_host_startup();
    if (!startup.reached) std::printf("  the start-up block did not finish: %s\n", startup.describe().c_str());
    const auto& calls = sim::fake_host().calls;
    for (size_t i = calls_before; i < calls.size(); ++i)
        if (calls[i].routine == "game_add_archive") std::printf("  archive added: %s\n", calls[i].text.c_str());
    report();

    std::string title = sim::run_title_site("kr417");
    sim::create_game_window(title);
    std::printf("game window created, title: \"%s\"\n", sim::window_title().c_str());
    int fired = sim::pump_messages(750);
    std::printf("message loop after 750 ms: %d timer(s) fired, title: \"%s\"\n", fired, sim::window_title().c_str());
    report();

    // The example's added character (id 22, on fighter 3, with a patch file) in the host, then two
    // matches: against its base character (its patch in force on its side only), then a pair of
    // host characters (the patch taken out again).
    std::printf("characters in the host\n");
    for (const auto& line : sim::describe_characters({22, 3})) std::printf("%s\n", line.c_str());
    report();
    for (auto [p1, p2] : {std::pair<uint32_t, uint32_t>{22, 3}, {8, 5}}) {
        std::printf("match %u vs %u\n", p1, p2);
        std::fflush(stdout);
        for (const auto& line : sim::play_match(p1, p2)) std::printf("%s\n", line.c_str());
        report();
    }

    std::printf("shut-down\n");
    loader.shut_down();
    report();
    std::printf("title code after shut-down gives: \"%s\"\n", sim::run_title_site("kr417").c_str());

    fs::current_path("/", ec);
    fs::remove_all(game, ec);
    return 0;
}
