// The debug switch and its console.
#include <gtest/gtest.h>

#include "vesk2_test_support.h"

namespace {

class DebugConsole : public ::testing::Test {
protected:
    // Each test starts from the reset vesk2 globals, so debug mode begins off; TearDown resets the
    // simulated console so that allocation and reopen counts never carry over into the next test.
    void SetUp() override { vesk2_test::reset_vesk2_globals(); }
    void TearDown() override { kr::winsim::reset_console(); }
};

TEST_F(DebugConsole, TurningItOnOpensOneConsoleTitledVesk2) {
    // The second call with the switch already on must not allocate or reopen again, so the counts
    // stay at one each.
    vesk2::set_debug_mode(true);
    vesk2::set_debug_mode(true);
    auto c = kr::winsim::console_state();
    EXPECT_TRUE(vesk2::debug_mode);
    EXPECT_EQ(c.allocations, 1) << "the second call changes nothing";
    EXPECT_EQ(c.reopened_outputs, 1);
    EXPECT_EQ(c.title, "VESK2");
}

TEST_F(DebugConsole, AProcessWithAConsoleAlreadyKeepsItUntitled) {
    // reset_console(true) starts the simulated process with a console of its own, so turning debug
    // mode on reopens no outputs and sets no title.
    kr::winsim::reset_console(true);
    vesk2::set_debug_mode(true);
    auto c = kr::winsim::console_state();
    EXPECT_TRUE(vesk2::debug_mode);
    EXPECT_EQ(c.reopened_outputs, 0);
    EXPECT_EQ(c.title, "");
}

TEST_F(DebugConsole, AFailedReopenLeavesTheConsoleWithoutTitle) {
    // Only the reopen fails: the console is still allocated once and debug mode still turns on,
    // but no title is set.
    kr::winsim::fail_next_console_reopen();
    vesk2::set_debug_mode(true);
    auto c = kr::winsim::console_state();
    EXPECT_TRUE(vesk2::debug_mode);
    EXPECT_EQ(c.allocations, 1);
    EXPECT_EQ(c.title, "");
}

TEST_F(DebugConsole, TurningItOffKeepsAnOpenConsoleAndSilencesDebugLines) {
    vesk2::set_debug_mode(true);
    vesk2::set_debug_mode(false);
    EXPECT_FALSE(vesk2::debug_mode);
    EXPECT_TRUE(kr::winsim::console_state().attached);
    // debug_print is gated by the switch and console_print is not, so only the deck error line
    // reaches the captured output.
    testing::internal::CaptureStdout();
    vesk2::debug_print("[error] %s\n", "hidden");
    vesk2::console_print("[deck error] %s\n", "shown");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "[deck error] shown\n");
}

}  // namespace
