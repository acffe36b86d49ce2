// The netplay demo: machines in processes of their own (each its own game folder, mods and
// simulated host) set a session up with each other over UDP on 127.0.0.1, and each reports what
// it sent and what its host shows. Scenarios: the same version on both sides, a version that
// differs in its letter only, a peer without vesk2, and a spectator of another version followed
// by a player of the same version. Each scenario ends with a verdict: what every machine was
// expected to end with, and whether it did; the exit code is 1 when any verdict failed.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "sim/game_folder.h"
#include "sim/netplay/netplay_peer.h"

namespace fs = std::filesystem;

namespace {

const char* kUsage = "usage: netplay [same|letter|plain|spectator]... (all four when none is named)\n";

using Order = netplay::Expected::Order;
using Answer = netplay::Expected::Answer;
using netplay::Expected;

struct Machine {
    std::string name;
    std::string version;   // set by the configuration script after its own lines; empty: as it stands
    bool with_vesk2 = true;
    Expected expected;
};

// The example mod folder and the built libraries in a scratch folder, with the machine's version;
// empty when it cannot be made.
fs::path machine_folder(const Machine& m) {
    std::string error;
    fs::path game = sim::make_game_folder(KR_EXAMPLES_DIR, KR_MODS_DIR, "kr417-netplay", error);
    if (game.empty()) {
        std::fprintf(stderr, "netplay: %s\n", error.c_str());
        return game;
    }
    if (!m.version.empty()) std::ofstream(game / "config" / "vesk2.lua", std::ios::app) << "\nset_version(\"" << m.version << "\")\n";
    if (!m.with_vesk2) std::ofstream(game / "modstack.txt") << "NextVesk.dat\nMemvise.dll\n";
    return game;
}

pid_t start(const netplay::PeerPlan& plan, const sim::UdpEndpoint& socket) {
    std::fflush(stdout);
    pid_t pid = ::fork();
    if (pid == 0) ::_exit(netplay::run_peer(plan, socket));
    return pid;
}

// True when the machine ended as it was expected to.
bool finish(pid_t pid) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    bool held = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (!held && !(WIFEXITED(status) && WEXITSTATUS(status) == 1))
        std::printf("  (a machine's process ended abnormally: %d)\n", status);
    return held;
}

// The accepting machine answers each of the others in turn; each joins or watches only after the
// one before it has its answer, so every request meets the handshake state the last one left.
// Answers whether every machine ended as expected.
bool play(const std::string& title, const Machine& host_machine, const std::vector<std::pair<Machine, netplay::Role>>& others) {
    std::printf("[netplay: %s]\n", title.c_str());
    std::vector<fs::path> folders;
    auto folder = [&](const Machine& m) -> std::string {
        fs::path game = machine_folder(m);
        if (!game.empty()) folders.push_back(game);
        return game.string();
    };
    sim::UdpEndpoint accepting;
    netplay::PeerPlan accept_plan{host_machine.name, folder(host_machine), netplay::Role::accept,
                                  static_cast<int>(others.size()), {}, host_machine.expected};
    pid_t accept_pid = start(accept_plan, accepting);
    // Each machine by the letter that starts its name.
    auto expected_of = [](const Machine& m) { return m.name.substr(0, m.name.find(' ')) + " " + netplay::describe(m.expected); };
    bool held = true;
    std::string expected = expected_of(host_machine);
    for (const auto& [machine, role] : others) {
        sim::UdpEndpoint socket;
        netplay::PeerPlan plan{machine.name, folder(machine), role, 0, accepting.address(), machine.expected};
        held = finish(start(plan, socket)) && held;
        expected += "; " + expected_of(machine);
    }
    held = finish(accept_pid) && held;
    std::printf("  verdict: %s: expected %s\n", held ? "held" : "DID NOT HOLD", expected.c_str());
    std::error_code ec;
    for (const auto& f : folders) fs::remove_all(f, ec);
    return held;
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
    const std::string a = "A (1.2a, accepts)";
    const std::string mismatch = "Vesk2 version do not match", spectate = "Update vesk2 version for spectate the game";
    bool held = true;
    for (const auto& c : chosen) {
        if (c == "same")
            held = play("both sides run vesk2 1.2a", {a, "", true, {2, Order::configured, ""}},
                        {{{"B (1.2a, joins)", "", true, {2, Order::configured, "", Answer::admitted}}, Role::join}}) && held;
        // The accepting side alone sees the other version; the joining side gets no play record
        // and stays undecided on the order its connect set.
        if (c == "letter")
            held = play("the joining side runs 1.2b", {a, "", true, {1, Order::vanilla, mismatch}},
                        {{{"B (1.2b, joins)", "1.2b", true, {0, Order::vanilla, "", Answer::admitted}}, Role::join}}) && held;
        if (c == "plain")
            held = play("the joining side has no vesk2", {a, "", true, {1, Order::vanilla, ""}},
                        {{{"B (no vesk2, joins)", "", false, {-1, Order::host, "", Answer::admitted}}, Role::join}}) && held;
        // The handshake state is one for the whole process: answering the spectator decided it,
        // so the player's play records that follow are ignored and no order changes.
        if (c == "spectator")
            held = play("a spectator of 1.2b, then a player of 1.2a", {a, "", true, {1, Order::vanilla, ""}},
                        {{{"S (1.2b, watches)", "1.2b", true, {0, Order::vanilla, spectate, Answer::refused}}, Role::watch},
                         {{"B (1.2a, joins)", "", true, {0, Order::vanilla, "", Answer::admitted}}, Role::join}}) && held;
    }
    return held ? 0 : 1;
}
