#pragma once
// Records of the console stand-in for tests and the demo. Library code never includes this.
#include <string>

#include "platform/linux/test_control.h"

namespace kr::winsim {

struct ConsoleState {
    bool attached = false;       // the process has a console
    int allocations = 0;         // successful AllocConsole calls
    int reopened_outputs = 0;    // successful freopen_s of "CONOUT$"
    std::string title;           // last SetConsoleTitleA text
};

KR_WINSIM_API ConsoleState console_state();
// Back to a process without a console and with nothing recorded; `attached` starts the process
// with a console already (AllocConsole then fails, as on Windows).
KR_WINSIM_API void reset_console(bool attached = false);
// Makes the next freopen_s of "CONOUT$" fail.
KR_WINSIM_API void fail_next_console_reopen();

}  // namespace kr::winsim
