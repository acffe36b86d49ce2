#include "sim/netplay/netplay_peer.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>

#include "host/image.h"
#include "host/select_screen_sites.h"
#include "host/session_sites.h"
#include "host/vesk2_sites.h"
#include "platform/file_access.h"
#include "platform/linux/test_control.h"
#include "sim/host/fake_host.h"
#include "sim/host/host_image.h"
#include "sim/netplay/handshake_sites.h"
#include "sim/programs/mod_loader.h"
#include "sim/programs/mod_stack_file.h"
#include "sim/steps/game_folder.h"

namespace netplay {

namespace {

// A box that no one expects is looked for this long after the last datagram; an expected one is
// waited for until it comes, when what came can still bring it.
constexpr int kUnexpectedBoxMs = 300;
constexpr uint32_t kInitRequest = 0x05, kInitSuccess = 0x06, kInitError = 0x07, kPlayRecord = 0xD3,
                   kRefusal = 0xD5;

// The report's own output; standard output itself (the mods' console) is not shown.
int report_fd = STDOUT_FILENO;

// vesk2's handshake state, through the export only its simulator build has; null without vesk2.
using StateProbe = uint32_t (*)();
StateProbe state_probe = nullptr;

// What the select screen showed with the configured order (after loading) and with the vanilla
// one (after the connect code), so that the order at the end can be named.
std::string configured_order, vanilla_order;
Expected::Answer answer = Expected::Answer::none;
bool play_record_came = false;
// Requesting side: the type of every datagram that came, in order.
std::vector<uint32_t> came;

void say(const PeerPlan& plan, const std::string& line) {
    std::string text = "  " + plan.name + ": " + line + "\n";
    ssize_t ignored = ::write(report_fd, text.data(), text.size());
    (void)ignored;
}

// A datagram as hex; a long one by its first bytes and its length.
std::string hex(const std::string& bytes) {
    constexpr size_t kShown = 8;
    std::string out;
    char b[4];
    for (size_t i = 0; i < bytes.size() && i < kShown; ++i) {
        std::snprintf(b, sizeof b, "%02X ", static_cast<unsigned char>(bytes[i]));
        out += b;
    }
    if (!out.empty()) out.pop_back();
    if (bytes.size() > kShown) out += " ... (" + std::to_string(bytes.size()) + " bytes)";
    return out;
}

bool run_site(uint32_t entry, uint32_t resume, size_t stack_bytes, sim::SiteResult* result = nullptr) {
    sim::SiteRun run;
    run.entry = entry;
    run.resume = resume;
    run.stack.assign(stack_bytes / 4, 0);
    sim::SiteResult r = sim::run_site(run);
    if (result) *result = r;
    return r.reached;
}

// The order the host's select screen reads: its length from the order-length code, its ids
// through the operand that points at them.
std::string select_order_text() {
    namespace s = host::select_screen_sites;
    sim::SiteResult r;
    if (!run_site(s::order_length.site, s::order_length.resume, 0x40, &r)) return "(the select screen's code stopped)";
    uint32_t address = *host::at<uint32_t>(host::vesk2_sites::select_order_operand);
    if (address == host::vesk2_sites::host_select_order) return "the host's own 21 characters";
    const int32_t* ids = host::at<const int32_t>(address);
    std::string text = std::to_string(r.regs.eax) + " ids:";
    for (uint32_t i = 0; i < r.regs.eax; ++i) text += " " + std::to_string(ids[i]);
    return text;
}

bool host_order_in_force() {
    return *host::at<uint32_t>(host::vesk2_sites::select_order_operand) == host::vesk2_sites::host_select_order;
}

Expected outcome() {
    Expected seen;
    seen.state = state_probe ? static_cast<int>(state_probe()) : -1;
    std::string order = select_order_text();
    seen.order = host_order_in_force()      ? Expected::Order::host
                 : order == configured_order ? Expected::Order::configured
                 : order == vanilla_order    ? Expected::Order::vanilla
                                             : Expected::Order::other;
    for (const auto& box : kr::winsim::message_boxes()) seen.box += (seen.box.empty() ? "" : "] [") + box.caption;
    seen.answer = answer;
    return seen;
}

// "INIT_SUCCESS", "D5 and INIT_ERROR": the datagrams that came, by the names the report uses.
std::string came_words() {
    std::string words;
    for (size_t i = 0; i < came.size(); ++i) {
        std::string name;
        if (came[i] == kInitSuccess) name = "INIT_SUCCESS";
        else if (came[i] == kInitError) name = "INIT_ERROR";
        else {
            char hex_type[8];
            std::snprintf(hex_type, sizeof hex_type, "%02X", came[i] & 0xFF);
            name = hex_type;
        }
        words += (i == 0 ? "" : i + 1 == came.size() ? " and " : ", ") + name;
    }
    return words;
}

// "state 2"; a requesting side left undecided says why: no play record came back. The scenario's
// reason explains the answer and state it expects; a side that got another answer or ended in
// another state says what came instead, since the reason is not what happened, and so does one
// given no reason.
std::string state_line(const PeerPlan& plan) {
    if (!state_probe) return "no handshake state (no vesk2)";
    const uint32_t state = state_probe();
    std::string line = "state " + std::to_string(state);
    if (state != 0 || plan.role == Role::accept || play_record_came) return line;
    line += " (undecided: no play record (D3) came back";
    const bool as_expected = answer == plan.expected.answer && plan.expected.state == 0;
    if (as_expected && !plan.expected.why_undecided.empty()) line += ": " + plan.expected.why_undecided;
    else line += came.empty() ? ", nor anything else" : ", only " + came_words();
    return line + ")";
}

// "admitted (INIT_SUCCESS)" or "refused (INIT_ERROR)": the answer the accepting side's host sent
// last, as the other side names what it got.
std::string answer_sent(size_t sends_before) {
    const auto& calls = sim::fake_host().calls;
    for (size_t i = calls.size(); i-- > sends_before;) {
        if (calls[i].routine != "game_sendto" || calls[i].text.empty()) continue;
        const auto type = static_cast<unsigned char>(calls[i].text[0]);
        if (type == kInitSuccess) return "admitted (INIT_SUCCESS)";
        if (type == kInitError) return "refused (INIT_ERROR)";
    }
    return "sent no answer";
}

void report(const PeerPlan& plan, size_t sends_before) {
    const auto& calls = sim::fake_host().calls;
    for (size_t i = sends_before; i < calls.size(); ++i)
        if (calls[i].routine == "game_sendto") say(plan, "sent " + hex(calls[i].text));
    say(plan, "select screen order: " + select_order_text());
    say(plan, state_line(plan));
    // The boxes come from a thread of vesk2's own, however late a loaded machine runs it. vesk2
    // starts one only on reading a play record or a refusal: a requesting side that got neither
    // will show none, however long it waited, and its report ends at once (the accepting side,
    // which waits for the next request meanwhile, would otherwise give up on it).
    const bool box_can_come = plan.role == Role::accept || std::any_of(came.begin(), came.end(), [](uint32_t type) {
                                  return type == kPlayRecord || type == kRefusal;
                              });
    const bool box_expected = !plan.expected.box.empty() && box_can_come;
    kr::winsim::wait_for_message_boxes(1, std::chrono::milliseconds(box_expected ? kGiveUpMs : kUnexpectedBoxMs));
    for (const auto& box : kr::winsim::message_boxes()) {
        std::string text;  // on one line: its line breaks as " | ", its tabs as blanks
        for (char c : box.text) text += c == '\n' ? std::string(" | ") : std::string(1, c == '\t' ? ' ' : c);
        say(plan, "message box [" + box.caption + "]: " + text);
    }
}

// The accepting side: every datagram goes through the host's receive code; each INIT_REQUEST is
// answered with INIT_SUCCESS through the host's send code.
void accept(const PeerPlan& plan, const sim::UdpEndpoint& socket) {
    int answered = 0;
    while (answered < plan.answers) {
        sockaddr_in from{};
        auto type = sim::run_receive(socket, kGiveUpMs, &from);
        if (!type) {
            say(plan, "no request came");
            return;
        }
        if (*type != kInitRequest) continue;
        size_t before = sim::fake_host().calls.size();
        sim::run_accept_send(socket, from, sim::init_success());
        ++answered;
        say(plan, "answered a request from port " + std::to_string(ntohs(from.sin_port)) + ": " + answer_sent(before));
        report(plan, before);
    }
}

void request(const PeerPlan& plan, const sim::UdpEndpoint& socket, bool spectator) {
    size_t before = sim::fake_host().calls.size();
    sim::run_request_send(socket, plan.peer, sim::init_request(spectator));
    for (;;) {
        auto type = sim::run_receive(socket, kGiveUpMs);
        if (!type) {
            say(plan, "no answer came");
            break;
        }
        came.push_back(*type);
        if (*type == kPlayRecord) play_record_came = true;
        if (*type == kInitSuccess) {
            say(plan, "admitted (INIT_SUCCESS)");
            answer = Expected::Answer::admitted;
            break;
        }
        if (*type == kInitError) {
            say(plan, "refused (INIT_ERROR)");
            answer = Expected::Answer::refused;
            break;
        }
    }
    report(plan, before);
}

// The mods of the game folder's modstack.txt, loaded in order, `after_each` called with each line
// once its load step is over; answers the names that loaded, each after a blank.
std::string load_listed_mods(sim::ModLoader& loader, const std::function<void(const std::string&)>& after_each = {}) {
    std::string loaded;
    for (const auto& mod : sim::read_mod_stack(".").value_or(std::vector<std::string>{})) {
        if (loader.load(kr::platform::utf8_to_wide(".\\" + mod))) loaded += " " + mod;
        if (after_each) after_each(mod);
    }
    return loaded;
}

// Whose start-up wrote each handshake site (in the order of kHandshakeSites): vesk2's, and then
// perhaps one listed after it that wrote over vesk2's hook there. The loader stand-in loads in the
// list's order and a start-up is over before the next begins, so the bytes after each load step
// tell whose step changed them; a library that a mod loads itself counts as that mod's.
class SiteWrites {
public:
    void step_over(const std::string& mod) {
        const std::vector<std::string> now = bytes();
        const bool vesk2 = sim::built_library_for(mod) == "vesk2.dll";
        for (size_t i = 0; i < now.size(); ++i) {
            if (now[i] == before_[i]) continue;
            if (vesk2) {
                by_vesk2_[i] = true;  // also when it is started again: its own hook once more
                over_vesk2_[i].clear();
            } else if (by_vesk2_[i]) {
                over_vesk2_[i] = mod;
            }
        }
        before_ = now;
    }
    bool by_vesk2(size_t site) const { return by_vesk2_[site]; }
    // The last mod that wrote over vesk2's hook at the site; empty when none did.
    const std::string& over_vesk2(size_t site) const { return over_vesk2_[site]; }

private:
    static std::vector<std::string> bytes() {
        std::vector<std::string> out;
        for (const auto& site : kHandshakeSites) out.emplace_back(host::at<const char>(site.address), site.length);
        return out;
    }
    std::vector<std::string> before_ = bytes();
    std::vector<bool> by_vesk2_ = std::vector<bool>(std::size(kHandshakeSites));
    std::vector<std::string> over_vesk2_ = std::vector<std::string>(std::size(kHandshakeSites));
};

void tell(const PeerPlan& plan, const std::string& line) {
    std::string text = line + "\n";
    if (plan.control_fd >= 0) {
        ssize_t ignored = ::write(plan.control_fd, text.data(), text.size());
        (void)ignored;
    }
}

std::string order_words(Expected::Order order) {
    switch (order) {
    case Expected::Order::configured: return "configured order";
    case Expected::Order::vanilla: return "vanilla order";
    case Expected::Order::host: return "the host's own order";
    case Expected::Order::other: return "an unexpected order";
    }
    return "";
}
std::string answer_words(Expected::Answer answer) {
    switch (answer) {
    case Expected::Answer::none: return "none";
    case Expected::Answer::admitted: return "admitted";
    case Expected::Answer::refused: return "refused";
    }
    return "";
}
std::string state_words(int state) { return state < 0 ? "no vesk2" : std::to_string(state); }
}  // namespace

std::vector<std::string> differences(const Expected& expected, const Expected& seen) {
    std::vector<std::string> out;
    if (expected.answer != seen.answer)
        out.push_back("answer: expected " + answer_words(expected.answer) + ", was " + answer_words(seen.answer));
    if (expected.state != seen.state)
        out.push_back("state: expected " + state_words(expected.state) + ", was " + state_words(seen.state));
    if (expected.order != seen.order)
        out.push_back("order: expected " + order_words(expected.order) + ", was " + order_words(seen.order));
    if (expected.box != seen.box)
        out.push_back("box: expected " + (expected.box.empty() ? std::string("none") : "[" + expected.box + "]") + ", was " +
                      (seen.box.empty() ? std::string("none") : "[" + seen.box + "]"));
    return out;
}

std::string describe(const Expected& outcome) {
    std::string text;
    if (outcome.answer == Expected::Answer::admitted) text += "admitted, ";
    if (outcome.answer == Expected::Answer::refused) text += "refused, ";
    text += outcome.state < 0 ? "no vesk2" : "state " + std::to_string(outcome.state);
    text += ", " + order_words(outcome.order);
    if (!outcome.box.empty()) text += ", box [" + outcome.box + "]";
    return text;
}

Installation installed(const std::string& game) {
    int out[2];
    if (::pipe(out) != 0) return {};
    std::fflush(stdout);
    pid_t pid = ::fork();
    if (pid == 0) {
        ::close(out[0]);
        // The two flags on a line, the version on the next, then one line per overwritten site:
        // its address in hex, a blank and the mod.
        std::string said;
        int null_out = ::open("/dev/null", O_WRONLY);
        if (null_out >= 0 && ::chdir(game.c_str()) == 0) {
            ::dup2(null_out, STDOUT_FILENO);  // the mods' own console
            sim::host();
            sim::ModLoader loader;
            SiteWrites writes;
            load_listed_mods(loader, [&](const std::string& mod) { writes.step_over(mod); });
            bool hooked = false;
            for (size_t i = 0; i < std::size(kHandshakeSites); ++i) hooked = hooked || writes.by_vesk2(i);
            said += hooked ? '1' : '0';
            said += GetModuleHandleA("NextVesk.dat") != nullptr ? '1' : '0';
            said += '\n';
            using VersionProbe = const char* (*)();
            for (const auto& mod : loader.mods())
                if (auto probe = mod.module ? reinterpret_cast<VersionProbe>(GetProcAddress(mod.module, "Vesk2VersionForSimulator")) : nullptr)
                    said += probe();
            said += '\n';
            for (size_t i = 0; i < std::size(kHandshakeSites); ++i) {
                if (writes.over_vesk2(i).empty()) continue;
                char address[16];
                std::snprintf(address, sizeof address, "%X ", kHandshakeSites[i].address);
                said += address + writes.over_vesk2(i) + '\n';
            }
        }
        ssize_t ignored = ::write(out[1], said.data(), said.size());
        (void)ignored;
        ::_exit(0);  // the mods stay loaded: the process ends at once, as the game would
    }
    ::close(out[1]);
    std::string said;
    char buf[256];
    for (ssize_t n; pid > 0 && (n = ::read(out[0], buf, sizeof buf)) > 0;) said.append(buf, static_cast<size_t>(n));
    ::close(out[0]);
    if (pid > 0) ::waitpid(pid, nullptr, 0);
    std::istringstream lines(said);
    std::string flags, line;
    Installation installation;
    if (!std::getline(lines, flags) || flags.size() != 2 || !std::getline(lines, installation.version)) return {};
    installation.handshake_hooked = flags[0] == '1';
    installation.nextvesk_loaded = flags[1] == '1';
    while (std::getline(lines, line)) {
        const size_t blank = line.find(' ');
        if (blank == std::string::npos) continue;
        installation.overwritten.push_back(
            {static_cast<uint32_t>(std::stoul(line.substr(0, blank), nullptr, 16)), line.substr(blank + 1)});
    }
    return installation;
}

std::string describe(const Installation::Overwrite& overwrite) {
    const char* what = "";
    for (const auto& site : kHandshakeSites)
        if (site.address == overwrite.site) what = site.what;
    char address[16];
    std::snprintf(address, sizeof address, "0x%X", overwrite.site);
    return overwrite.mod + " wrote over vesk2's handshake hook at " + address + " (" + what +
           ") while it started, after vesk2 had written it: the scenarios run without that hook";
}

int run_peer(const PeerPlan& plan, const sim::UdpEndpoint& socket) {
    if (::chdir(plan.game.c_str()) != 0) {
        say(plan, "cannot enter its game folder");
        return 2;
    }
    sim::host();
    // Each machine's mods print to their own console; the report shows what went over the wire
    // and what the host shows.
    std::fflush(stdout);
    report_fd = ::dup(STDOUT_FILENO);
    int null_out = ::open("/dev/null", O_WRONLY);
    if (report_fd < 0 || null_out < 0) return 2;
    ::dup2(null_out, STDOUT_FILENO);
    ::close(null_out);
    sim::ModLoader loader;
    say(plan, "mods:" + load_listed_mods(loader));
    for (const auto& mod : loader.mods())
        if (!state_probe && mod.module)
            state_probe = reinterpret_cast<StateProbe>(GetProcAddress(mod.module, "Vesk2SessionStateForSimulator"));
    configured_order = select_order_text();
    // The connection starts: the host's connect code runs first.
    run_site(host::session_sites::connect_site, host::session_sites::connect_resume, 0x40);
    vanilla_order = select_order_text();
    tell(plan, "ready");
    switch (plan.role) {
    case Role::accept:
        accept(plan, socket);
        break;
    case Role::join:
        request(plan, socket, false);
        break;
    case Role::watch:
        request(plan, socket, true);
        break;
    }
    Expected ended = outcome();
    std::vector<std::string> differ = differences(plan.expected, ended);
    bool held = differ.empty();
    if (!held) say(plan, "expected " + describe(plan.expected) + ", but ended with " + describe(ended));
    for (const auto& d : differ) tell(plan, d);
    std::fflush(stdout);
    ::_exit(held ? 0 : 1);  // the mods stay loaded: the session process ends as the game would, at once
}

}  // namespace netplay
