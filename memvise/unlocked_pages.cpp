/*
 * Lifts protection page by page, recording each page's former protection only the first time any
 * range touches it; restore reapplies the records over whole pages, newest first, and empties
 * them, so a later unlock starts afresh.
 */
#include "memvise/unlocked_pages.h"

#include <algorithm>

#include "platform/win.h"

namespace memvise {

namespace {
void* at(uint64_t address) { return reinterpret_cast<void*>(static_cast<uintptr_t>(address)); }
}  // namespace

bool UnlockedPages::unlock(uint32_t address, size_t length) {
    if (length == 0) return true;
    uint64_t end = uint64_t{address} + length;
    if (end > uint64_t{UINT32_MAX} + 1) return false;
    // Address 0x401FFE with length 4 touches pages 0x401000 and 0x402000; the first gets 0x401FFE
    // to 0x402000, the second 0x402000 to 0x402002.
    for (uint64_t page = address & ~uint64_t{kPageSize - 1}; page < end; page += kPageSize) {
        bool known = std::any_of(pages_.begin(), pages_.end(), [&](const Page& p) { return p.start == page; });
        if (known) continue;
        uint64_t from = std::max<uint64_t>(page, address);
        uint64_t to = std::min<uint64_t>(page + kPageSize, end);
        DWORD old = 0;
        if (!VirtualProtect(at(from), static_cast<SIZE_T>(to - from), PAGE_EXECUTE_WRITECOPY, &old)) return false;
        pages_.push_back(Page{static_cast<uint32_t>(page), old});
    }
    return true;
}

void UnlockedPages::restore() {
    for (auto it = pages_.rbegin(); it != pages_.rend(); ++it) {
        DWORD ignored = 0;
        VirtualProtect(at(it->start), kPageSize, static_cast<DWORD>(it->protect), &ignored);
    }
    pages_.clear();
}

}  // namespace memvise
