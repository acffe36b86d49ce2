/*
 * Declares the Windows calls the libraries make, each exported with C linkage, default visibility
 * and the stdcall convention, so code built for Linux links to them by their plain Windows names.
 * Narrow "A" variants take ANSI text, Windows-1252, and "W" variants take wide text. Failing calls
 * report through SetLastError, which GetLastError reads back. The profile, window, console and
 * synchronisation declarations are included at the end.
 */
#pragma once
// The Windows calls the libraries make, implemented by the stand-in with Windows behaviour.
// Narrow ("A") strings are in the ANSI code page (Windows-1252); paths are Windows paths.
#include "platform/linux/win_types.h"

// Must be defined before the trailing includes: win_api_sync.h uses it without defining it, while
// the other three headers define it only when it is absent.
#define KR_WINAPI_DECL extern "C" __attribute__((visibility("default")))

// errors
KR_WINAPI_DECL DWORD WINAPI GetLastError();
// Sets the code a later GetLastError returns. The ERROR_* values in win_types.h are what callers
// compare against.
KR_WINAPI_DECL void WINAPI SetLastError(DWORD code);

// memory
KR_WINAPI_DECL BOOL WINAPI VirtualProtect(LPVOID address, SIZE_T size, DWORD new_protect, PDWORD old_protect);
// As on Windows, returns the number of bytes written to `info`, and 0 when the address cannot be
// described.
KR_WINAPI_DECL SIZE_T WINAPI VirtualQuery(LPCVOID address, PMEMORY_BASIC_INFORMATION info, SIZE_T length);
KR_WINAPI_DECL LPVOID WINAPI VirtualAlloc(LPVOID address, SIZE_T size, DWORD allocation_type, DWORD protect);
KR_WINAPI_DECL BOOL WINAPI VirtualFree(LPVOID address, SIZE_T size, DWORD free_type);
KR_WINAPI_DECL HANDLE WINAPI GetCurrentProcess();
KR_WINAPI_DECL BOOL WINAPI FlushInstructionCache(HANDLE process, LPCVOID address, SIZE_T size);

// modules
KR_WINAPI_DECL HMODULE WINAPI LoadLibraryA(LPCSTR file_name);
KR_WINAPI_DECL HMODULE WINAPI LoadLibraryW(LPCWSTR file_name);
// `flags` takes values such as LOAD_WITH_ALTERED_SEARCH_PATH. Windows requires `reserved` to be
// null.
KR_WINAPI_DECL HMODULE WINAPI LoadLibraryExA(LPCSTR file_name, HANDLE reserved, DWORD flags);
KR_WINAPI_DECL HMODULE WINAPI LoadLibraryExW(LPCWSTR file_name, HANDLE reserved, DWORD flags);
KR_WINAPI_DECL HMODULE WINAPI GetModuleHandleA(LPCSTR module_name);
KR_WINAPI_DECL HMODULE WINAPI GetModuleHandleW(LPCWSTR module_name);
// There is only a narrow variant: exported names are byte strings on Windows too.
KR_WINAPI_DECL FARPROC WINAPI GetProcAddress(HMODULE module, LPCSTR proc_name);
KR_WINAPI_DECL DWORD WINAPI GetModuleFileNameA(HMODULE module, LPSTR file_name, DWORD size);
KR_WINAPI_DECL DWORD WINAPI GetModuleFileNameW(HMODULE module, LPWSTR file_name, DWORD size);
KR_WINAPI_DECL BOOL WINAPI FreeLibrary(HMODULE module);

// user interface
KR_WINAPI_DECL int WINAPI MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type);
KR_WINAPI_DECL int WINAPI MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type);

// process
KR_WINAPI_DECL __attribute__((noreturn)) void WINAPI ExitProcess(UINT exit_code);

// code pages
KR_WINAPI_DECL int WINAPI MultiByteToWideChar(UINT code_page, DWORD flags, LPCSTR text, int length, LPWSTR out, int out_size);
KR_WINAPI_DECL int WINAPI WideCharToMultiByte(UINT code_page, DWORD flags, LPCWSTR text, int length, LPSTR out, int out_size,
                                              LPCSTR default_char, LPBOOL used_default);

// paths and the current directory
KR_WINAPI_DECL BOOL WINAPI PathRemoveFileSpecA(LPSTR path);
KR_WINAPI_DECL BOOL WINAPI PathRemoveFileSpecW(LPWSTR path);
// Edits `path` in place. Windows expects the buffer to hold MAX_PATH characters.
KR_WINAPI_DECL BOOL WINAPI PathAppendA(LPSTR path, LPCSTR more);
KR_WINAPI_DECL BOOL WINAPI PathAppendW(LPWSTR path, LPCWSTR more);
KR_WINAPI_DECL BOOL WINAPI PathIsRelativeA(LPCSTR path);
KR_WINAPI_DECL BOOL WINAPI PathIsRelativeW(LPCWSTR path);
KR_WINAPI_DECL BOOL WINAPI PathFileExistsA(LPCSTR path);
KR_WINAPI_DECL BOOL WINAPI PathFileExistsW(LPCWSTR path);
KR_WINAPI_DECL DWORD WINAPI GetCurrentDirectoryA(DWORD size, LPSTR buffer);
KR_WINAPI_DECL DWORD WINAPI GetCurrentDirectoryW(DWORD size, LPWSTR buffer);
KR_WINAPI_DECL BOOL WINAPI SetCurrentDirectoryA(LPCSTR path);
KR_WINAPI_DECL BOOL WINAPI SetCurrentDirectoryW(LPCWSTR path);
#include "platform/linux/win_api_profile.h"
#include "platform/linux/win_api_window.h"
#include "platform/linux/win_api_console.h"
#include "platform/linux/win_api_sync.h"
