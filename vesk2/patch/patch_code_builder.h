#pragma once
// Turns a parsed patch into running code: the host instructions its entry jump covers are kept
// as bytes and text, its function is assembled into executable memory behind a jump at the site,
// and the kept bytes go back on removal.
#include <memory>

#include "vesk2/patch/patch_types.h"

namespace vesk2 {

// Decodes and keeps the host instructions the entry jump will cover.
bool prepare_patch(const std::shared_ptr<patch_s>& patch);
// Builds the patch code; `guarded` runs the function only for the side `current_side` holds now
// and the displaced instructions for the other; without `write_jump` the host is left untouched.
bool insert_patch(const std::shared_ptr<patch_s>& patch, bool guarded, bool write_jump);
// Puts the kept host bytes back at the site; false (after its message) when the site's
// protection cannot be changed and the entry jump stays.
bool remove_patch(const std::shared_ptr<patch_s>& patch);

}  // namespace vesk2
