/*
 * Maps the Windows error codes the loader meets to the system's wording, followed by the number in
 * parentheses, as in "the specified module could not be found (126)". Any other code yields only
 * "error" and its number.
 */
#include "sim/programs/windows_error_text.h"

namespace sim {

std::string windows_error_text(DWORD code) {
    const char* text = nullptr;
    switch (code) {
        case ERROR_FILE_NOT_FOUND: text = "the system cannot find the file specified"; break;
        case ERROR_PATH_NOT_FOUND: text = "the system cannot find the path specified"; break;
        case ERROR_ACCESS_DENIED: text = "access is denied"; break;
        case ERROR_NOT_ENOUGH_MEMORY: text = "not enough memory resources are available to process this command"; break;
        case ERROR_INVALID_PARAMETER: text = "the parameter is incorrect"; break;
        case ERROR_MOD_NOT_FOUND: text = "the specified module could not be found"; break;
        case ERROR_PROC_NOT_FOUND: text = "the specified procedure could not be found"; break;
        case ERROR_BAD_EXE_FORMAT: text = "the file is not a valid Win32 application"; break;
        case ERROR_NOACCESS: text = "invalid access to memory location"; break;
        case ERROR_DLL_INIT_FAILED: text = "a dynamic link library (DLL) initialization routine failed"; break;
        // Unlisted codes return early, without parentheses: 1234 gives "error 1234".
        default: return "error " + std::to_string(code);
    }
    // text is non-null here, since every listed case sets it and the default case returns.
    return std::string(text) + " (" + std::to_string(code) + ")";
}

}  // namespace sim
