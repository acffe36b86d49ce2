#pragma once
// A one-line summary of chosen fields of the loaded NextVesk's settings record, as the demo prints it.
#include <string>
#include <vector>

#include "platform/win.h"

namespace sim {

// Empty when the module is not a NextVesk built for the simulator.
std::string nextvesk_settings_summary(HMODULE nextvesk);

// What an author should hear about the keys init.lua set, one line each: keys NextVesk does not
// read (a likely typo) and values NextVesk uses otherwise than given (bounded, made absolute or
// set by a rule). NextVesk itself stays silent about both; the demo is the author's tool.
std::vector<std::string> nextvesk_option_notes(HMODULE nextvesk);

}  // namespace sim
