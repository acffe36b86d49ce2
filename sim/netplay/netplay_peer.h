#pragma once
// One machine of the netplay demo, run in a process of its own: its game folder with its own
// mods, its own simulated host, and a UDP socket on the loopback interface. It loads its mods,
// plays its part of a session set-up through the host's own code, and reports what its host
// shows afterwards.
#include <netinet/in.h>

#include <cstdint>
#include <string>
#include <vector>

#include "sim/host/host_session.h"

namespace netplay {

inline constexpr int kGiveUpMs = 120000;

enum class Role {
    accept,  // answers requests: `answers` of them, from whoever sends them
    join,    // asks to play
    watch,   // asks to watch
};

// Where a machine should end, which its process checks against where it did end.
struct Expected {
    enum class Order { configured, vanilla, host, other };  // other: none of the three (a fault)
    enum class Answer { none, admitted, refused };
    int state = -1;                // vesk2's handshake state; -1: the machine runs no vesk2
    Order order = Order::configured;
    std::string box;               // the caption of the message box it shows; empty: none
    Answer answer = Answer::none;  // joining or watching side: what the accepting side answered
    // Joining or watching side expected to stay undecided (state 0): why no play record came back,
    // which its report gives beside its state when it got that answer and state (otherwise, or
    // when empty, it names what came instead).
    std::string why_undecided;
};
// "admitted, state 2, configured order, box [caption]": the words the report uses for an outcome.
std::string describe(const Expected& outcome);

struct PeerPlan {
    std::string name;       // how the report names this machine
    std::string game;       // its game folder
    Role role = Role::accept;
    int answers = 1;        // accepting side: how many requests it answers
    sockaddr_in peer{};     // joining or watching side: the accepting side's address
    Expected expected;      // at the end (the accepting side: after its last answer)
    int control_fd = -1;    // to the netplay process: "ready" once the mods are in, then each field that differs
};

// Each field in which `seen` differs from `expected`: "state: expected 2, was 0".
std::vector<std::string> differences(const Expected& expected, const Expected& seen);

// What vesk2 made of the game folder, its mods loaded in a process of their own.
struct Installation {
    // As vesk2 shows it ("1.02a"), from the folder's configuration; empty when no vesk2 loaded.
    std::string version;
    // vesk2 wrote its handshake hooks into the host: false when its start-up stopped before them.
    bool handshake_hooked = false;
    bool nextvesk_loaded = false;
    // A handshake site (an address of kHandshakeSites) that a mod listed after vesk2 changed again
    // while it started, and that mod's modstack.txt line (the last one that changed it).
    struct Overwrite {
        uint32_t site;
        std::string mod;
    };
    std::vector<Overwrite> overwritten;
};
// "Memvise.dll wrote over vesk2's handshake hook at 0x41DAF9 (where ...) ...": the line netplay
// gives before its scenarios.
std::string describe(const Installation::Overwrite& overwrite);
Installation installed(const std::string& game);

// Runs in the child process; the report goes to standard output. Every wait is for the other
// machine's datagram or box, bounded only to end a run that can never finish (kGiveUpMs). Answers the exit code: 0 when
// the machine ended as expected, 1 when it did not, 2 when it could not run.
int run_peer(const PeerPlan& plan, const sim::UdpEndpoint& socket);

}  // namespace netplay
