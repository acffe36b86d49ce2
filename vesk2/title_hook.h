#pragma once
// The window-title suffix: a hook in the host's start-up code swaps the title text it has just
// pushed for the same text followed by " [VESK2 v" + version + "]".
#include <string>

namespace vesk2 {

extern std::string title_text;  // the last title built

// title_text := host title + " [VESK2 v" + format_version(own_version) + "]"; answers its text.
// Called by the hook with the host's title; on any failure the host's own text is kept.
const char* build_title_text(const char* host_title) noexcept;

// Writes the hook unless it is in place already (title group).
void install_title_hook();
// Takes the hook out (nothing happens when it is not installed).
void remove_title_hook();

}  // namespace vesk2
