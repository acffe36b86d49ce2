#pragma once
// A copy of examples/ in a scratch folder, for a test to change before it runs the demo on it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "../support/temp_folder.h"
#include "demo_run.h"

namespace demo_test {

class ExampleFolder : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::copy(std::filesystem::path(KR_SOURCE_DIR) / "examples", folder(),
                              std::filesystem::copy_options::recursive);
    }
    std::filesystem::path folder() const { return dir.host("mods"); }
    void write(const std::string& relative, const std::string& text) const { dir.write("mods/" + relative, text); }
    DemoRun run() const { return run_demo({folder().string()}); }
    kr_test::TempFolder dir;
};

}  // namespace demo_test
