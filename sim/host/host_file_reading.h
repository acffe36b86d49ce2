#pragma once
// Host code that uses a file reader the way the host's loaders do: through the reader's method
// table by slot, the object in ecx, the arguments pushed, the callee removing them. Each caller
// checks after the call that the stack is where it was and that esi survived, and traps
// (int3) otherwise, so a slot with the wrong convention cannot go unnoticed.
#include <cstdint>
#include <vector>

#include "host/file_reader.h"
#include "sim/runner/site_runner.h"

namespace sim {

// Called from build_host_content.
void place_file_reader_callers();

// Runs the host caller of `slot` on the reader with the slot's stack arguments (0, 1 or 2 of
// them, as the slot takes), a cdecl call (call_by_convention). `regs` gives the callee-saved
// registers to check afterwards.
SiteResult host_reader_call(uint32_t reader, host::file_reader::Slot slot, const std::vector<uint32_t>& args = {},
                            Registers regs = {});

// The host reading a whole file: read in chunks of `chunk` bytes until a read delivers nothing,
// each read followed by last_read, all through host code. Empty with *ok false when a call did
// not come back as the host expects.
std::vector<uint8_t> host_read_all(uint32_t reader, uint32_t chunk, bool* ok = nullptr);

}  // namespace sim
