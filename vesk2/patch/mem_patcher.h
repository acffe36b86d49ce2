#pragma once
// Patch groups: every fixed change vesk2 makes to the host keeps the bytes it replaced, so that a
// whole group can be taken back at once. A protection change that fails skips that entry; a
// restore that fails keeps its record (and says so on standard output) so the group can try again.
// Every write window is read-write-execute: other host threads may run code on the same page.
#include <cstdint>
#include <memory>
#include <vector>

namespace vesk2 {

// Queues complete patches (address and new bytes) and writes or takes back all of them together.
class KRMemPatcher2 {
public:
    struct Patch {
        uint32_t address = 0;
        std::vector<uint8_t> new_bytes;
        std::vector<uint8_t> saved_bytes;
        uint32_t size = 0;
        bool applied = false;
    };

    // Keeps a copy of the bytes at `address` and of `bytes`; writes nothing.
    void add(uint32_t address, const uint8_t* bytes, uint32_t size);
    // Writes every queued patch that is not applied yet, in add order.
    void apply_all();
    // Puts the saved bytes of every applied patch back, newest first, and drops every record
    // except those whose bytes could not go back.
    void restore_all();

    const std::vector<std::shared_ptr<Patch>>& patches() const { return patches_; }
    bool empty() const { return patches_.empty(); }

private:
    std::vector<std::shared_ptr<Patch>> patches_;
};

// Keeps the bytes about to be overwritten; its callers or its jump hook do the writing.
class KRMemPatcher {
public:
    struct Patch {
        uint32_t address = 0;
        std::vector<uint8_t> saved_bytes;
    };

    void save(uint32_t address, uint32_t size);
    // Protect, save, store the value bytes, unprotect; nothing at all when the
    // protection cannot be changed.
    void write(uint32_t address, const uint8_t* value, uint32_t width);
    template <class T>
    void write_value(uint32_t address, const T& value) {
        write(address, reinterpret_cast<const uint8_t*>(&value), sizeof(T));
    }
    // Saves `size` bytes and writes a 5-byte jump to `target` with NOPs up to `size` (>= 5). When
    // the protection cannot be changed the record stays (it holds the unchanged bytes) and
    // nothing is written.
    void hook(uint32_t address, uint32_t target, uint32_t size);
    // Puts every record's bytes back, newest first, and drops every record except those whose
    // bytes could not go back.
    void restore_all();

    const std::vector<std::shared_ptr<Patch>>& patches() const { return patches_; }
    bool empty() const { return patches_.empty(); }

private:
    std::vector<std::shared_ptr<Patch>> patches_;
};

// NOPs `count` bytes one at a time, each kept as its own one-byte record in `group`.
void nop_fill(KRMemPatcher& group, uint32_t address, uint32_t count);

}  // namespace vesk2
