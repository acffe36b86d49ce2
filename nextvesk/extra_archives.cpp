/*
 * Collects the extra archive paths the script names. The start-up hook uses them to add the host's
 * base archives, then each non-empty listed path in list order. It then runs the balance installer
 * and starts the title timer. Any exception from that chain is shown in a message box and ends the
 * process with an exit code distinct from a missing archive's 1.
 */
#include "nextvesk/extra_archives.h"

#include <algorithm>
#include <exception>

#include "host/nextvesk_sites.h"
#include "host/routines.h"
#include "nextvesk/module_seams.h"
#include "nextvesk/title_timer.h"

namespace nextvesk {

std::vector<std::string> dat_file_list;

void append_dat_path(const std::string& path) { dat_file_list.push_back(path); }

void remove_dat_path(const std::string& path) {
    dat_file_list.erase(std::remove(dat_file_list.begin(), dat_file_list.end(), path), dat_file_list.end());
}

namespace {

// Names the path it could not find, then exits with code 1; as it never returns, the loop in the
// caller stops at the first missing file.
[[noreturn]] void missing_archive(const std::string& path) {
    std::string text = "Can't access file \"" + path + "\"";
    MessageBoxA(nullptr, text.c_str(), "Error", MB_ICONERROR);
    ExitProcess(1);
}

UINT_PTR add_archives_and_start_timer() {
    for (const char* base : host::kBaseArchives) host::game_add_archive(base);
    // Each entry is tested just before it is added, so the ones before a missing one are in.
    for (const std::string& path : dat_file_list) {
        if (path.empty()) continue;
        if (!PathFileExistsA(path.c_str())) missing_archive(path);
        host::game_add_archive(path.c_str());
    }
    // Runs only after every archive is added, so the installer sees the complete set.
    install_balance_patches();
    return SetTimer(nullptr, 0, kTitleTimerDelayMs, title_timer_proc);
}

}  // namespace

UINT_PTR load_archives_hook() noexcept {
    // Nothing may unwind into the host's start-up code.
    try {
        return add_archives_and_start_timer();
    } catch (const std::exception& e) {
        MessageBoxA(nullptr, e.what(), "Error", MB_ICONERROR);
    } catch (...) {
        MessageBoxA(nullptr, "unknown error while adding the data archives", "Error", MB_ICONERROR);
    }
    // Reached only after an error was shown; -1 cast to UINT sets every bit of the exit code.
    ExitProcess(static_cast<UINT>(-1));
}

}  // namespace nextvesk
