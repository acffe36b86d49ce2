// The netplay demo: machines in processes of their own (each its own game folder, mods and
// simulated host) set a session up with each other over UDP on 127.0.0.1, and each reports what
// it sent and what its host shows. Scenarios: the same version on both sides, a version that
// differs in its letter only, a peer without vesk2, and a spectator of another version followed
// by a player of the same version. Each scenario ends with a verdict: what every machine was
// expected to end with, and whether it did; the exit code is 1 when any verdict failed.
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "sim/steps/game_folder.h"
#include "sim/programs/mod_stack_file.h"
#include "sim/programs/windows_case.h"
#include "sim/netplay/netplay_peer.h"

namespace fs = std::filesystem;

namespace {

const char* kUsage =
    "usage: netplay [mod folder] [same|letter|plain|spectator]...\n"
    "  plays every named scenario (all four when none is named) with the mod folder (examples/ when none is named)\n";

using Order = netplay::Expected::Order;
using Answer = netplay::Expected::Answer;
using netplay::Expected;

struct Machine {
    std::string name;
    std::string version;   // set by the configuration script after its own lines; empty: as it stands
    bool with_vesk2 = true;
    Expected expected;
};

// The mod folder every machine plays (examples/ unless one is named).
fs::path mod_folder = KR_EXAMPLES_DIR;
// No mod of the folder wrote over one of vesk2's handshake hooks. A scenario's reason why a side
// stays undecided tells what vesk2's handshake did on the accepting side, which the side cannot
// see; with one of its hooks gone that is not what happened, and a side says only what came.
bool handshake_whole = true;

bool names_vesk2(const std::string& mod_stack_line) { return sim::built_library_for(mod_stack_line) == "vesk2.dll"; }

// The mod folder and the built libraries its modstack.txt lists in a scratch folder, with the
// machine's version; a machine without vesk2 gets the list without it. Empty when it cannot be made.
fs::path machine_folder(const Machine& m) {
    std::string error;
    std::vector<std::string> mods = sim::read_mod_stack(mod_folder).value_or(std::vector<std::string>{});
    if (!m.with_vesk2)
        mods.erase(std::remove_if(mods.begin(), mods.end(), names_vesk2), mods.end());
    fs::path game = sim::make_game_folder(mod_folder, KR_MODS_DIR, mods, "kr417-netplay", error);
    if (game.empty()) {
        std::fprintf(stderr, "netplay: %s\n", error.c_str());
        return game;
    }
    if (!m.version.empty()) std::ofstream(sim::windows_case(game / "config" / "vesk2.lua"), std::ios::app) << "\nset_version(\"" << m.version << "\")\n";
    if (!m.with_vesk2) {
        std::ofstream list(sim::windows_case(game / "modstack.txt"));
        for (const auto& mod : mods) list << mod << "\n";
    }
    return game;
}

// What the mod folder's vesk2 makes of it: the version its configuration sets, as vesk2 shows it
// ("1.02a"; empty when the folder runs no vesk2), and whether its handshake hooks went in.
netplay::Installation folder_installation() {
    fs::path game = machine_folder({"", "", true, {}});
    if (game.empty()) return {};
    netplay::Installation installation = netplay::installed(game.string());
    std::error_code ec;
    fs::remove_all(game, ec);
    return installation;
}

// The same version with another letter ("1.02a" -> "1.02b", "1.02" -> "1.02a"), as peers that
// differ in the letter only; vesk2 writes a letter only in lower case.
std::string letter_changed(std::string version) {
    if (version.empty()) return version;
    const char last = version.back();
    if (last >= 'a' && last <= 'z') version.back() = last == 'a' ? 'b' : 'a';
    else version += 'a';
    return version;
}

bool lists_vesk2() {
    auto mods = sim::read_mod_stack(mod_folder).value_or(std::vector<std::string>{});
    return std::any_of(mods.begin(), mods.end(), names_vesk2);
}

// A machine's process, with the pipe on which it says "ready" and, at its end, what differed.
struct Running {
    pid_t pid = -1;
    int control = -1;
    std::string told;  // everything it said on the pipe
};

Running start(netplay::PeerPlan plan, const sim::UdpEndpoint& socket) {
    Running r;
    int control[2];
    if (::pipe(control) != 0) return r;
    std::fflush(stdout);
    plan.control_fd = control[1];
    r.pid = ::fork();
    if (r.pid == 0) {
        ::close(control[0]);
        ::_exit(netplay::run_peer(plan, socket));
    }
    ::close(control[1]);
    r.control = control[0];
    return r;
}

// Reads what the machine says until `line` came or its pipe closed (it ended); answers whether it came.
bool wait_for(Running& r, const std::string& line, int timeout_ms) {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    while (r.told.find(line + "\n") == std::string::npos) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(give_up - std::chrono::steady_clock::now()).count();
        if (left <= 0 || r.control < 0) return false;
        pollfd p{r.control, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(left)) <= 0) continue;
        char buf[512];
        ssize_t n = ::read(r.control, buf, sizeof buf);
        if (n <= 0) {
            ::close(r.control);
            r.control = -1;
            return r.told.find(line + "\n") != std::string::npos;
        }
        r.told.append(buf, static_cast<size_t>(n));
    }
    return true;
}

