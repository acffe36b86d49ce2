#pragma once
// A jump from a host site into a hook stub, queued in a group that writes its patches together.
#include <memory>
#include <vector>

#include "hook/stub.h"
#include "vesk2/patch/mem_patcher.h"

namespace vesk2 {

// A stub that could not be built leaves its site alone.
inline void queue_jump(KRMemPatcher2& group, uint32_t site, const std::unique_ptr<hook::Stub>& stub, uint32_t length) {
    if (!stub) return;
    std::vector<uint8_t> jump = jump_patch_bytes(site, stub->entry(), length);
    group.add(site, jump.data(), length);
}

}  // namespace vesk2
