#pragma once
// Critical sections: the layout of Windows' record (24 bytes on i386), initialised and deleted.
#include "platform/linux/win_types.h"

struct CRITICAL_SECTION {
    void* DebugInfo;
    LONG LockCount;
    LONG RecursionCount;
    HANDLE OwningThread;
    HANDLE LockSemaphore;
    ULONG_PTR SpinCount;
};
typedef CRITICAL_SECTION* LPCRITICAL_SECTION;
static_assert(sizeof(CRITICAL_SECTION) == 24);

KR_WINAPI_DECL void WINAPI InitializeCriticalSection(LPCRITICAL_SECTION section);
KR_WINAPI_DECL void WINAPI DeleteCriticalSection(LPCRITICAL_SECTION section);
