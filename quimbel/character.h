#pragma once
// Quimbel: the host's Zandu player with seven methods and two object-list methods overridden.
// Each override runs Zandu's own host method inside a patched call with that method's list.
#include <string>

#include "quimbel/vesklib.h"

namespace quimbel {

// Module attach: the vtables' forwarders, then the fragment file at `fragment_path` (a Windows
// path). A missing or invalid file is reported once and leaves every list empty, so the
// character plays as the host's Zandu.
void attach_module(const std::wstring& fragment_path) noexcept;
void detach_module() noexcept;

// Builds a Quimbel in host memory; null on a null record, a null allocation or a failure.
void* build_character(const void* record) noexcept;

const vesklib::Slot* quimbel_vtable();
const vesklib::Slot* quimbel_object_list_vtable();

}  // namespace quimbel
