// The simulator's view of this installation's version, so that the netplay demo can name each
// machine by the version its own configuration set. Only the Linux build, which runs in the
// simulator, has it; the game's library exports only what its loader calls.
#ifndef _WIN32
#include <string>

#include "vesk2/version.h"

// The version as vesk2 shows it ("1.02a"), once its configuration script ran.
extern "C" __attribute__((visibility("default"))) const char* Vesk2VersionForSimulator() {
    static std::string text;
    text = vesk2::format_version(vesk2::own_version);
    return text.c_str();
}
#endif
