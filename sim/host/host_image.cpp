/*
 * Builds the simulated host image: a fixed-address anonymous mapping from the image base to the
 * end of the data range, filled with int3, written with the host content and then protected
 * section by section. The constructor keeps a copy of the finished bytes as the pristine image.
 * reset copies it back and reapplies the protections, and the diff functions compare the live
 * bytes against it or against a snapshot. The single instance is built on first use.
 */
#include "sim/host/host_image.h"

#include <sys/mman.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/image.h"
#include "platform/win.h"
#include "sim/host/host_content.h"

namespace sim {

namespace {

constexpr uint32_t kMapStart = host::kImageBase;
constexpr uint32_t kMapEnd = host::kData.end();
constexpr uint8_t kFill = 0xCC;  // int3

uint8_t* image_at(uint32_t address) { return reinterpret_cast<uint8_t*>(static_cast<uintptr_t>(address)); }

}  // namespace

HostImage& HostImage::instance() {
    static HostImage image;
    return image;
}

HostImage::HostImage() {
    map();
    build_host_content();
    apply_protections();
    pristine_.assign(image_at(kMapStart), image_at(kMapEnd));
}

void HostImage::map() {
    void* want = image_at(kMapStart);
    // MAP_FIXED_NOREPLACE fails instead of replacing an existing mapping, so an address clash
    // aborts here rather than overwriting other memory.
    void* got = ::mmap(want, kMapEnd - kMapStart, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE,
                       -1, 0);
    if (got != want) {
        std::fprintf(stderr, "sim: cannot map the host image at 0x%X (got %p): the address range is taken\n", kMapStart, got);
        std::abort();
    }
    std::memset(want, kFill, kMapEnd - kMapStart);
}

void HostImage::apply_protections() {
    DWORD old;
    // The range before the code section becomes read-only; each section then gets its own
    // protection.
    VirtualProtect(image_at(kMapStart), host::kCode.start - kMapStart, PAGE_READONLY, &old);
    VirtualProtect(image_at(host::kCode.start), host::kCode.length, PAGE_EXECUTE_READ, &old);
    VirtualProtect(image_at(host::kReadOnlyData.start), host::kReadOnlyData.length, PAGE_READONLY, &old);
    VirtualProtect(image_at(host::kData.start), host::kData.length, PAGE_READWRITE, &old);
}

void HostImage::reset() {
    DWORD old;
    // Makes the whole range writable first, so the copy can go over read-only and code pages.
    VirtualProtect(image_at(kMapStart), kMapEnd - kMapStart, PAGE_READWRITE, &old);
    std::memcpy(image_at(kMapStart), pristine_.data(), pristine_.size());
    apply_protections();
}

// .at throws std::out_of_range outside the image; an address below the base wraps to a large index
// and throws too.
uint8_t HostImage::pristine(uint32_t address) const { return pristine_.at(address - kMapStart); }

std::vector<uint8_t> HostImage::snapshot() const { return std::vector<uint8_t>(image_at(kMapStart), image_at(kMapEnd)); }

std::vector<ByteDiff> HostImage::diff_from(const std::vector<uint8_t>& old) const {
    std::vector<ByteDiff> out;
    const uint8_t* now = image_at(kMapStart);
    // Compares only old.size() bytes from the base, so the snapshot is expected to cover the whole
    // image.
    for (uint32_t i = 0; i < old.size(); ++i) {
        if (now[i] == old[i]) continue;
        uint32_t j = i;
        uint32_t last_diff = i;
        // Extends the range while fewer than 8 bytes have passed since the last difference, and
        // ends it at that last differing byte. Differences at 0 and 5 give one six-byte range; at
        // 0 and 9 they give two ranges.
        while (j < old.size() && j - last_diff < 8) {
            if (now[j] != old[j]) last_diff = j;
            ++j;
        }
        ByteDiff d;
        d.address = kMapStart + i;
        d.before.assign(old.begin() + i, old.begin() + last_diff + 1);
        d.after.assign(now + i, now + last_diff + 1);
        out.push_back(std::move(d));
        // Resumes at the last differing byte; the loop's ++i then moves past it.
        i = last_diff;
    }
    return out;
}

std::string hex(const std::vector<uint8_t>& bytes) {
    std::string s;
    char buf[4];
    for (size_t i = 0; i < bytes.size(); ++i) {
        // The first byte gets no leading space; buf holds a space, two digits and the terminator.
        std::snprintf(buf, sizeof buf, i ? " %02X" : "%02X", bytes[i]);
        s += buf;
    }
    return s;
}

}  // namespace sim
