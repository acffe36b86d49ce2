#pragma once
// Where a code address lies, told without asking the dynamic loader, for a signal handler's last
// words: the libraries mapped in the process and their code ranges are noted beforehand, whenever
// the module list changes (mod_scripts.h follows it).
#include <cstddef>
#include <cstdint>

namespace sim {

// Notes the code ranges of every library mapped now. Not for a signal handler.
void refresh_code_regions();

// "in host code", "in host data", "in <library file>" or "outside every library (stub or
// generated code)", as a NUL-terminated text cut to `size`. Only what a signal handler may do.
void describe_code_address(uint32_t address, char* out, size_t size);

}  // namespace sim
