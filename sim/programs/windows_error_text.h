#pragma once
// The system's own wording of the error codes the loader stand-in meets, as a mod author on
// Windows reads them: "the specified module could not be found (126)".
#include <string>

#include "platform/win.h"

namespace sim {

std::string windows_error_text(DWORD code);

}  // namespace sim
