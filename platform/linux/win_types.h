/*
 * Defines the Windows base types, calling conventions, constants and one record, with their 32-bit
 * Windows sizes. The library code can then compile unchanged outside Windows. The static
 * assertions below stop the build on any target whose pointer or long is not 4 bytes, since every
 * handle, DWORD and record layout depends on both.
 */
#pragma once
// Windows base types and constants with their Windows sizes on i386.
#include <cstddef>
#include <cstdint>
#include <cwchar>

// stdcall makes the callee pop its arguments. Caller and callee must agree, or the stack pointer
// drifts after every call.
#define WINAPI __attribute__((stdcall))
#define CALLBACK __attribute__((stdcall))
#define APIENTRY __attribute__((stdcall))
#ifndef __cdecl
#define __cdecl __attribute__((cdecl))
#endif
#ifndef __stdcall
#define __stdcall __attribute__((stdcall))
#endif
#ifndef __thiscall
#define __thiscall __attribute__((thiscall))
#endif
#ifndef __fastcall
#define __fastcall __attribute__((fastcall))
#endif

typedef int BOOL;
typedef unsigned char BYTE;
typedef unsigned short WORD;
// unsigned long is 4 bytes only on 32-bit targets, which the assertions below enforce.
typedef unsigned long DWORD;
typedef long LONG;
typedef unsigned long ULONG;
typedef unsigned int UINT;
typedef int INT;
typedef char CHAR;
typedef wchar_t WCHAR;
typedef char* LPSTR;
typedef const char* LPCSTR;
typedef wchar_t* LPWSTR;
typedef const wchar_t* LPCWSTR;
typedef void* LPVOID;
typedef const void* LPCVOID;
typedef void* HANDLE;
typedef void* PVOID;
typedef unsigned long SIZE_T;
typedef DWORD* PDWORD;
typedef DWORD* LPDWORD;
typedef BOOL* LPBOOL;
// 4 bytes, the size of a pointer under the assertion below, so a timer identifier can carry a
// pointer.
typedef unsigned int UINT_PTR;
typedef long LONG_PTR;
typedef unsigned long ULONG_PTR;
typedef unsigned long DWORD_PTR;
typedef UINT_PTR WPARAM;
typedef LONG_PTR LPARAM;
typedef LONG_PTR LRESULT;

// Distinct incomplete structs make HMODULE and HWND separate pointer types that do not convert
// into each other.
struct HINSTANCE__;
typedef HINSTANCE__* HINSTANCE;
typedef HINSTANCE HMODULE;
struct HWND__;
typedef HWND__* HWND;
typedef int(WINAPI* FARPROC)();

// Pointer-sized casts between handles, UINT_PTR and ULONG_PTR assume 4-byte pointers.
static_assert(sizeof(void*) == 4, "the libraries and their tests are 32-bit only");
static_assert(sizeof(DWORD) == 4 && sizeof(LONG) == 4);

#define TRUE 1
#define FALSE 0
#define MAX_PATH 260
// An all-ones pointer, distinct from null, which some Windows calls return on failure.
#define INVALID_HANDLE_VALUE ((HANDLE)(LONG_PTR)-1)

#define PAGE_NOACCESS 0x01
#define PAGE_READONLY 0x02
#define PAGE_READWRITE 0x04
#define PAGE_WRITECOPY 0x08
#define PAGE_EXECUTE 0x10
#define PAGE_EXECUTE_READ 0x20
#define PAGE_EXECUTE_READWRITE 0x40
#define PAGE_EXECUTE_WRITECOPY 0x80
#define PAGE_GUARD 0x100

#define MEM_COMMIT 0x1000
#define MEM_RESERVE 0x2000
#define MEM_RELEASE 0x8000
#define MEM_FREE 0x10000
#define MEM_PRIVATE 0x20000

#define MB_OK 0x0
#define MB_ICONERROR 0x10
// Windows defines this pair and the two below as aliases of the same bit values.
#define MB_ICONHAND 0x10
#define MB_ICONWARNING 0x30
#define MB_ICONEXCLAMATION 0x30
#define MB_ICONINFORMATION 0x40
#define IDOK 1

#define DLL_PROCESS_DETACH 0
#define DLL_PROCESS_ATTACH 1
#define DLL_THREAD_ATTACH 2
#define DLL_THREAD_DETACH 3

#define LOAD_WITH_ALTERED_SEARCH_PATH 0x00000008

// Values that GetLastError can return after a failed call.
#define ERROR_SUCCESS 0L
#define ERROR_FILE_NOT_FOUND 2L
#define ERROR_PATH_NOT_FOUND 3L
#define ERROR_ACCESS_DENIED 5L
#define ERROR_INVALID_HANDLE 6L
#define ERROR_NOT_ENOUGH_MEMORY 8L
#define ERROR_INVALID_PARAMETER 87L
#define ERROR_INSUFFICIENT_BUFFER 122L
#define ERROR_MOD_NOT_FOUND 126L
#define ERROR_PROC_NOT_FOUND 127L
#define ERROR_BAD_EXE_FORMAT 193L
#define ERROR_INVALID_ADDRESS 487L
#define ERROR_NOACCESS 998L
#define ERROR_INVALID_FLAGS 1004L
#define ERROR_NO_UNICODE_TRANSLATION 1113L
#define ERROR_DLL_INIT_FAILED 1114L

// CP_ACP selects the ANSI code page, Windows-1252 here.
#define CP_ACP 0
#define CP_UTF8 65001
// With these flags, a conversion fails on invalid input with ERROR_NO_UNICODE_TRANSLATION instead
// of substituting characters.
#define MB_ERR_INVALID_CHARS 0x00000008
#define WC_ERR_INVALID_CHARS 0x00000080

// Seven 4-byte fields, 28 bytes on i386. State takes MEM_COMMIT, MEM_RESERVE or MEM_FREE, and
// Protect takes the PAGE_* values.
typedef struct _MEMORY_BASIC_INFORMATION {
    PVOID BaseAddress;
    PVOID AllocationBase;
    DWORD AllocationProtect;
    SIZE_T RegionSize;
    DWORD State;
    DWORD Protect;
    DWORD Type;
} MEMORY_BASIC_INFORMATION, *PMEMORY_BASIC_INFORMATION;
