#include "sim/demo/startup_limit.h"

#include <signal.h>
#include <sys/time.h>
#include <ucontext.h>
#include <unistd.h>

#include "platform/linux/test_control.h"
#include "platform/win.h"
#include "sim/demo/demo_exit_codes.h"
#include "sim/demo/fault_text.h"
#include "sim/demo/session_record.h"

namespace demo {

namespace {

// Set before the timer is armed: the signal handler only reads them.
std::string limited;
unsigned limit_seconds = 0;
struct sigaction saved {};

// The export of a mod's Linux build that names the line its start-up script is at.
using ScriptLineProbe = const char* (*)();

std::string running_script_line() {
    for (const std::wstring& path : kr::winsim::loaded_modules()) {
        HMODULE module = GetModuleHandleW(path.c_str());
        auto probe = module ? reinterpret_cast<ScriptLineProbe>(GetProcAddress(module, "StartupScriptLineForSimulator")) : nullptr;
        if (const char* line = probe ? probe() : nullptr) return line;
    }
    return {};
}

// The session's last words: where the start-up was, then the end the supervisor reads as a stop.
void on_time_over(int, siginfo_t*, void* context) {
    const std::string line = running_script_line();
    const auto eip = static_cast<uint32_t>(static_cast<ucontext_t*>(context)->uc_mcontext.gregs[REG_EIP]);
    SessionRecord& r = shared_session_record();
    r.fault_signal = SIGALRM;
    set_text(r.fault, line.empty() ? describe_stopped_run(limited, SIGALRM, eip, 0, limit_seconds)
                                   : limited + " did not end within " + std::to_string(limit_seconds) +
                                         " s; it was running " + line);
    ::_exit(kCrashed);
}

void set_timer(unsigned seconds) {
    itimerval t{};
    t.it_value.tv_sec = seconds;
    ::setitimer(ITIMER_REAL, &t, nullptr);
}

}  // namespace

StartupLimit::StartupLimit(const std::string& what, unsigned seconds) {
    limited = what;
    limit_seconds = seconds;
    struct sigaction sa {};
    sa.sa_sigaction = on_time_over;
    sa.sa_flags = SA_SIGINFO;
    sigemptyset(&sa.sa_mask);
    ::sigaction(SIGALRM, &sa, &saved);
    set_timer(seconds);
}

StartupLimit::~StartupLimit() {
    set_timer(0);
    ::sigaction(SIGALRM, &saved, nullptr);
}

}  // namespace demo
