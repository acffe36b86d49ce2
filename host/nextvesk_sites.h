#pragma once
// The two host sites NextVesk redirects at start-up, and the host routine behind the second one.
#include <cstdint>

#include "host/routines.h"

namespace host {

// The host's interface of a file reader; only the host's own objects and the file substitution's
// proxies implement it.
struct IFileReader;

namespace addr {
// The block of the host's start-up code that adds the three base archives.
inline constexpr uint32_t startup_archive_block = 0x7FB846;
inline constexpr uint32_t startup_archive_block_length = 33;
inline constexpr uint32_t startup_archive_block_end = startup_archive_block + startup_archive_block_length;

// The call of game_open_file that loads a character's pattern file (E8 rel32).
inline constexpr uint32_t pattern_open_call = 0x467A80;
inline constexpr uint32_t pattern_open_call_operand = pattern_open_call + 1;
inline constexpr uint32_t pattern_open_call_end = pattern_open_call + 5;

// this = the reader slot to fill; (narrow path); removes its argument; true when opened.
inline constexpr uint32_t game_open_file = 0x40D1E0;
}  // namespace addr

using OpenFileFn = bool(HOST_THISCALL*)(IFileReader** out, const char* path);

inline bool game_open_file(IFileReader** out, const char* path) {
    return routine<OpenFileFn>(addr::game_open_file)(out, path);
}

// The host's three base archives, in the order its start-up code adds them.
inline constexpr const char* kBaseArchives[] = {"kr417a.dat", "kr417b.dat", "kr417c.dat"};

}  // namespace host
