#include "nextvesk/module_seams.h"

namespace nextvesk {

// Until the balance installer lands no balance hook exists, so there is nothing to write.
void install_balance_patches() {}

}  // namespace nextvesk
