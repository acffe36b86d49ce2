#include "sim/demo/startup_limit.h"

#include <signal.h>
#include <ucontext.h>
#include <unistd.h>

#include "sim/demo/demo_exit_codes.h"
#include "sim/demo/session_record.h"
#include "sim/programs/code_regions.h"
#include "sim/programs/mod_scripts.h"

namespace demo {

namespace {

// Set before the timer is armed; the signal handler only reads them.
std::string limited;
unsigned limit_seconds = 0;
// "<what> did not end within <n> s; it was at 0x": the handler adds the address and where it is.
char host_code_words[sizeof SessionRecord::fault];
struct sigaction saved {};
volatile sig_atomic_t script_asked = 0;

// The session's last words when the start-up is not in a script that can stop: the prepared words,
// the address in hexadecimal and where it lies, written with plain stores.
[[noreturn]] void end_in_code(uint32_t eip) {
    SessionRecord& r = shared_session_record();
    char* out = r.fault;
    const size_t size = sizeof r.fault;
    size_t n = 0;
    for (; host_code_words[n] != 0 && n + 1 < size; ++n) out[n] = host_code_words[n];
    for (int shift = 28; shift >= 0 && n + 1 < size; shift -= 4) out[n++] = "0123456789ABCDEF"[(eip >> shift) & 0xF];
    if (n + 1 < size) out[n++] = ' ';
    out[n] = 0;
    sim::describe_code_address(eip, out + n, size - n);
    r.fault_signal = SIGALRM;
    ::_exit(kCrashed);
}

void script_stopped(const char* module, const char* line) { end_session_in_script(limited, limit_seconds, module, line); }

void on_time_over(int, siginfo_t*, void* context) {
    const auto eip = static_cast<uint32_t>(static_cast<ucontext_t*>(context)->uc_mcontext.gregs[REG_EIP]);
    if (script_asked == 0 && sim::ask_running_scripts_to_stop(script_stopped)) {
        script_asked = 1;
        sim::set_alarm_ms(sim::kScriptStopGraceMs);
        return;
    }
    end_in_code(eip);
}

void run_script_over_limit(const char* module, const char* line, unsigned seconds) {
    end_session_in_script("host code", seconds, module, line);
}

}  // namespace

StartupLimit::StartupLimit(const std::string& what, unsigned seconds) {
    limited = what;
    limit_seconds = seconds;
    set_text(host_code_words, what + " did not end within " + std::to_string(seconds) + " s; it was at 0x");
    script_asked = 0;
    struct sigaction sa {};
    sa.sa_sigaction = on_time_over;
    sa.sa_flags = SA_SIGINFO;
    sigemptyset(&sa.sa_mask);
    ::sigaction(SIGALRM, &sa, &saved);
    sim::set_alarm_ms(seconds * 1000);
}

StartupLimit::~StartupLimit() {
    sim::set_alarm_ms(0);
    ::sigaction(SIGALRM, &saved, nullptr);
}

void end_session_in_script(const std::string& what, unsigned seconds, const char* module, const char* line) {
    // No alarm may cut these words short: the grace timer's would end the session in the middle.
    sigset_t alarm;
    sigemptyset(&alarm);
    sigaddset(&alarm, SIGALRM);
    ::sigprocmask(SIG_BLOCK, &alarm, nullptr);
    sim::set_alarm_ms(0);
    SessionRecord& r = shared_session_record();
    set_text(r.fault, what + " did not end within " + std::to_string(seconds) + " s; it was running " +
                          sim::script_words(module, line));
    r.fault_signal = SIGALRM;
    ::_exit(kCrashed);
}

void end_runs_in_scripts() { sim::set_script_over_limit(run_script_over_limit); }

}  // namespace demo
