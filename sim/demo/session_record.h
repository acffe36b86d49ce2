#pragma once
// What the session process leaves for the demo's supervisor: memory shared across the fork, so
// it survives a mod that ends the process and a crash. Written by the session only; the
// supervisor reads it after the session ended.
#include <cstdint>
#include <cstring>
#include <string_view>

namespace demo {

struct SessionRecord {
    char step[160] = {};            // the step running now (the last one that started)
    char last_box[512] = {};        // the last message box's caption and text
    // A mod called ExitProcess.
    bool exit_process = false;
    uint32_t exit_code = 0;
    char exit_module[160] = {};
    char exit_script[1100] = {};     // "<script>:<line>" when the mod's script called exit (os.exit)
    // A fault stopped the session: a signal in the session, or code that did not finish (SIGALRM:
    // the runner's timer stopped host code, or a load step's timer a mod's start-up).
    int fault_signal = 0;
    char fault[1024] = {};
    // The session ran to its end: its verdict for the last line, the bytes of the names in it as
    // they stand (a NUL of a UTF-16 list's name included), which the supervisor shows.
    char verdict[1024] = {};
    size_t verdict_size = 0;
};

// A record in memory that the session process shares with the demo after the fork.
SessionRecord& shared_session_record();

// Returns the bytes stored, for a text that may hold a NUL.
template <size_t N>
size_t set_text(char (&field)[N], std::string_view text) {
    size_t n = text.size() < N - 1 ? text.size() : N - 1;
    std::memcpy(field, text.data(), n);
    field[n] = 0;
    return n;
}

}  // namespace demo
