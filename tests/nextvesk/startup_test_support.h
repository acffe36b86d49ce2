#pragma once
// Support for the start-up tests: a fresh mod folder holding a copy of the built NextVesk.dat and
// its config\init.lua, a clean simulated host, and the message boxes of a process that ends.
#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/file_access.h"
#include "platform/linux/test_control.h"
#include "platform/linux/window_control.h"
#include "sim/host/fake_host.h"
#include "sim/host/host_image.h"
#include "sim/host/host_nextvesk.h"
#include "sim/host/host_window.h"
#include "tests/support/temp_folder.h"

namespace nextvesk_test {

namespace fs = std::filesystem;

// Each folder holds its own copy of the library, so each test starts from a library whose
// globals were never touched.
class ModFolder {
public:
    explicit ModFolder(const std::string& init_lua) {
        fs::copy_file(fs::path(KR_MODS_DIR) / "NextVesk.dat", folder_.host("NextVesk.dat"));
        write("config/init.lua", init_lua);
    }
    void write(const std::string& relative, const std::string& text) const { folder_.write(relative, text); }
    const fs::path& root() const { return folder_.root(); }
    // The Windows form of the folder and of the library in it.
    std::string windows_folder() const { return kr::platform::wide_to_utf8(folder_.win()); }
    std::wstring library() const { return folder_.win("NextVesk.dat"); }

private:
    kr_test::TempFolder folder_;
};

inline void reset_simulation() {
    sim::reset_host();
    sim::fake_host().reset();
    sim::reset_host_files();
    sim::reset_windows();
    kr::winsim::clear_message_boxes();
}

inline std::vector<std::string> added_archives() {
    std::vector<std::string> out;
    for (const auto& c : sim::fake_host().calls_to("game_add_archive")) out.push_back(c.text);
    return out;
}

// A process ends through ExitProcess, which flushes every stream before it goes. A stream of our
// own whose flush prints what the test wants to see (the message boxes, then `extra`) lets a death
// test check what the process showed last.
inline std::function<void()>& exit_report() {
    static std::function<void()> report;
    return report;
}

inline void print_message_boxes_at_exit(std::function<void()> extra = {}) {
    exit_report() = std::move(extra);
    cookie_io_functions_t io{};
    io.write = [](void*, const char*, size_t size) -> ssize_t {
        if (exit_report()) exit_report()();
        for (const auto& box : kr::winsim::message_boxes())
            std::fprintf(stderr, "box [%s] 0x%X: %s\n", box.caption.c_str(), box.type, box.text.c_str());
        return static_cast<ssize_t>(size);
    };
    FILE* stream = ::fopencookie(nullptr, "w", io);
    std::setvbuf(stream, nullptr, _IOFBF, 16);
    std::fputc('.', stream);
}

// Text matched literally inside a death test's regular expression.
inline std::string regex_escape(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (std::strchr("\\^$.|?*+()[]{}", c)) out.push_back('\\');
        out.push_back(c);
    }
    return out;
}

}  // namespace nextvesk_test
