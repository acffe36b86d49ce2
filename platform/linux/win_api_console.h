#pragma once
// The console, thread and code-page calls of vesk2's start-up and configuration.
#include <cstdio>

#include "platform/linux/win_types.h"

#ifndef KR_WINAPI_DECL
#define KR_WINAPI_DECL extern "C" __attribute__((visibility("default")))
#endif

typedef int errno_t;

#define CP_OEMCP 1

// console: one per process; standard output reaches it after "CONOUT$" is reopened on it
KR_WINAPI_DECL BOOL WINAPI AllocConsole();
KR_WINAPI_DECL BOOL WINAPI SetConsoleTitleA(LPCSTR title);
// The C runtime's secure reopen; "CONOUT$" names the process's console.
KR_WINAPI_DECL errno_t freopen_s(std::FILE** stream_out, const char* path, const char* mode, std::FILE* stream);

// threads
KR_WINAPI_DECL HANDLE WINAPI GetCurrentThread();

// code pages of the file functions
KR_WINAPI_DECL UINT WINAPI GetACP();
KR_WINAPI_DECL BOOL WINAPI AreFileApisANSI();
