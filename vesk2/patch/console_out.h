#pragma once
// The patch engine's messages: plain text on standard output (the debug console when it is open).
#include <cstdio>
#include <string_view>

namespace vesk2 {

inline void print_text(std::string_view text) { std::fwrite(text.data(), 1, text.size(), stdout); }

}  // namespace vesk2
