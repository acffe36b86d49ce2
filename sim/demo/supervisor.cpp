#include "sim/demo/supervisor.h"

#include <dlfcn.h>
#include <stdlib.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <ucontext.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <exception>
#include <cstring>
#include <string>
#include <system_error>

#include "platform/linux/test_control.h"
#include "sim/demo/demo_exit_codes.h"
#include "sim/demo/fault_text.h"
#include "sim/demo/session_record.h"
#include "sim/demo/shown_lines.h"
#include "sim/demo/shown_text.h"
#include "sim/programs/mod_scripts.h"

namespace fs = std::filesystem;

namespace demo {

namespace {

constexpr int kFaultSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGTRAP, SIGABRT};
// A stop asked of the supervisor alone (kill, a closed terminal) is passed on to the session, so
// that it ends too and the supervisor can remove the game folder and say so.
constexpr int kStopSignals[] = {SIGTERM, SIGHUP};

volatile pid_t session_pid = 0;

void pass_stop_on(int sig) {
    if (session_pid > 0) ::kill(session_pid, sig);
}

// In the session: note the fault, then let the signal end the process as it would have.
void on_fault(int sig, siginfo_t* info, void* context) {
    SessionRecord& r = shared_session_record();
    uint32_t eip = 0;
    if (context != nullptr) eip = static_cast<uint32_t>(static_cast<ucontext_t*>(context)->uc_mcontext.gregs[REG_EIP]);
    if (sig == SIGTRAP && eip != 0) --eip;  // the int3 itself
    uint32_t touched = info ? static_cast<uint32_t>(reinterpret_cast<uintptr_t>(info->si_addr)) : 0;
    r.fault_signal = sig;
    set_text(r.fault, describe_fault(sig, eip, touched));
    ::signal(sig, SIG_DFL);
    ::raise(sig);
}

void on_exit_process(UINT code, const void* caller) {
    SessionRecord& r = shared_session_record();
    Dl_info info{};
    const char* module = "a library";
    if (::dladdr(caller, &info) != 0 && info.dli_fname != nullptr) {
        const char* slash = std::strrchr(info.dli_fname, '/');
        module = slash ? slash + 1 : info.dli_fname;
    }
    set_text(r.exit_module, module);
    r.exit_code = code;
    r.exit_process = true;
}

// A mod's script that calls os.exit ends the process through the C library's exit, which the
// ExitProcess observer never sees: the running script names the mod and its line.
void on_exit_call(int code, void*) {
    SessionRecord& r = shared_session_record();
    if (r.exit_process) return;
    const auto script = sim::running_mod_script();
    if (!script) return;
    set_text(r.exit_module, script->module);
    set_text(r.exit_script, script->line);
    r.exit_code = static_cast<uint32_t>(code);
    r.exit_process = true;
}

[[noreturn]] void run_session(int out, const std::function<int()>& session) {
    // A crash leaves no core file behind in the game folder (the emulator writes one).
    struct rlimit no_core {0, 0};
    ::setrlimit(RLIMIT_CORE, &no_core);
    ::dup2(out, STDOUT_FILENO);
    ::dup2(out, STDERR_FILENO);
    ::close(out);
    // Unbuffered: what was printed before a crash is not lost, and lines from several threads
    // and from the mods stay in the order they were written.
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    for (int sig : kFaultSignals) {
        struct sigaction sa {};
        sa.sa_sigaction = on_fault;
        sa.sa_flags = SA_SIGINFO;
        sigemptyset(&sa.sa_mask);
        ::sigaction(sig, &sa, nullptr);
    }
    kr::winsim::set_exit_process_observer(on_exit_process);
    // The session itself ends with _exit, so this sees only an exit a mod called.
    ::on_exit(on_exit_call, nullptr);
    int code = kCrashed;
    try {
        code = session();
    } catch (const std::exception& e) {
        SessionRecord& r = shared_session_record();
        r.fault_signal = -1;
        set_text(r.fault, std::string("an exception reached the session: ") + e.what());
    }
    std::fflush(nullptr);
    ::_exit(code);
}

void write_line(const std::string& line) {
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

void pass_output(int in, const AuthorPaths& paths) {
    ShownLines shown(paths);
    auto pass = [&](const std::string& printed) {
        for (const std::string& line : shown.show(printed)) write_line(line);
    };
    std::string pending;
    char buf[4096];
    for (;;) {
        ssize_t n = ::read(in, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        pending.append(buf, static_cast<size_t>(n));
        for (size_t end; (end = pending.find('\n')) != std::string::npos;) {
            pass(pending.substr(0, end));
            pending.erase(0, end + 1);
        }
    }
    if (!pending.empty()) pass(pending);
}

// The last line and the exit code, from how the session process ended.
int verdict(int status, std::string& line) {
    const SessionRecord& r = shared_session_record();
    std::string step = r.step[0] ? std::string(" during step '") + r.step + "'" : std::string();
    if (r.exit_process) {
        line = std::string("demo: ") + r.exit_module + " ended the process with exit code " + std::to_string(static_cast<int32_t>(r.exit_code)) +
               (r.exit_script[0] ? std::string(" from its script ") + r.exit_script : std::string()) + step;
        if (r.last_box[0]) line += std::string("; its last message box: ") + r.last_box;
        return kModEndedProcess;
    }
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) {
        line = "demo: interrupted" + step;
        return kCrashed;
    }
    for (int sig : kStopSignals)
        if (WIFSIGNALED(status) && WTERMSIG(status) == sig) {
            line = std::string("demo: interrupted (") + strsignal(sig) + ")" + step;
            return kCrashed;
        }
    if (WIFSIGNALED(status) || r.fault_signal != 0) {
        std::string what = r.fault[0] ? std::string(r.fault) : std::string(strsignal(WTERMSIG(status)));
        // Code that never ended did not crash: the demo stopped it.
        line = std::string(r.fault_signal == SIGALRM ? "demo: stopped" : "demo: crashed") + step + ": " + what;
        return kCrashed;
    }
    int code = WIFEXITED(status) ? WEXITSTATUS(status) : kCrashed;
    if (r.verdict_size == 0) {
        line = "demo: the session stopped with exit code " + std::to_string(code) + step;
        return kCrashed;
    }
    line.assign(r.verdict, r.verdict_size);
    return code;
}

}  // namespace

int supervise(const std::function<int()>& session, const AuthorPaths& paths) {
    shared_session_record() = SessionRecord{};
    std::fflush(nullptr);
    int fds[2];
    if (::pipe(fds) != 0) {
        std::perror("demo: cannot make a pipe");
        return kNoGameFolder;
    }
    pid_t child = ::fork();
    if (child < 0) {
        std::perror("demo: cannot start the session");
        return kNoGameFolder;
    }
    if (child == 0) {
        ::close(fds[0]);
        run_session(fds[1], session);
    }
    ::close(fds[1]);
    // Ctrl-C stops the session; the supervisor stays to clean up and say so.
    ::signal(SIGINT, SIG_IGN);
    session_pid = child;
    for (int sig : kStopSignals) {
        struct sigaction sa {};
        sa.sa_handler = pass_stop_on;
        sigemptyset(&sa.sa_mask);
        ::sigaction(sig, &sa, nullptr);
    }
    pass_output(fds[0], paths);
    ::close(fds[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    std::string line;
    int code = verdict(status, line);
    line = without_control_bytes(paths.annotate(line));  // while the game folder still tells its own files apart
    std::error_code ec;
    fs::remove_all(paths.game_folder(), ec);
    if (ec) write_line("demo: cannot remove the game folder " + paths.game_folder().string() + ": " + ec.message());
    write_line(line);
    ::signal(SIGINT, SIG_DFL);
    for (int sig : kStopSignals) ::signal(sig, SIG_DFL);
    session_pid = 0;
    return code;
}

}  // namespace demo
