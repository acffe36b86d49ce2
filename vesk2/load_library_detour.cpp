#include "vesk2/load_library_detour.h"

#include "vesk2/netplay/rollback_mod.h"

namespace vesk2 {

LoadLibraryWFn true_load_library = &LoadLibraryW;

HMODULE WINAPI load_library_detour(LPCWSTR file_name) {
    HMODULE module = true_load_library(file_name);
    try {
        on_library_loaded(file_name, module);
    } catch (...) {
        // The caller gets its module whatever the rollback-mod support could not do.
    }
    return module;
}

}  // namespace vesk2
