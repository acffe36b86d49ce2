#pragma once
// Jumps from host sites into hook stubs, for both kinds of patch group. A stub that could not be
// built leaves its site alone.
#include <memory>
#include <vector>

#include "hook/code_writer.h"
#include "hook/stub.h"
#include "vesk2/patch/mem_patcher.h"

namespace vesk2 {

// Queued in a group that writes its patches together.
inline void queue_jump(KRMemPatcher2& group, uint32_t site, const std::unique_ptr<hook::Stub>& stub, uint32_t length) {
    if (!stub) return;
    std::vector<uint8_t> jump = hook::jump_bytes(site, stub->entry(), length);
    group.add(site, jump.data(), length);
}

// Written at once, in a group that saves what it replaces.
inline void hook_stub(KRMemPatcher& group, uint32_t site, const std::unique_ptr<hook::Stub>& stub, uint32_t length) {
    if (stub) group.hook(site, stub->entry(), length);
}

}  // namespace vesk2
