// The build step of `make run` on a build folder it built before: make is asked again only when
// something the demo and netplay are built from, or something that build made, changed since its
// last successful build. The script runs in a small source tree of the test's own, with a package
// list of its own (dpkg's DPKG_ADMINDIR), so nothing outside the test changes what it sees; a cmake
// of the test's own stands in, noting each time it is asked.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <string>

#include "../support/temp_folder.h"
#include "demo_run.h"

namespace {

TEST(RunBuild, AsksMakeOnlyWhenAnInputOrAnOutputChangedSinceTheLastSuccessfulBuild) {
    kr_test::TempFolder dir;
    std::string script;
    std::getline(std::ifstream(std::string(KR_SOURCE_DIR) + "/scripts/run-build.sh"), script, '\0');
    ASSERT_FALSE(script.empty());
    dir.write("src/scripts/run-build.sh", script);
    ::chmod(dir.host("src/scripts/run-build.sh").c_str(), 0755);
    for (const char* file : {"CMakeLists.txt", "cmake/toolchain.cmake", "host/image.h", "platform/win.h", "hook/stub.h",
                             "vesk2/start.cpp", "nextvesk/start.cpp", "quimbel/start.cpp", "memvise/start.cpp",
                             "sim/demo/demo_main.cpp"})
        dir.write(std::string("src/") + file, "source");
    dir.write("src/docs/mod-authors.md", "not an input of the build");
    dir.write("dpkg/status", "Package: one\n");
    for (const char* file : {"CMakeCache.txt", "mods/vesk2.dll", "sim/demo", "sim/netplay", "demo-command.sh", "netplay-command.sh"})
        dir.write(std::string("build/linux-i386/") + file, "built");
    const std::string asked = dir.host("asked").string(), failing = dir.host("failing").string();
    dir.write("bin/cmake", "#!/bin/sh\necho asked >> '" + asked + "'\n[ ! -e '" + failing + "' ]\n");
    ::chmod(dir.host("bin/cmake").c_str(), 0755);
    const std::string command = "PATH='" + dir.host("bin").string() + "':\"$PATH\" DPKG_ADMINDIR='" + dir.host("dpkg").string() +
                                "' '" + dir.host("src/scripts/run-build.sh").string() + "' '" + dir.host("build").string() +
                                "' 1 '" + dir.host("build/run-build.log").string() + "' true";

    struct Step {
        const char* change;  // a file of the test's folder rewritten first, or "" for none
        bool fails;          // the build fails
        bool asked;          // make is asked
    } steps[] = {
        {"", false, true},                                // never built by this script
        {"", false, false},                               // unchanged
        {"build/linux-i386/CMakeCache.txt", false, true}, // the configuration changed
        {"", false, false},
        {"src/vesk2/start.cpp", false, true},             // a source the libraries are built from
        {"src/docs/mod-authors.md", false, false},        // a file the build does not read
        {"src/sim/demo/demo_main.cpp", false, true},      // the demo's own source
        {"dpkg/status", false, true},                     // a package installed
        {"", false, false},
        {"build/linux-i386/sim/demo", false, true},       // something else rebuilt the demo
        {"build/linux-i386/mods/vesk2.dll", true, true},  // a build that fails
        {"", false, true},                                // is not taken as done
        {"", false, false},
    };
    int step = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << "step " << ++step << " " << s.change);
        if (*s.change) dir.write(s.change, "changed, at step " + std::to_string(step));
        if (s.fails) dir.write("failing", "");
        std::filesystem::remove(asked);
        auto run = demo_test::run_process(command);
        std::filesystem::remove(failing);
        EXPECT_EQ(run.exit_code, s.fails ? 1 : 0) << run.output;
        EXPECT_EQ(std::filesystem::exists(asked), s.asked) << run.output;
    }
}

}  // namespace
