#pragma once
// One machine of the netplay demo, run in a process of its own: its game folder with its own
// mods, its own simulated host, and a UDP socket on the loopback interface. It loads its mods,
// plays its part of a session set-up through the host's own code, and reports what its host
// shows afterwards.
#include <netinet/in.h>

#include <string>
#include <vector>

#include "sim/host_session.h"

namespace netplay {

enum class Role {
    accept,  // answers requests: `answers` of them, from whoever sends them
    join,    // asks to play
    watch,   // asks to watch
};

struct PeerPlan {
    std::string name;       // how the report names this machine
    std::string game;       // its game folder
    Role role = Role::accept;
    int answers = 1;        // accepting side: how many requests it answers
    sockaddr_in peer{};     // joining or watching side: the accepting side's address
};

// Runs in the child process; the report goes to standard output. Answers the exit code.
int run_peer(const PeerPlan& plan, const sim::UdpEndpoint& socket);

}  // namespace netplay
