#pragma once
// The records a patch-file parse produces and the code builder fills in.
#include <asmjit/core.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vesk2 {

// One function block of a patch file.
struct func_s {
    uint64_t line_number = 0;
    std::string name;
    std::string body;  // body lines as they stand in the file, each with its own line end
    uint32_t body_line_count = 0;
    std::vector<uint64_t> body_lines;  // the file line of each body line, so assembly errors can name it
    uint32_t use_count = 0;
};

// One patch line: a host site and the function entered there.
struct patch_s {
    uint32_t address = 0;
    uint32_t space_size = 5;
    uint32_t displaced_length = 0;     // set by prepare_patch
    std::string displaced_code;        // set by prepare_patch
    asmjit::CodeHolder code_holder;    // the saved host bytes, set by prepare_patch
    std::string function_name;
    std::shared_ptr<func_s> function;
    bool installed = false;
    uint64_t line_number = 0;
    std::shared_ptr<asmjit::JitAllocator> executable_memory;  // set by insert_patch
    uint32_t block = 0, block_size = 0;  // where insert_patch put the code, so a fault there can be told
    std::wstring file;                   // the patch file it came from, set by parse_file
};

// Patches by address, visited in ascending address order.
using PatchMap = std::map<uint64_t, std::shared_ptr<patch_s>>;

}  // namespace vesk2
