#pragma once
// What the loaded NextVesk made of the options init.lua set, as the demo prints it.
#include <string>
#include <vector>

#include "platform/win.h"

namespace sim {

// One line with the values of a sample of keys, each in the key's own terms (a choice by its
// text). Empty when the module is not a NextVesk built for the simulator.
std::string nextvesk_settings_summary(HMODULE nextvesk);

// What an author should hear about the keys init.lua set, one line each: keys NextVesk does not
// read (a likely typo) and values NextVesk uses otherwise than given, with each step of the
// reading that changed them (a text or a flag read as a number, a fraction cut, a number past the
// 32-bit range, a text that is none of a key's choices, a bound or a rule). NextVesk itself stays
// silent about both; the demo is the author's tool.
std::vector<std::string> nextvesk_option_notes(HMODULE nextvesk);

}  // namespace sim
