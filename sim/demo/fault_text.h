#pragma once
// Words for a fault: which signal, where the code was (host code or which library), and the
// address it touched.
#include <cstdint>
#include <string>

namespace demo {

// "in host code", "in NextVesk.dat (load_archives_hook+0x12)", or "outside every library".
std::string where_is(uint32_t code_address);
// "Segmentation fault at 0x004012AB in host code, touching 0x00000000".
std::string describe_fault(int signal, uint32_t eip, uint32_t fault_address);

}  // namespace demo
