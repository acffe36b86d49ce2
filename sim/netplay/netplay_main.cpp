// The netplay demo: machines in processes of their own (each its own game folder, mods and
// simulated host) set a session up with each other over UDP on 127.0.0.1, and each reports what
// it sent and what its host shows. Scenarios: the same version on both sides, a version that
// differs in its letter only, a peer without vesk2, and a spectator of another version followed
// by a player of the same version.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "sim/netplay/netplay_peer.h"

namespace fs = std::filesystem;

namespace {

const char* kLibraries[] = {"vesk2.dll", "NextVesk.dat", "Memvise.dll", "Quimbel.dll"};
const char* kUsage = "usage: netplay [same|letter|plain|spectator]... (all four when none is named)\n";

struct Machine {
    std::string name;
    std::string version;   // set by the configuration script after its own lines; empty: as it stands
    bool with_vesk2 = true;
};

// The example mod folder and the built libraries in a scratch folder, with the machine's version.
bool make_game_folder(const Machine& m, fs::path& game) {
    char scratch[] = "/tmp/kr417-netplay-XXXXXX";
    if (::mkdtemp(scratch) == nullptr) return false;
    game = scratch;
    std::error_code ec;
    fs::copy(KR_EXAMPLES_DIR, game, fs::copy_options::recursive, ec);
    for (const char* lib : kLibraries)
        if (!ec) fs::copy_file(fs::path(KR_MODS_DIR) / lib, game / lib, fs::copy_options::overwrite_existing, ec);
    if (ec) {
        std::fprintf(stderr, "netplay: cannot lay out a game folder: %s\n", ec.message().c_str());
        return false;
    }
    if (!m.version.empty()) std::ofstream(game / "config" / "vesk2.lua", std::ios::app) << "\nset_version(\"" << m.version << "\")\n";
    if (!m.with_vesk2) std::ofstream(game / "modstack.txt") << "NextVesk.dat\nMemvise.dll\n";
    return true;
}

pid_t start(const netplay::PeerPlan& plan, const sim::UdpEndpoint& socket) {
    std::fflush(stdout);
    pid_t pid = ::fork();
    if (pid == 0) ::_exit(netplay::run_peer(plan, socket));
    return pid;
}

void finish(pid_t pid) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) std::printf("  (a machine's process ended abnormally: %d)\n", status);
}

// The accepting machine answers each of the others in turn; each joins or watches only after the
// one before it has its answer, so every request meets the handshake state the last one left.
void play(const std::string& title, const Machine& host_machine, const std::vector<std::pair<Machine, netplay::Role>>& others) {
    std::printf("[netplay: %s]\n", title.c_str());
    std::vector<fs::path> folders;
    auto folder = [&](const Machine& m) -> std::string {
        fs::path game;
        if (!make_game_folder(m, game)) return {};
        folders.push_back(game);
        return game.string();
    };
    sim::UdpEndpoint accepting;
    netplay::PeerPlan accept_plan{host_machine.name, folder(host_machine), netplay::Role::accept,
                                  static_cast<int>(others.size()), {}};
    pid_t accept_pid = start(accept_plan, accepting);
    for (const auto& [machine, role] : others) {
        sim::UdpEndpoint socket;
        netplay::PeerPlan plan{machine.name, folder(machine), role, 0, accepting.address()};
        finish(start(plan, socket));
    }
    finish(accept_pid);
    std::error_code ec;
    for (const auto& f : folders) fs::remove_all(f, ec);
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> chosen(argv + 1, argv + argc);
    const std::vector<std::string> all = {"same", "letter", "plain", "spectator"};
    for (const auto& c : chosen)
        if (std::find(all.begin(), all.end(), c) == all.end()) {
            std::fputs(kUsage, stderr);
            return 2;
        }
    if (chosen.empty()) chosen = all;
    using netplay::Role;
    const Machine a{"A (1.2a, accepts)", "", true};
    for (const auto& c : chosen) {
        if (c == "same") play("both sides run vesk2 1.2a", a, {{{"B (1.2a, joins)", "", true}, Role::join}});
        if (c == "letter") play("the joining side runs 1.2b", a, {{{"B (1.2b, joins)", "1.2b", true}, Role::join}});
        if (c == "plain") play("the joining side has no vesk2", a, {{{"B (no vesk2, joins)", "", false}, Role::join}});
        if (c == "spectator")
            play("a spectator of 1.2b, then a player of 1.2a", a,
                 {{{"S (1.2b, watches)", "1.2b", true}, Role::watch}, {{"B (1.2a, joins)", "", true}, Role::join}});
    }
    return 0;
}