// Waits for the machine's end; answers the fields that differed from what it was expected to
// end with ("B state: expected 2, was 0"), empty when it ended as expected.
std::vector<std::string> finish(Running& r, const std::string& who) {
    if (r.pid < 0) return {who + " could not be started"};
    wait_for(r, "\x01", netplay::kGiveUpMs * 3);  // no such line: reads until the machine closes its pipe
    int status = 0;
    ::waitpid(r.pid, &status, 0);
    std::vector<std::string> differ;
    std::istringstream told(r.told);
    for (std::string line; std::getline(told, line);)
        if (line != "ready") differ.push_back(who + " " + line);
    bool ended_normally = WIFEXITED(status) && (WEXITSTATUS(status) == 0 || WEXITSTATUS(status) == 1);
    if (!ended_normally) differ.push_back(who + "'s process ended abnormally (status " + std::to_string(status) + ")");
    else if (WEXITSTATUS(status) == 1 && differ.empty()) differ.push_back(who + " did not end as expected");
    return differ;
}

// Each machine by the letter that starts its name.
std::string letter(const Machine& m) { return m.name.substr(0, m.name.find(' ')); }

// The accepting machine starts first; each other machine starts only once the accepting one is
// ready (its mods loaded, its host listening), and the next only after the one before has its
// answer, so every request meets the handshake state the last one left. No wait is a fixed
// time: a loaded machine is slow, not wrong. Answers whether every machine ended as expected.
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
    Running accept = start(accept_plan, accepting);
    auto expected_of = [](const Machine& m) { return letter(m) + " " + netplay::describe(m.expected); };
    std::vector<std::string> differ;
    std::string expected = expected_of(host_machine);
    if (accept.pid < 0 || !wait_for(accept, "ready", netplay::kGiveUpMs)) {
        differ.push_back(letter(host_machine) + " was never ready to accept");
    } else {
        for (const auto& [machine, role] : others) {
            sim::UdpEndpoint socket;
            netplay::PeerPlan plan{machine.name, folder(machine), role, 0, accepting.address(), machine.expected};
            if (!handshake_whole) plan.expected.why_undecided.clear();
            Running other = start(plan, socket);
            for (auto& d : finish(other, letter(machine))) differ.push_back(d);
            expected += "; " + expected_of(machine);
        }
    }
    std::vector<std::string> accepting_side = finish(accept, letter(host_machine));
    differ.insert(differ.begin(), accepting_side.begin(), accepting_side.end());
    std::string why;
    for (const auto& d : differ) why += (why.empty() ? "" : "; ") + d;
    if (differ.empty()) std::printf("  verdict: held: expected %s\n", expected.c_str());
    else std::printf("  verdict: DID NOT HOLD: %s (expected %s)\n", why.c_str(), expected.c_str());
    std::error_code ec;
    for (const auto& f : folders) fs::remove_all(f, ec);
    return differ.empty();
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> all = {"same", "letter", "plain", "spectator"};
    std::vector<std::string> chosen;
    bool folder_named = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        std::error_code ec;
        if (std::find(all.begin(), all.end(), arg) != all.end()) {
            chosen.push_back(arg);
        } else if (!folder_named && fs::is_directory(arg, ec)) {
            mod_folder = fs::absolute(arg);
            folder_named = true;
        } else {
            std::fprintf(stderr, "netplay: '%s' is neither a scenario nor a folder\n%s", arg.c_str(), kUsage);
            return 2;
        }
    }
    if (folder_named) std::printf("mod folder: %s\n", mod_folder.c_str());
    if (chosen.empty()) chosen = all;
    using netplay::Role;
    const netplay::Installation installation = folder_installation();
    const std::string own = installation.version, other = letter_changed(own);
    // Every scenario is about what vesk2's handshake does: without it there is nothing to try,
    // which is the folder's choice, not a verdict that failed.
    if (own.empty()) {
        std::fprintf(stderr, "netplay: the mod folder %s has no vesk2 for netplay to try (%s)\n%s", mod_folder.c_str(),
                     lists_vesk2() ? "vesk2 did not load there: the demo on the folder says why"
                                   : "its modstack.txt does not list vesk2.dll",
                     kUsage);
        return 2;
    }
    if (!installation.handshake_hooked) {
        std::fprintf(stderr, "netplay: the mod folder %s has no vesk2 handshake for netplay to try (%s)\n%s",
                     mod_folder.c_str(),
                     installation.nextvesk_loaded
                         ? "vesk2 stopped its start-up before it wrote its handshake hooks: the demo on the folder says why"
                         : "vesk2 found no NextVesk, so it stopped its start-up before it wrote its handshake hooks: "
                           "list NextVesk.dat in modstack.txt",
                     kUsage);
        return 2;
    }
    // The scenarios still run: what they show then is the handshake without that hook.
    for (const auto& overwrite : installation.overwritten) std::printf("%s\n", netplay::describe(overwrite).c_str());
    handshake_whole = installation.overwritten.empty();
    const std::string a = "A (" + own + ", accepts)";
    const std::string mismatch = "Vesk2 version do not match", spectate = "Update vesk2 version for spectate the game";
    bool held = true;
    for (const auto& c : chosen) {
        if (c == "same")
            held = play("both sides run vesk2 " + own, {a, "", true, {2, Order::configured, "", Answer::none, ""}},
                        {{{"B (" + own + ", joins)", "", true, {2, Order::configured, "", Answer::admitted, ""}}, Role::join}}) && held;
        // The accepting side alone sees the other version; the joining side gets no play record
        // and stays undecided on the order its connect set.
        if (c == "letter")
            held = play("the joining side runs " + other, {a, "", true, {1, Order::vanilla, mismatch, Answer::none, ""}},
                        {{{"B (" + other + ", joins)", other, true,
                           {0, Order::vanilla, "", Answer::admitted, "A saw another version in B's and sends none to it"}},
                          Role::join}}) && held;
        if (c == "plain")
            held = play("the joining side has no vesk2", {a, "", true, {1, Order::vanilla, "", Answer::none, ""}},
                        {{{"B (no vesk2, joins)", "", false, {-1, Order::host, "", Answer::admitted, ""}}, Role::join}}) && held;
        // The handshake state is one for the whole process: answering the spectator decided it,
        // so the player's play records that follow are ignored and no order changes.
        if (c == "spectator")
            held = play("a spectator of " + other + ", then a player of " + own, {a, "", true, {1, Order::vanilla, "", Answer::none, ""}},
                        {{{"S (" + other + ", watches)", other, true,
                           {0, Order::vanilla, spectate, Answer::refused, "A refuses a spectator of another version with D5 and INIT_ERROR"}},
                          Role::watch},
                         {{"B (" + own + ", joins)", "", true,
                           {0, Order::vanilla, "", Answer::admitted,
                            "A's state is one for the whole process and answering the spectator set it (state 1), so A "
                            "ignored B's play records and sent none"}},
                          Role::join}}) && held;
    }
    return held ? 0 : 1;
}
