#include "nextvesk/options/balance_settings.h"

namespace nextvesk {

// Static storage: one address for the life of the process, every field zero or empty from load.
BalanceSettings balance_settings;

}  // namespace nextvesk
