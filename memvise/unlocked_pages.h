#pragma once
// Lifts the protection of the pages a section writes to and puts each page's own protection back,
// page by page, so a write that crosses from read-only data into data leaves both as they were.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace memvise {

// The granularity of VirtualProtect on 32-bit Windows.
inline constexpr uint32_t kPageSize = 0x1000;

class UnlockedPages {
public:
    UnlockedPages() = default;
    UnlockedPages(const UnlockedPages&) = delete;
    UnlockedPages& operator=(const UnlockedPages&) = delete;
    ~UnlockedPages() { restore(); }

    // Makes the pages of [address, address + length) writable and executable (copy-on-write),
    // each once however many ranges touch it. False when a page refuses or the range runs past the
    // end of the address space; the pages unlocked before stay in the record for restore().
    bool unlock(uint32_t address, size_t length);
    // Puts back every unlocked page's own protection, the last unlocked first.
    void restore();

private:
    struct Page {
        uint32_t start;
        unsigned long protect;  // the page's protection before unlock
    };
    std::vector<Page> pages_;
};

}  // namespace memvise
