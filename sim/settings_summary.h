#pragma once
// A one-line summary of chosen fields of the loaded NextVesk's settings record, as the demo prints it.
#include <string>

#include "platform/win.h"

namespace sim {

// Empty when the module is not a NextVesk built for the simulator.
std::string nextvesk_settings_summary(HMODULE nextvesk);

}  // namespace sim
