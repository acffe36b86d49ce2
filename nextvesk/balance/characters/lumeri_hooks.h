#pragma once
// Lumeri's hook set: mostly immediates and host jumps, the thrown edge's defaults and its range
// checks, and the dancing star sword's persistence.
#include "hook/reg_frame.h"

namespace nextvesk::balance {

void lumeri_thrown_edge_body(hook::RegFrame* frame) noexcept;
// The object the host holds in ecx at the site.
void lumeri_sword_persist_body(hook::RegFrame* frame) noexcept;

}  // namespace nextvesk::balance
