#pragma once
// The host bytes at the two sites NextVesk redirects, and the host's file-open routine behind
// the second one, with ways for tests and the demo to run both sites for real.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "sim/runner/site_runner.h"

namespace sim {

// Called from build_host_content.
void place_nextvesk_sites();

// Files the fake game_open_file can open, by the exact path the host asks for (its archives in
// the real game). Cleared by reset_host_files.
std::map<std::string, std::vector<uint8_t>>& host_files();
void reset_host_files();
// When set, the fake game_open_file answers true for every path but hands out no reader: the
// caller's slot keeps what it held. Cleared by reset_host_files.
bool& open_file_answers_without_reader();

// Runs the host's start-up block at 0x7FB846 up to the instruction after it (0x7FB867): the host's
// own three archive calls in the pristine image, NextVesk's call of its archive hook once
// Initialize has patched it. eax at the resume address is what the block left there.
SiteResult run_host_startup();

// Runs the host code around the pattern-file open call at 0x467A80: ecx = out, the path pushed,
// the call, stopping after it (al = the routine's answer).
SiteResult run_pattern_open(uint32_t out, const char* path);

// True when the reader is one the fake game_open_file handed out.
bool is_host_reader(uint32_t reader);

// The host reader object that the fake game_open_file hands out (host interface, five slots:
// deleting destructor, read, last_read, seek, size).
struct FakeHostReader {
    void** vtable;
    uint8_t* data;
    uint32_t size;
    uint32_t position;
    uint32_t last_read;
};

}  // namespace sim
