#pragma once
// The demo runs its session in a process of its own, as the game would run: a mod may end that
// process (ExitProcess) or crash it. The supervisor outlives it, passes its output through line by
// line with the author's paths added, removes the scratch game folder whatever happened, and
// ends with one line saying how the session ended.
#include <functional>

#include "sim/demo/author_paths.h"

namespace demo {

// `session` runs in the child and returns its exit code (it writes its verdict into the shared
// session record). Returns the demo's exit code (demo_exit_codes.h).
int supervise(const std::function<int()>& session, const AuthorPaths& paths);

}  // namespace demo
