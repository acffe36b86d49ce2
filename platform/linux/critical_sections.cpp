// Critical sections as the libraries use them: a host object's section is only initialised and
// deleted, never entered, so the record's fields are all the state there is.
#include "platform/linux/win_api.h"

void WINAPI InitializeCriticalSection(LPCRITICAL_SECTION section) {
    section->DebugInfo = nullptr;
    section->LockCount = -1;  // free
    section->RecursionCount = 0;
    section->OwningThread = nullptr;
    section->LockSemaphore = nullptr;
    section->SpinCount = 0;
}

void WINAPI DeleteCriticalSection(LPCRITICAL_SECTION section) {
    section->LockCount = -1;
    section->RecursionCount = 0;
    section->OwningThread = nullptr;
    section->LockSemaphore = nullptr;
}
