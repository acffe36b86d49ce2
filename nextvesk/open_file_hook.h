#pragma once
// The target of the host's pattern-file open call at 0x467A80: a character's pattern file that
// has a generator is served from memory, everything else goes to the host's own routine. It has
// exactly the form of the host's game_open_file: the reader slot as the method receiver, the path
// as its one stack argument, removed by the callee, a bool answer.
#include "host/nextvesk_sites.h"

namespace nextvesk {

HOST_ENTRY bool HOST_THISCALL open_file_hook(host::IFileReader** out, const char* path) noexcept;

}  // namespace nextvesk
