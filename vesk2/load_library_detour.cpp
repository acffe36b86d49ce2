#include "vesk2/load_library_detour.h"

namespace vesk2 {

LoadLibraryWFn true_load_library = &LoadLibraryW;

HMODULE WINAPI load_library_detour(LPCWSTR file_name) {
    HMODULE module = true_load_library(file_name);
    // The rollback-mod support examines `module` here.
    return module;
}

}  // namespace vesk2
