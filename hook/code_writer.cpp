/*
 * Writes into host code at 32-bit addresses: raw bytes, and E9 jumps or E8 calls built by one
 * helper that pads the replaced length with NOPs. write_bytes makes every page the range touches
 * writable first, copies only when all of them were, restores each page's old protection and
 * flushes the instruction cache, so jump and call writes share that path.
 */
#include "hook/code_writer.h"

#include <cstring>

#include "platform/win.h"

namespace hook {

namespace {

std::vector<uint8_t> branch_bytes(uint8_t opcode, uint32_t site, uint32_t target, uint32_t length) {
    // The buffer is at least 5 bytes, so any length still yields a whole instruction: length 7
    // gives the opcode, four rel32 bytes and two NOPs.
    std::vector<uint8_t> out(length < kRel32Length ? kRel32Length : length, kNop);
    out[0] = opcode;
    int32_t rel = rel32(site, target);
    std::memcpy(out.data() + 1, &rel, sizeof rel);
    return out;
}

}  // namespace

std::vector<uint8_t> read_bytes(uint32_t address, uint32_t length) {
    const auto* p = reinterpret_cast<const uint8_t*>(static_cast<uintptr_t>(address));
    return std::vector<uint8_t>(p, p + length);
}

bool write_bytes(uint32_t address, const uint8_t* bytes, uint32_t length) {
    if (length == 0) return true;
    auto* target = reinterpret_cast<void*>(static_cast<uintptr_t>(address));
    // The range may span pages of different protections: lift and restore each page on its own.
    constexpr uint32_t kPage = 0x1000;
    struct Saved {
        uint32_t page;
        DWORD protect;
    };
    std::vector<Saved> saved;
    bool ok = true;
    // From the page of the first byte to the page of the last: address 0x1FFE with length 4
    // touches pages 0x1000 and 0x2000.
    for (uint32_t page = address & ~(kPage - 1); page <= ((address + length - 1) & ~(kPage - 1)); page += kPage) {
        DWORD old = 0;
        if (!VirtualProtect(reinterpret_cast<LPVOID>(static_cast<uintptr_t>(page)), kPage, PAGE_EXECUTE_READWRITE, &old)) {
            ok = false;
            break;
        }
        saved.push_back({page, old});
        // Stops when the next page would wrap past the top of the 32-bit address space, so the
        // loop ends at the last page.
        if (page + kPage < page) break;
    }
    // Copies only if every page was lifted; the pages already lifted are put back below either
    // way.
    if (ok) std::memcpy(target, bytes, length);
    for (const Saved& s : saved) {
        DWORD ignored = 0;
        VirtualProtect(reinterpret_cast<LPVOID>(static_cast<uintptr_t>(s.page)), kPage, s.protect, &ignored);
    }
    if (ok) FlushInstructionCache(GetCurrentProcess(), target, length);
    return ok;
}

bool write_bytes(uint32_t address, const std::vector<uint8_t>& bytes) {
    return write_bytes(address, bytes.data(), static_cast<uint32_t>(bytes.size()));
}

std::vector<uint8_t> jump_bytes(uint32_t site, uint32_t target, uint32_t length) {
    return branch_bytes(kJmpRel32, site, target, length);
}

std::vector<uint8_t> call_bytes(uint32_t site, uint32_t target, uint32_t length) {
    return branch_bytes(kCallRel32, site, target, length);
}

bool write_jump(uint32_t site, uint32_t target, uint32_t length) {
    return write_bytes(site, jump_bytes(site, target, length));
}

bool write_call(uint32_t site, uint32_t target, uint32_t length) {
    return write_bytes(site, call_bytes(site, target, length));
}

}  // namespace hook
