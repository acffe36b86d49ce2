#pragma once
// The host code at the sites vesk2's start-up writes, and helpers that run it for the demo.
#include <string>

namespace sim {

// Places the host bytes of vesk2's start-up sites (called while the image is built).
void place_vesk2_sites();

// Runs the host's title code (push of the title, then the title site) with `title` as the
// host's title text, and answers the text the host goes on with: the title itself, or the title
// with the suffix when vesk2's title hook is in place. Empty when the run did not finish.
std::string run_title_site(const std::string& title);

}  // namespace sim
