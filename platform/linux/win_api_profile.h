#pragma once
// The profile (ini file) functions and the case-insensitive compare they share with callers,
// with Windows behaviour. Included at the end of win_api.h.
#include "platform/linux/win_types.h"

#ifndef KR_WINAPI_DECL
#define KR_WINAPI_DECL extern "C" __attribute__((visibility("default")))
#endif

// A value, or with `key` null the key names of the section, or with `app` null the section
// names; lists are NUL-separated and end with a second NUL. Returns the characters copied
// without the last NUL: size - 1 for a cut value, size - 2 for a cut list.
KR_WINAPI_DECL DWORD WINAPI GetPrivateProfileStringA(LPCSTR app, LPCSTR key, LPCSTR default_value, LPSTR out, DWORD size,
                                                     LPCSTR file_name);
KR_WINAPI_DECL UINT WINAPI GetPrivateProfileIntA(LPCSTR app, LPCSTR key, INT default_value, LPCSTR file_name);
KR_WINAPI_DECL DWORD WINAPI GetPrivateProfileSectionNamesA(LPSTR out, DWORD size, LPCSTR file_name);
KR_WINAPI_DECL int WINAPI lstrcmpiA(LPCSTR a, LPCSTR b);
