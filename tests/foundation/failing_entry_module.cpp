// A library whose entry routine refuses to attach; it shows a box for every call it gets, so the
// test sees the order of the loader's calls after the library is gone.
#include "platform/export.h"

KR_DLL_ENTRY DllMain(HINSTANCE, DWORD reason, LPVOID) {
    const char* text = reason == DLL_PROCESS_ATTACH ? "attach" : reason == DLL_PROCESS_DETACH ? "detach" : "other";
    MessageBoxA(nullptr, text, "failing_entry", MB_OK);
    return reason == DLL_PROCESS_ATTACH ? FALSE : TRUE;
}
