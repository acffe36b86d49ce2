#pragma once
// Windows and timers: the game window's title and the timers that fire from a thread's message
// loop. The stand-in has no real windows; the simulator creates them and pumps the messages.
#include "platform/linux/win_types.h"

#define WM_TIMER 0x0113

typedef void(CALLBACK* TIMERPROC)(HWND window, UINT message, UINT_PTR timer_id, DWORD time);

KR_WINAPI_DECL UINT_PTR WINAPI SetTimer(HWND window, UINT_PTR timer_id, UINT elapse, TIMERPROC procedure);
KR_WINAPI_DECL BOOL WINAPI KillTimer(HWND window, UINT_PTR timer_id);
KR_WINAPI_DECL HWND WINAPI FindWindowA(LPCSTR class_name, LPCSTR window_name);
KR_WINAPI_DECL int WINAPI GetWindowTextA(HWND window, LPSTR text, int max_count);
KR_WINAPI_DECL int WINAPI GetWindowTextLengthA(HWND window);
KR_WINAPI_DECL BOOL WINAPI SetWindowTextA(HWND window, LPCSTR text);
KR_WINAPI_DECL DWORD WINAPI GetTickCount();
