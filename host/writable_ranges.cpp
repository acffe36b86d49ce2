/*
 * Records the protection of every committed region inside each given range, then makes each whole
 * range read-write-execute; the destructor sets every recorded region back to its own protection,
 * so a range that spans several protections comes back as it was.
 */
#include "host/writable_ranges.h"

#include "platform/win.h"

namespace host {

WritableRanges::WritableRanges(std::initializer_list<ImageRange> ranges) {
    for (const ImageRange& range : ranges) {
        // Record each region of equal protection, so that restoring does not spread the first
        // page's protection over the rest.
        uint32_t at = range.start;
        while (at < range.end()) {
            MEMORY_BASIC_INFORMATION info;
            if (VirtualQuery(reinterpret_cast<LPCVOID>(static_cast<uintptr_t>(at)), &info, sizeof info) == 0 ||
                info.State != MEM_COMMIT) {
                // An uncommitted or unqueryable region stops the walk for this range only.
                ok_ = false;
                break;
            }
            uint32_t region_end = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(info.BaseAddress) + info.RegionSize);
            // Clamped to the range's end: a range ending at 0x1800 inside a region that ends at
            // 0x2000 records only up to 0x1800.
            uint32_t length = (region_end > range.end() ? range.end() : region_end) - at;
            saved_.push_back({at, length, info.Protect});
            at += length;
        }
        DWORD old = 0;
        if (!VirtualProtect(reinterpret_cast<LPVOID>(static_cast<uintptr_t>(range.start)), range.length,
                            PAGE_EXECUTE_READWRITE, &old))
            ok_ = false;
    }
}

WritableRanges::~WritableRanges() {
    for (const Region& r : saved_) {
        DWORD old = 0;
        VirtualProtect(reinterpret_cast<LPVOID>(static_cast<uintptr_t>(r.start)), r.length, r.protect, &old);
    }
}

}  // namespace host
