#pragma once
// What the demo's exit code tells; the README lists the same table.
namespace demo {

enum ExitCode : int {
    kEveryModStarted = 0,   // every listed mod loaded and started, nothing ended the process
    kModNotStarted = 1,     // a listed mod did not load, refused the host build or did not start
    kBadArguments = 2,      // wrong arguments or no such folder: the usage line is printed
    kModEndedProcess = 3,   // a mod ended the process (ExitProcess), after its message box
    kCrashed = 4,           // a fault inside a mod or in host code (or an interrupt) stopped the session
    kNoGameFolder = 5,      // the scratch game folder could not be made
};

}  // namespace demo
