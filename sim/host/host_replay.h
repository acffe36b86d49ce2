#pragma once
// The host's replay code: saving a replay's version value, the playback check, reading a replay
// header through the ReadFile import, and listing one entry of the replay menu; with the host
// routines they call (the host's own replay version, the entry's label text, string appends).
#include <cstdint>
#include <string>
#include <vector>

#include "platform/win.h"
#include "sim/runner/site_runner.h"

namespace sim {

// Called from build_host_content.
void place_replay_sites();

// The value game_replay_version answers (the host build's own replay version).
inline constexpr uint32_t kDefaultHostReplayVersion = 0x000110D2;
uint32_t& host_replay_version();

// Saving a replay: the host asks for its version value and stores what it got; answers that.
uint32_t run_replay_stamp();

// Files the fake ReadFile (the host's import, and what tests hand vesk2 as KernelBase's ReadFile)
// reads from: a handle per file, each with its own position.
HANDLE open_replay_file(const std::vector<uint8_t>& bytes);
BOOL WINAPI fake_read_file(HANDLE file, LPVOID buffer, DWORD count, LPDWORD bytes_read, LPVOID overlapped);
// The host's header read: ReadFile(file, buffer, count, &read, 0) through its call site.
struct HeaderRead {
    bool reached = false;
    BOOL result = FALSE;
    DWORD bytes_read = 0;
};
HeaderRead run_header_read(HANDLE file, uint8_t* buffer, DWORD count);

// One entry of the replay menu: the entry's label text, the version value stored in its replay,
// and the host's preceding test (`masked`: ZF set, so the value is masked to 16 bits first).
struct MenuEntry {
    bool reached = false;
    bool listed = false;       // ZF after the label site: the host lists it as playable
    uint32_t eax = 0;          // eax after the label site
    std::string line;          // the text the host appended to the menu line
};
MenuEntry run_menu_entry(const std::string& label, uint32_t stored_value, bool masked = false);

}  // namespace sim
