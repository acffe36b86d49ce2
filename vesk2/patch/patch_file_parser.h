#pragma once
// Patch files: function blocks of assembly text and the host sites that enter them.
#include <cstddef>
#include <string>

#include "vesk2/patch/patch_types.h"

namespace vesk2 {

// Prints the header, reads the file at the Windows path and parses it into `patches`; prints the
// patch count. False for an empty path, a missing or unreadable file, or a failed parse.
bool parse_file(PatchMap& patches, const std::wstring& path);

// Parses patch-file text into `patches`; a UTF-8 byte-order mark at its start is skipped. True
// when no syntax error stopped the parse and at least one patch is left.
bool parse_patch_text(const char* text, size_t length, PatchMap& patches);

}  // namespace vesk2
