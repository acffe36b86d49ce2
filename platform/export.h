#pragma once
// Undecorated cdecl exports, as the mod loader and the other libraries look them up by name.
#include "platform/win.h"

#ifdef _WIN32
#define KR_EXPORT extern "C" __declspec(dllexport)
#define KR_DLL_ENTRY extern "C" BOOL WINAPI
#else
#define KR_EXPORT extern "C" __attribute__((visibility("default")))
// The stand-in loader looks the entry routine up by this name and calls it on attach and detach.
#define KR_DLL_ENTRY extern "C" __attribute__((visibility("default"))) BOOL WINAPI
#endif
