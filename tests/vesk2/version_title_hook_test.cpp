// The title hook, run in the simulated host: the host's title text comes out with the version
// suffix, EDX from the stack as the displaced instruction computed it, and the host resumes after
// the site.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "hook/code_writer.h"
#include "host/vesk2_sites.h"
#include "sim/host/host_image.h"
#include "sim/host/host_vesk2.h"
#include "sim/runner/site_runner.h"
#include "vesk2_test_support.h"

namespace sites = host::vesk2_sites;

// Allocation that can be made to fail, for the title's fallback. Every allocation of this test
// program goes through here; it fails only while a test asks it to.
namespace {
std::atomic<bool> refuse_allocations{false};
}  // namespace

void* operator new(std::size_t size) {
    if (!refuse_allocations.load()) {
        if (void* p = std::malloc(size ? size : 1)) return p;
    }
    throw std::bad_alloc();
}
// Not inlined, so no caller's new-expression is seen paired with free.
__attribute__((noinline)) void operator delete(void* p) noexcept { std::free(p); }
__attribute__((noinline)) void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

class TitleHook : public ::testing::Test {
protected:
    void SetUp() override {
        sim::reset_host();
        vesk2_test::reset_vesk2_globals();
    }
    void TearDown() override { vesk2::remove_title_hook(); }
};

char host_title[] = "Game";

TEST_F(TitleHook, HostCodeWithoutTheHookKeepsItsTitle) { EXPECT_EQ(sim::run_title_site("Game"), "Game"); }

TEST_F(TitleHook, AppendsTheVersionAndRunsTheDisplacedInstruction) {
    vesk2::set_version("1.0", vesk2::TitleSuffix::keep);
    auto bytes = hook::read_bytes(sites::title_site, 7);
    EXPECT_EQ(bytes[0], 0xE9);
    EXPECT_EQ(bytes[5], 0x90);
    EXPECT_EQ(bytes[6], 0x90);

    sim::SiteRun run;
    run.entry = sites::title_site;
    run.resume = sites::title_resume;
    run.regs.ebx = 0xB0, run.regs.esi = 0x51, run.regs.edi = 0xD1, run.regs.ebp = 0xBB;
    run.regs.eflags = 0x202 | 0x1;  // carry set: the flags come back as they were
    run.stack = {static_cast<uint32_t>(reinterpret_cast<uintptr_t>(host_title)), 0x1111};
    auto r = sim::run_site(run);
    ASSERT_TRUE(r.reached) << r.describe();
    EXPECT_EQ(r.regs.esp, r.entry_esp) << "the title pointer is replaced, not added";
    EXPECT_EQ(r.regs.edx, r.regs.esp + 0x280);
    EXPECT_STREQ(reinterpret_cast<const char*>(static_cast<uintptr_t>(r.stack_word(0))), "Game [VESK2 v1.00]");
    EXPECT_EQ(r.stack_word(1), 0x1111u);
    EXPECT_EQ(vesk2::title_text, "Game [VESK2 v1.00]");
    EXPECT_EQ(r.regs.ebx, 0xB0u);
    EXPECT_EQ(r.regs.esi, 0x51u);
    EXPECT_EQ(r.regs.edi, 0xD1u);
    EXPECT_EQ(r.regs.ebp, 0xBBu);
    EXPECT_EQ(r.flags() & 1u, 1u);
}

TEST_F(TitleHook, WhenTheTitleCannotBeBuiltTheHostsOwnTitleIsShown) {
    vesk2::set_version("1.0", vesk2::TitleSuffix::keep);
    vesk2::title_text = "kept";
    refuse_allocations = true;
    const char* shown = vesk2::build_title_text(host_title);
    refuse_allocations = false;
    EXPECT_EQ(shown, host_title);
    EXPECT_EQ(vesk2::title_text, "kept");
}

TEST_F(TitleHook, ShowsTheVersionAtTheTimeTheHostRuns) {
    vesk2::set_version("1.0", vesk2::TitleSuffix::keep);
    vesk2::set_version("2.5c", vesk2::TitleSuffix::keep);  // installed once, not twice
    EXPECT_EQ(vesk2::title_group.patches().size(), 1u);
    EXPECT_EQ(sim::run_title_site("Game"), "Game [VESK2 v2.05c]");
}

TEST_F(TitleHook, FalseOrAnyOtherValueRemovesTheHookAndRestoresTheSevenBytes) {
    vesk2::set_version("1.1", vesk2::TitleSuffix::keep);
    vesk2::set_version("1.1", vesk2::TitleSuffix::remove);
    EXPECT_TRUE(sim::host().equals_pristine());
    EXPECT_EQ(sim::run_title_site("Game"), "Game");
    vesk2::set_version("1.1", vesk2::TitleSuffix::remove);  // not installed: nothing happens
    EXPECT_TRUE(sim::host().equals_pristine());
}

}  // namespace
