/*
 * Shows the text (empty when null) in an error box, then ends the process.
 */
#include "nextvesk/script/pattern_lua.h"
#include "platform/win.h"

namespace nextvesk {

void fatal_script_error(const char* text) {
    MessageBoxA(nullptr, text ? text : "", "Error", MB_ICONERROR);
    ExitProcess(static_cast<UINT>(-1));
}

}  // namespace nextvesk
