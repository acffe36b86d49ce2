#pragma once
// Words for a fault: which signal, where the code was (host code, patch code a mod built, or which
// library), and the address it touched.
#include <cstdint>
#include <string>

namespace demo {

// "in host code", "in NextVesk.dat (load_archives_hook+0x12)", or "outside every library".
std::string where_is(uint32_t code_address);
// "Segmentation fault at 0x004012AB in host code, touching 0x00000000" (fit for a signal handler's
// last words: it asks no mod).
std::string describe_fault(int signal, uint32_t eip, uint32_t fault_address);
// Host code a step ran that did not come back: a fault as above, or code that the runner's timer
// stopped after `timeout_seconds` (SIGALRM). A loaded mod whose patch code holds the address, or
// whose patch broke the host code there, names it ("in vesk2's patch code of function ...", "in host
// code that vesk2's patch of function ... overwrote"). Code outside every library also names the patch
// code entered last in that run, if any, or else the patches whose site lies inside a host
// instruction. `what` names the code ("side 2's character code").
std::string describe_stopped_run(const std::string& what, int signal, uint32_t eip, uint32_t fault_address,
                                 unsigned timeout_seconds);
// Host code a step called that came back with its stack moved (`moved`: esp minus where the
// routine's calling convention leaves it), with the patch code entered last in that run, if any:
// patch code that pops its own return address returns early through its caller's so.
std::string describe_moved_stack(const std::string& what, int32_t moved);
// Clears what the loaded mods noted of patch code entered: called as each run of host code begins,
// so that describe_stopped_run names only patch code of the run that stopped.
void forget_patch_entries();

}  // namespace demo
