#pragma once
// A jump hook from a host site into a hook stub, kept in a group that saves what it replaces.
#include <memory>

#include "hook/stub.h"
#include "vesk2/patch/mem_patcher.h"

namespace vesk2 {

// A stub that could not be built leaves its site alone.
inline void hook_stub(KRMemPatcher& group, uint32_t site, const std::unique_ptr<hook::Stub>& stub, uint32_t length) {
    if (stub) group.hook(site, stub->entry(), length);
}

}  // namespace vesk2
