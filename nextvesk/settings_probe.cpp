// The simulator's view of the settings record, so that the demo can show what the options became.
// Only the Linux build, which runs in the simulator, has it; the game's library exports only what
// its loaders call.
#ifndef _WIN32
#include "nextvesk/options/balance_settings.h"

extern "C" __attribute__((visibility("default"))) const nextvesk::BalanceSettings* NextVeskSettingsForSimulator() {
    return &nextvesk::balance_settings;
}
#endif
