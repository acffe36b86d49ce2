// The netplay demo run as a process: machines in processes of their own set a session up over
// loopback UDP, and each one's report shows what it sent, what its host shows and its handshake
// state; each scenario's verdict says what every machine was expected to end with and whether it
// did, and the exit code is 0 only when every verdict held.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "../support/temp_folder.h"
#include "demo_run.h"

namespace {

// Every line of the run that the named machine reported, in order.
struct NetplayRun {
    int exit_code = -1;
    std::vector<std::string> lines;
    std::string output;
    std::vector<std::string> of(const std::string& machine) const {
        std::vector<std::string> out;
        std::string prefix = "  " + machine + ": ";
        for (const auto& l : lines)
            if (l.rfind(prefix, 0) == 0) out.push_back(l.substr(prefix.size()));
        return out;
    }
    std::vector<std::string> verdicts() const { return of("verdict"); }
};

NetplayRun run_netplay(const std::string& scenario) {
    demo_test::DemoRun run = demo_test::run_process(std::string(KR_NETPLAY_COMMAND) + " " + scenario);
    return {run.exit_code, run.lines, run.output};
}

const std::string kConfigured = "select screen order: 22 ids: 9 8 7 6 5 4 3 2 1 0 22 15 16 17 18 19 10 11 12 13 14 20";
const std::string kVanilla = "select screen order: 21 ids: 9 8 7 6 5 4 3 2 1 0 15 16 17 18 19 10 11 12 13 14 20";

TEST(Netplay, TheSameVersionOnBothSidesConfirmsWithThreeRecordsEachWay) {
    NetplayRun run = run_netplay("same");
    ASSERT_EQ(run.exit_code, 0);
    auto a = run.of("A (1.02a, accepts)");
    ASSERT_EQ(a.size(), 8u);
    EXPECT_EQ(a[1].rfind("answered a request from port ", 0), 0u) << a[1];
    EXPECT_TRUE(a[1].ends_with(": admitted (INIT_SUCCESS)")) << a[1];
    EXPECT_EQ(std::vector<std::string>(a.begin() + 2, a.end()),
              (std::vector<std::string>{"sent D3 01 02 61", "sent D3 01 02 61", "sent D3 01 02 61",
                                        "sent 06 00 00 00 01 02", kConfigured, "state 2"}));
    EXPECT_EQ(run.of("B (1.02a, joins)"),
              (std::vector<std::string>{"mods: NextVesk.dat vesk2.dll Memvise.dll", "admitted (INIT_SUCCESS)",
                                        "sent D3 01 02 61", "sent D3 01 02 61", "sent D3 01 02 61",
                                        "sent 05 00 00 00 00 00 00 00 ... (65 bytes)", kConfigured, "state 2"}));
    EXPECT_EQ(run.verdicts(), (std::vector<std::string>{
                                  "held: expected A state 2, configured order; B admitted, state 2, configured order"}));
}

TEST(Netplay, ALetterOnlyDifferenceLeavesBothOnTheVanillaOrderAndTheAcceptingSideShowsIt) {
    NetplayRun run = run_netplay("letter");
    ASSERT_EQ(run.exit_code, 0);
    auto a = run.of("A (1.02a, accepts)");
    auto b = run.of("B (1.02b, joins)");
    ASSERT_EQ(a.size(), 6u);
    EXPECT_EQ(a[2], "sent 06 00 00 00 01 02") << "no play record to another version";
    EXPECT_EQ(a[3], kVanilla);
    EXPECT_EQ(a[4], "state 1");
    EXPECT_EQ(a[5], "message box [Vesk2 version do not match]: Your version: 1.02a | Opponent version: 1.02b");
    ASSERT_EQ(b.size(), 8u);
    EXPECT_EQ(b[6], kVanilla) << "the joining side keeps the order its connect set, and shows no box";
    EXPECT_EQ(b[7], "state 0 (undecided: no play record (D3) came back: A saw another version in B's and sends none to it)");
    EXPECT_EQ(run.verdicts(), (std::vector<std::string>{"held: expected A state 1, vanilla order, box [Vesk2 version do "
                                                        "not match]; B admitted, state 0, vanilla order"}));
}

TEST(Netplay, AJoiningSideWithoutVesk2SendsOnlyItsRequest) {
    NetplayRun run = run_netplay("plain");
    ASSERT_EQ(run.exit_code, 0);
    auto a = run.of("A (1.02a, accepts)");
    ASSERT_EQ(a.size(), 5u);
    EXPECT_EQ(a[2], "sent 06 00 00 00 01 02");
    EXPECT_EQ(a[3], kVanilla);
    EXPECT_EQ(a[4], "state 1") << "answering without a play record decides: another version";
    auto b = run.of("B (no vesk2, joins)");
    EXPECT_EQ(b, (std::vector<std::string>{"mods: NextVesk.dat Memvise.dll", "admitted (INIT_SUCCESS)",
                                           "sent 05 00 00 00 00 00 00 00 ... (65 bytes)",
                                           "select screen order: the host's own 21 characters",
                                           "no handshake state (no vesk2)"}));
    EXPECT_EQ(run.verdicts(), (std::vector<std::string>{"held: expected A state 1, vanilla order; B admitted, no "
                                                        "vesk2, the host's own order"}));
}

TEST(Netplay, ASpectatorOfAnotherVersionIsRefusedAndTheNextPlayerIsAdmitted) {
    NetplayRun run = run_netplay("spectator");
    ASSERT_EQ(run.exit_code, 0);
    auto s = run.of("S (1.02b, watches)");
    ASSERT_EQ(s.size(), 7u);
    EXPECT_EQ(s[1], "refused (INIT_ERROR)");
    EXPECT_EQ(s[2], "sent D4 01 02 62");
    EXPECT_EQ(s[5], "state 0 (undecided: no play record (D3) came back: A refuses a spectator of another version with D5 "
                    "and INIT_ERROR)");
    EXPECT_EQ(s[6], "message box [Update vesk2 version for spectate the game]: Your version: 1.02b | Opponent version: 1.02a");
    auto a = run.of("A (1.02a, accepts)");
    std::vector<std::string> sent, states, answers;
    for (const auto& l : a) {
        if (l.rfind("sent ", 0) == 0) sent.push_back(l);
        if (l.rfind("state ", 0) == 0) states.push_back(l);
        if (l.rfind("answered a request from port ", 0) == 0) answers.push_back(l.substr(l.find(": ") + 2));
    }
    EXPECT_EQ(answers, (std::vector<std::string>{"refused (INIT_ERROR)", "admitted (INIT_SUCCESS)"}));
    EXPECT_EQ(sent, (std::vector<std::string>{"sent D5 01 02 61", "sent 07 00 00 00 00", "sent 06 00 00 00 01 02"}));
    // One state for the whole process: the refusal decided it, so the player's play records are
    // ignored and its answer carries none.
    EXPECT_EQ(states, (std::vector<std::string>{"state 1", "state 1"}));
    auto b = run.of("B (1.02a, joins)");
    ASSERT_EQ(b.size(), 8u);
    EXPECT_EQ(b[1], "admitted (INIT_SUCCESS)");
    EXPECT_EQ(b[7], "state 0 (undecided: no play record (D3) came back: A's state is one for the whole process and "
                    "answering the spectator set it (state 1), so A ignored B's play records and sent none)");
    EXPECT_EQ(run.verdicts(),
              (std::vector<std::string>{"held: expected A state 1, vanilla order; S refused, state 0, vanilla order, box "
                                        "[Update vesk2 version for spectate the game]; B admitted, state 0, vanilla order"}));
}

// The machines are named by the version the folder's own configuration sets, as vesk2 reads it,
// and the other-letter machine differs from it in the letter alone (here it adds one).
TEST(Netplay, TheMachinesRunTheVersionTheFoldersConfigurationSets) {
    kr_test::TempFolder dir;
    std::filesystem::copy(std::filesystem::path(KR_SOURCE_DIR) / "examples", dir.host("mods"),
                          std::filesystem::copy_options::recursive);
    const std::filesystem::path script = dir.host("mods") / "config/vesk2.lua";
    std::string text;
    std::getline(std::ifstream(script), text, '\0');
    const std::string example_version = "set_version(\"1.2a\")";
    ASSERT_NE(text.find(example_version), std::string::npos);
    std::ofstream(script) << text.replace(text.find(example_version), example_version.size(), "set_version(\"2.5\")");
    demo_test::DemoRun run = demo_test::run_process(std::string(KR_NETPLAY_COMMAND) + " " +
                                                    demo_test::quoted(dir.host("mods").string()) + " same letter");
    EXPECT_EQ(run.exit_code, 0) << run.output;
    EXPECT_TRUE(run.has("[netplay: both sides run vesk2 2.05]\n  A (2.05, accepts): ")) << run.output;
    EXPECT_TRUE(run.has("\n  B (2.05, joins): sent D3 02 05 00\n")) << run.output;
    EXPECT_TRUE(run.has("[netplay: the joining side runs 2.05a]\n")) << run.output;
    EXPECT_TRUE(run.has("  A (2.05, accepts): message box [Vesk2 version do not match]: Your version: 2.05 | Opponent "
                        "version: 2.05a\n"))
        << run.output;
}

// Processes that keep every core busy while they live: two more than there are cores (at most
// 16), each ending itself after four minutes should the test not end it first.
class BusyCpu {
public:
    BusyCpu() {
        unsigned cores = std::max(1u, std::thread::hardware_concurrency());
        for (unsigned i = 0; i < std::min(16u, cores + 2); ++i) {
            pid_t pid = ::fork();
            if (pid == 0) {
                ::alarm(240);
                for (;;) __asm__ volatile("");
            }
            if (pid > 0) workers_.push_back(pid);
        }
    }
    ~BusyCpu() {
        for (pid_t pid : workers_) ::kill(pid, SIGKILL);
        for (pid_t pid : workers_) ::waitpid(pid, nullptr, 0);
    }
    size_t count() const { return workers_.size(); }

private:
    std::vector<pid_t> workers_;
};

// Every machine waits for the other to be ready, however slowly a loaded machine gets there, so
// the scenarios hold with the CPU kept busy (all traffic stays on 127.0.0.1).
TEST(Netplay, EveryScenarioHoldsWithTheCpuKeptBusy) {
    NetplayRun run;
    {
        BusyCpu busy;
        ASSERT_GT(busy.count(), 0u);
        run = run_netplay("");
    }
    EXPECT_EQ(run.exit_code, 0);
    auto verdicts = run.verdicts();
    ASSERT_EQ(verdicts.size(), 4u);
    for (const auto& v : verdicts) EXPECT_EQ(v.rfind("held: ", 0), 0u) << v;
}

// The examples in `dir`'s "mods" folder, with a Memvise.ini that writes the host's own bytes back
// over vesk2's receive hook (Memvise starts after vesk2): no machine's vesk2 reads what arrives.
std::filesystem::path examples_whose_memvise_undoes_the_receive_hook(const kr_test::TempFolder& dir) {
    std::filesystem::copy(std::filesystem::path(KR_SOURCE_DIR) / "examples", dir.host("mods"),
                          std::filesystem::copy_options::recursive);
    // movzx ecx, byte [esp+0x70] at 0x41DAF9, as the host has it.
    std::ofstream(dir.host("mods") / "Memvise.ini", std::ios::app) << "\n[Receive]\nEnabled = 1\n41DAF9 = 0F B6 4C 24 70\n";
    return dir.host("mods");
}

// A mod folder of the author's own is played instead of examples/. Here no play record is read: a
// verdict that does not hold names each field that differed, machine by machine, and a machine
// left undecided says only what it saw.
TEST(Netplay, AnAuthorsFolderIsPlayedAndAFailingVerdictNamesTheFieldsThatDiffered) {
    kr_test::TempFolder dir;
    NetplayRun run = run_netplay(demo_test::quoted(examples_whose_memvise_undoes_the_receive_hook(dir).string()) + " same");
    EXPECT_EQ(run.exit_code, 1);
    auto b = run.of("B (1.02a, joins)");
    EXPECT_NE(std::find(b.begin(), b.end(), "state 0 (undecided: no play record (D3) came back, only INIT_SUCCESS)"),
              b.end());
    EXPECT_EQ(run.verdicts(),
              (std::vector<std::string>{"DID NOT HOLD: A state: expected 2, was 1; A order: expected configured order, "
                                        "was vanilla order; B state: expected 2, was 0; B order: expected "
                                        "configured order, was vanilla order (expected A state 2, configured "
                                        "order; B admitted, state 2, configured order)"}));
}

// The mod that wrote over a handshake hook is named with the site before the scenarios, and only
// that site is named. With the receive hook gone, A never sees the spectator's other version and
// admits it: the spectator's undecided state is explained by what came, not by the refusal the
// scenario expected, and it does not wait for the refusal's box, which nothing that came can
// bring, so the player after it still finds A waiting for its request. The player got the answer
// and state expected, but not for the scenario's reason (A read none of its play records): with a
// hook gone, it too says only what came.
TEST(Netplay, AModThatWroteOverAHandshakeHookIsNamedAndAnUnexpectedAnswerIsExplainedByWhatCame) {
    kr_test::TempFolder dir;
    const std::filesystem::path mods = examples_whose_memvise_undoes_the_receive_hook(dir);
    NetplayRun run = run_netplay(demo_test::quoted(mods.string()) + " spectator");
    EXPECT_EQ(run.exit_code, 1);
    std::vector<std::string> before_scenarios;
    for (const auto& l : run.lines) {
        if (l.rfind("[netplay: ", 0) == 0) break;
        before_scenarios.push_back(l);
    }
    EXPECT_EQ(before_scenarios,
              (std::vector<std::string>{"mod folder: " + mods.string(),
                                        "Memvise.dll wrote over vesk2's handshake hook at 0x41DAF9 (where the host reads "
                                        "a received datagram's type) while it started, after vesk2 had written it: the "
                                        "scenarios run without that hook"}));
    auto s = run.of("S (1.02b, watches)");
    ASSERT_GE(s.size(), 2u);
    EXPECT_EQ(s[1], "admitted (INIT_SUCCESS)");
    EXPECT_NE(std::find(s.begin(), s.end(), "state 0 (undecided: no play record (D3) came back, only INIT_SUCCESS)"),
              s.end())
        << run.output;
    auto b = run.of("B (1.02a, joins)");
    ASSERT_GE(b.size(), 2u);
    EXPECT_EQ(b[1], "admitted (INIT_SUCCESS)") << run.output;
    EXPECT_NE(std::find(b.begin(), b.end(), "state 0 (undecided: no play record (D3) came back, only INIT_SUCCESS)"),
              b.end())
        << run.output;
}

// A folder without vesk2, or whose vesk2 stopped its start-up for want of NextVesk before it wrote
// its handshake hooks, gives netplay nothing to try: it says so, as a usage error, and plays no
// scenario.
TEST(Netplay, AFolderWithoutVesk2OrItsHandshakeIsRefusedAsAUsageError) {
    struct Case {
        const char* mod_stack;
        const char* why;
    };
    const Case cases[] = {
        {"NextVesk.dat\nMemvise.dll\n", " has no vesk2 for netplay to try (its modstack.txt does not list vesk2.dll)"},
        {"vesk2.dll\nMemvise.dll\n",
         " has no vesk2 handshake for netplay to try (vesk2 found no NextVesk, so it stopped its start-up before it "
         "wrote its handshake hooks: list NextVesk.dat in modstack.txt)"},
    };
    for (const auto& c : cases) {
        kr_test::TempFolder dir;
        std::filesystem::copy(std::filesystem::path(KR_SOURCE_DIR) / "examples", dir.host("mods"),
                              std::filesystem::copy_options::recursive);
        std::ofstream(dir.host("mods") / "modstack.txt") << c.mod_stack;
        demo_test::DemoRun run = demo_test::run_process(std::string(KR_NETPLAY_COMMAND) + " " +
                                                        demo_test::quoted(dir.host("mods").string()) + " same");
        EXPECT_EQ(run.exit_code, 2) << run.output;
        EXPECT_TRUE(run.has("netplay: the mod folder " + dir.host("mods").string() + c.why + "\nusage: netplay "))
            << run.output;
        EXPECT_FALSE(run.has("[netplay: ")) << run.output;
    }
}

}  // namespace
