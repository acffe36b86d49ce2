#pragma once
// Redirecting whole functions, in transactions: attach and detach requests are collected between
// transaction_begin and transaction_commit and then written together, or not at all.
//
// Attaching decodes the target's first instructions until 5 bytes are covered, moves them into
// a trampoline (relative branches re-aimed), and writes a 5-byte jump to the detour over them;
// the caller's pointer then points to the trampoline, which calls the original function.
// Code that cannot be moved safely (a function shorter than the jump, a branch back into the
// moved bytes, loop/jecxz forms) is refused with an error and nothing is written.
#include <cstdint>
#include <string>

#include "platform/win.h"

namespace hook::detour {

// Answers in the Windows style.
inline constexpr long kNoError = 0;
inline constexpr long kInvalidHandle = 6;        // null pointer or pointer to null
inline constexpr long kInvalidBlock = 9;         // the target's code cannot be moved
inline constexpr long kNotEnoughMemory = 8;      // no trampoline
inline constexpr long kInvalidOperation = 4317;  // no open transaction, or one already open

long restore_after_with();
long transaction_begin();
long update_thread(HANDLE thread);
// *pointer: the function to detour; replaced by the trampoline at commit.
long attach(void** pointer, void* detour);
// *pointer: the trampoline attach gave; replaced by the original function at commit.
long detach(void** pointer, void* detour);
long transaction_commit();
long transaction_abort();

// Why the last failed call failed.
std::string last_error();

template <class F>
void** pointer_of(F* pointer_to_function) {
    return reinterpret_cast<void**>(pointer_to_function);
}

}  // namespace hook::detour
