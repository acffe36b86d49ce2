#pragma once
// The Windows API surface the libraries use. On Windows it is the real one; elsewhere the
// stand-in of this folder declares the same subset with the same signatures.
#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#include <shlwapi.h>
#else
#include "platform/linux/win_types.h"
#include "platform/linux/win_api.h"
#endif
