#include "nextvesk/open_file_hook.h"

#include <string>

#include "host/file_reader.h"
#include "nextvesk/pattern/pattern_substitution.h"

namespace nextvesk {

bool open_file_hook(host::IFileReader** out, const char* path) noexcept {
    try {
        std::string name;
        if (out == nullptr || !substitutes(path, &name)) return host::game_open_file(out, path);
        if (*out != nullptr) {
            host::file_reader::destroy(*out, host::file_reader::kFreeObject);
            *out = nullptr;
        }
        *out = create_file_proxy(name.c_str());
        // No proxy (the host allocator failed) is a failed open, never a success with nothing.
        return *out != nullptr;
    } catch (...) {
        // Nothing may unwind into the host's frame; an open that could not be served failed.
        return false;
    }
}

}  // namespace nextvesk
