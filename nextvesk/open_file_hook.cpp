#include "nextvesk/open_file_hook.h"

namespace nextvesk {

// Every path goes on to the host's own routine, unchanged, as it does for any file that is not a
// generated pattern file; the pattern substitution takes its place here.
bool open_file_hook(host::IFileReader** out, const char* path) noexcept { return host::game_open_file(out, path); }

}  // namespace nextvesk
