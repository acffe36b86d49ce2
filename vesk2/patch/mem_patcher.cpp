#include "vesk2/patch/mem_patcher.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "hook/code_writer.h"
#include "platform/win.h"

namespace vesk2 {

namespace {

// Host threads keep running code on the pages vesk2 writes (the network code's pages are patched
// while its threads run), so a page being written stays executable.
constexpr DWORD kWriteWindow = PAGE_EXECUTE_READWRITE;

uint8_t* at(uint32_t address) { return reinterpret_cast<uint8_t*>(static_cast<uintptr_t>(address)); }

std::vector<uint8_t> copy_at(uint32_t address, uint32_t size) {
    const uint8_t* p = at(address);
    return std::vector<uint8_t>(p, p + size);
}

// Lifts the protection of [address, address + size) and puts the old one back when it ends.
class Unprotected {
public:
    Unprotected(uint32_t address, uint32_t size, DWORD protection) : address_(address), size_(size) {
        ok_ = VirtualProtect(at(address), size, protection, &old_) != FALSE;
    }
    ~Unprotected() {
        if (!ok_) return;
        DWORD ignored = 0;
        VirtualProtect(at(address_), size_, old_, &ignored);
    }
    Unprotected(const Unprotected&) = delete;
    Unprotected& operator=(const Unprotected&) = delete;
    bool ok() const { return ok_; }

private:
    uint32_t address_, size_;
    DWORD old_ = 0;
    bool ok_ = false;
};

// A record whose bytes cannot go back stays in its group, so a later restore can try again; the
// host would otherwise keep a jump into code that is about to be unloaded.
void report_stuck_restore(uint32_t address, size_t size) {
    std::printf("[error] cannot restore %u bytes at %x: the protection change failed\n", static_cast<unsigned>(size),
                address);
}

// Restores the newest record first, so records over the same bytes end at the oldest saved
// bytes; a record whose restore fails is kept, the others are dropped.
template <class Patch, class Restore>
void restore_newest_first(std::vector<std::shared_ptr<Patch>>& patches, Restore restore) {
    std::vector<std::shared_ptr<Patch>> kept;
    for (auto it = patches.rbegin(); it != patches.rend(); ++it)
        if (!restore(**it)) kept.push_back(*it);
    std::reverse(kept.begin(), kept.end());
    patches = std::move(kept);
}

}  // namespace

void KRMemPatcher2::add(uint32_t address, const uint8_t* bytes, uint32_t size) {
    auto patch = std::make_shared<Patch>();
    patch->address = address;
    patch->saved_bytes = copy_at(address, size);
    patch->new_bytes.assign(bytes, bytes + size);
    patch->size = size;
    patches_.push_back(std::move(patch));
}

void KRMemPatcher2::apply_all() {
    for (const auto& patch : patches_) {
        if (patch->applied) continue;
        Unprotected guard(patch->address, patch->size, kWriteWindow);
        if (!guard.ok()) continue;
        std::memcpy(at(patch->address), patch->new_bytes.data(), patch->size);
        patch->applied = true;
    }
}

void KRMemPatcher2::restore_all() {
    restore_newest_first(patches_, [](Patch& patch) {
        if (!patch.applied) return true;
        Unprotected guard(patch.address, patch.size, kWriteWindow);
        if (!guard.ok()) {
            report_stuck_restore(patch.address, patch.size);
            return false;
        }
        std::memcpy(at(patch.address), patch.saved_bytes.data(), patch.size);
        patch.applied = false;
        return true;
    });
}

void KRMemPatcher::save(uint32_t address, uint32_t size) {
    auto patch = std::make_shared<Patch>();
    patch->address = address;
    patch->saved_bytes = copy_at(address, size);
    patches_.push_back(std::move(patch));
}

void KRMemPatcher::write(uint32_t address, const uint8_t* value, uint32_t width) {
    Unprotected guard(address, width, kWriteWindow);
    if (!guard.ok()) return;
    save(address, width);
    std::memcpy(at(address), value, width);
}

void KRMemPatcher::hook(uint32_t address, uint32_t target, uint32_t size) {
    if (size < 5) return;  // a jump does not fit: leave the host alone
    save(address, size);
    Unprotected guard(address, size, kWriteWindow);
    if (!guard.ok()) return;
    std::vector<uint8_t> jump = hook::jump_bytes(address, target, size);
    std::memcpy(at(address), jump.data(), size);
}

void KRMemPatcher::restore_all() {
    restore_newest_first(patches_, [](Patch& patch) {
        Unprotected guard(patch.address, static_cast<uint32_t>(patch.saved_bytes.size()), kWriteWindow);
        if (!guard.ok()) {
            report_stuck_restore(patch.address, patch.saved_bytes.size());
            return false;
        }
        std::memcpy(at(patch.address), patch.saved_bytes.data(), patch.saved_bytes.size());
        return true;
    });
}

void nop_fill(KRMemPatcher& group, uint32_t address, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) {
        Unprotected guard(address + i, 1, kWriteWindow);
        if (!guard.ok()) continue;
        group.save(address + i, 1);
        *at(address + i) = 0x90;
    }
}

}  // namespace vesk2
