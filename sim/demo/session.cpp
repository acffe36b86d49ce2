/*
 * Runs the demo as a list of steps and prints each line through say, which holds one mutex per
 * line so output from any thread stays whole. run_session first installs the observers: message
 * boxes are printed, and each host run starts by clearing the patch entries the mods noted. It
 * then runs the steps and splices the steps a step queued right after it. A step that reports
 * stopped host code ends the session at once. Otherwise the verdict is written into the shared
 * session record, whose fields are filled through set_text.
 */
#include "sim/demo/session.h"

#include <cstdio>
#include <mutex>

#include "host/image.h"
#include "platform/linux/test_control.h"
#include "sim/demo/demo_exit_codes.h"
#include "sim/demo/fault_text.h"
#include "sim/demo/session_record.h"
#include "sim/demo/startup_limit.h"
#include "sim/host/host_image.h"
#include "sim/programs/mod_scripts.h"
#include "sim/runner/site_runner.h"

namespace demo {

namespace {

std::mutex& print_lock() {
    static std::mutex m;
    return m;
}

void show_box(const kr::winsim::MessageBoxRecord& box) {
    char style[16];
    std::snprintf(style, sizeof style, "0x%X", box.type);
    say("  message box [" + box.caption + "] (style " + style + "): " + box.text);
    // The record keeps only the latest box, as caption and text on one line.
    set_text(shared_session_record().last_box, "[" + box.caption + "] " + box.text);
}

// "  host 0x00467A81: 5B 57 FA FF -> 4B EF BD F6  (tag)"
std::string change_line(const sim::ByteDiff& d, const std::string& tag) {
    char address[16];
    std::snprintf(address, sizeof address, "0x%08X", d.address);
    return std::string("  host ") + address + ": " + sim::hex(d.before) + " -> " + sim::hex(d.after) + "  (" + tag + ")";
}

void print_changes(Session& s, const std::string& step) {
    // take marks this step as the writer of every byte it changed and moves the baseline, so the
    // next step lists only its own bytes.
    auto diffs = s.changes->take(step);
    if (diffs.empty()) say("  host bytes: none changed");
    for (const auto& d : diffs) say(change_line(d, step));
}

void print_what_stays(const Session& s) {
    auto left = s.changes->left_from_pristine();
    if (left.empty()) {
        say(s.changes->any_written() ? "host image at the end: equal to the pristine image (shut-down restored every byte)"
                                     : "host image at the end: equal to the pristine image (no step changed a host byte)");
        return;
    }
    say("host image at the end: not equal to the pristine image; " + std::to_string(left.size()) +
        " range(s) stay changed, each with the step that wrote it:");
    for (const auto& l : left)
        say(change_line(l.diff, "written by " + (l.writers.empty() ? std::string("an unknown step") : l.writers)));
}

std::string verdict(const Session& s) {
    // An absent optional means modstack.txt was missing, and an empty list means it named no mod;
    // each gets its own verdict.
    if (!s.mods) return "demo: no mod was loaded: the mod folder has no modstack.txt";
    if (s.mods->empty()) return "demo: no mod was loaded: modstack.txt lists no mod";
    if (s.problems.empty()) {
        std::string names;
        for (const auto& m : *s.mods) names += (names.empty() ? "" : ", ") + m;
        return "demo: every listed mod loaded and started (" + names + ")";
    }
    std::string why;
    for (const auto& p : s.problems) why += (why.empty() ? "" : "; ") + p;
    return "demo: not every listed mod started: " + why;
}

}  // namespace

void say(const std::string& line) {
    std::lock_guard<std::mutex> g(print_lock());
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

StepEnd host_code_stopped(const sim::SiteResult& run, const std::string& what) {
    SessionRecord& r = shared_session_record();
    // -1 marks a run that no signal stopped.
    r.fault_signal = run.signal == 0 ? -1 : run.signal;
    // A signal is reported first, then a moved stack, and only then the plain "did not reach its
    // end".
    if (run.signal > 0)
        set_text(r.fault, describe_stopped_run(what, run.signal, run.fault_eip, run.fault_address, run.timeout_seconds));
    else if (run.stack_moved != 0)
        set_text(r.fault, describe_moved_stack(what, run.stack_moved));
    else
        set_text(r.fault, (what.empty() ? std::string("host code") : what) + " did not reach its end");
    return StepEnd::kStop;
}

StepEnd host_code_stopped(int signal, uint32_t eip, uint32_t fault_address) {
    sim::SiteResult run;
    run.signal = signal;
    run.fault_eip = eip;
    run.fault_address = fault_address;
    run.timeout_seconds = sim::run_time_limit();
    return host_code_stopped(run, "");
}

int run_session(Session& s) {
    kr::winsim::set_message_box_observer(show_box);
    // Before any mod loads: a script of a mod that outlives a limit is then stopped and named.
    sim::follow_mod_scripts();
    // Set up before the loader runs any mod, so that every script it starts is covered.
    end_runs_in_scripts();
    // Each host run clears the noted patch entries, so a stopped run names only patch code it
    // entered itself.
    sim::set_run_start_observer(forget_patch_entries);
    s.loader.on_log = say;
    sim::host();
    char mapped[64];
    std::snprintf(mapped, sizeof mapped, "host image mapped at 0x%X-0x%X", host::kImageBase, host::kData.end());
    say(mapped);
    // Built after the image exists, so its baseline snapshot is the image before any step.
    if (s.show_diff) s.changes.emplace();

    std::vector<Step> steps = demo_steps(s);
    for (size_t i = 0; i < steps.size(); ++i) {
        // A copy, not a reference: the insert below can reallocate steps and leave a reference
        // dangling.
        const Step step = steps[i];
        set_text(shared_session_record().step, step.name);
        say("[" + step.name + "]");
        StepEnd end = step.run(s);
        // Returns before printing changes and the verdict; the record still names this step.
        if (end == StepEnd::kStop) return kCrashed;
        if (s.changes) print_changes(s, step.name);
        // Steps A, B with A queuing X, Y become A, X, Y, B, and i + 1 then reaches X; queued steps
        // may queue more in turn.
        steps.insert(steps.begin() + static_cast<std::ptrdiff_t>(i) + 1, s.next.begin(), s.next.end());
        s.next.clear();
    }
    if (s.changes) print_what_stays(s);
    set_text(shared_session_record().step, "");
    // verdict_size keeps the length that set_text reports storing.
    shared_session_record().verdict_size = set_text(shared_session_record().verdict, verdict(s));
    return s.problems.empty() && s.mods && !s.mods->empty() ? kEveryModStarted : kModNotStarted;
}

}  // namespace demo
