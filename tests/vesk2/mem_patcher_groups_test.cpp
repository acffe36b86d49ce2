// Patch groups against the simulated host: what each operation writes, keeps and restores, and
// what a failed protection change leaves.
#include <gtest/gtest.h>

#include <cstring>

#include "hook/code_writer.h"
#include "platform/linux/test_control.h"
#include "platform/win.h"
#include "sim/host/host_content.h"
#include "sim/host/host_image.h"
#include "sim/runner/site_runner.h"
#include "vesk2/patch/mem_patcher.h"

using vesk2::KRMemPatcher;
using vesk2::KRMemPatcher2;

namespace {

// Working addresses inside the scratch code: the patched bytes, a hook target, and the place that
// target returns to.
constexpr uint32_t kCode = sim::kScratchCode + 0x100;
constexpr uint32_t kTarget = sim::kScratchCode + 0x400;
constexpr uint32_t kResume = sim::kScratchCode + 0x500;

// Reads n bytes of the simulated host at address.
std::vector<uint8_t> at(uint32_t address, uint32_t n) { return hook::read_bytes(address, n); }

// Each test starts from a reset host with the bytes 1 to 12 at kCode and no protection failures.
// original keeps those bytes for the restore checks.
class MemPatcher : public ::testing::Test {
protected:
    void SetUp() override {
        sim::reset_host();
        kr::winsim::set_virtual_protect_failure({});
        sim::place_bytes(kCode, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
        original = at(kCode, 12);
    }
    void TearDown() override { kr::winsim::set_virtual_protect_failure({}); }
    std::vector<uint8_t> original;
};

// Records every protection asked for, so the tests see the protection table of each operation.
std::vector<DWORD> protections_asked;
// The callback never fails a change; it only records each protection asked for. Tests turn it off
// with an empty callback before the next step.
void record_protections() {
    protections_asked.clear();
    kr::winsim::set_virtual_protect_failure([](const void*, SIZE_T, DWORD p) {
        protections_asked.push_back(p);
        return false;
    });
}

// KRMemPatcher2 queues its patches: add saves the current bytes but writes none. So the second
// add, over offsets 2 to 5, saves 3, 4, 5 and 6, even though the first patch will cover offsets 2
// and 3.
TEST_F(MemPatcher, Group2QueuesWithoutWritingAndAppliesInAddOrder) {
    KRMemPatcher2 g;
    const uint8_t a[] = {0xAA, 0xAA, 0xAA, 0xAA};
    const uint8_t b[] = {0xBB, 0xBB, 0xBB, 0xBB};
    g.add(kCode, a, 4);
    g.add(kCode + 2, b, 4);  // overlaps the first
    EXPECT_EQ(at(kCode, 12), original) << "add writes nothing";
    EXPECT_EQ(g.patches()[1]->saved_bytes, (std::vector<uint8_t>{3, 4, 5, 6})) << "both keep the untouched bytes";

    record_protections();
    g.apply_all();
    // Applied in order, the second patch overwrites the first's last two bytes: AA AA, then BB
    // over offsets 2 to 5.
    EXPECT_EQ(at(kCode, 8), (std::vector<uint8_t>{0xAA, 0xAA, 0xBB, 0xBB, 0xBB, 0xBB, 7, 8}));
    // Each patch takes two protection changes: one to execute-read-write for the write, then one
    // back to the old protection.
    EXPECT_EQ(protections_asked.size(), 4u);
    EXPECT_EQ(protections_asked[0], static_cast<DWORD>(PAGE_EXECUTE_READWRITE));
    EXPECT_EQ(protections_asked[1], static_cast<DWORD>(PAGE_EXECUTE_READ)) << "the old protection goes back";
    EXPECT_EQ(kr::winsim::page_protection(host::at(kCode)), static_cast<DWORD>(PAGE_EXECUTE_READ));

    protections_asked.clear();
    g.apply_all();
    EXPECT_TRUE(protections_asked.empty()) << "a second apply writes nothing again";

    protections_asked.clear();
    g.restore_all();
    EXPECT_EQ(at(kCode, 12), original);
    EXPECT_TRUE(g.empty());
    // Restore also makes two changes per patch, puts the saved bytes back and leaves the group
    // empty.
    ASSERT_EQ(protections_asked.size(), 4u);
    EXPECT_EQ(protections_asked[0], static_cast<DWORD>(PAGE_EXECUTE_READWRITE)) << "restore keeps the page executable";
    EXPECT_EQ(protections_asked[1], static_cast<DWORD>(PAGE_EXECUTE_READ));
}

// A patch added after an apply saves what is in memory at that point, the applied 0xAA. Undoing
// newest first therefore goes from 0xBB to 0xAA to the host's 1.
TEST_F(MemPatcher, Group2AddAfterApplyKeepsTheAppliedBytesAndOnlyNewPatchesAreWritten) {
    KRMemPatcher2 g;
    const uint8_t a[] = {0xAA};
    const uint8_t b[] = {0xBB};
    g.add(kCode, a, 1);
    g.apply_all();
    g.add(kCode, b, 1);
    EXPECT_EQ(g.patches()[1]->saved_bytes, std::vector<uint8_t>{0xAA});
    g.apply_all();
    EXPECT_EQ(at(kCode, 1), std::vector<uint8_t>{0xBB});
    g.restore_all();  // newest first: 0xAA, then the host's 1
    EXPECT_EQ(at(kCode, 1), std::vector<uint8_t>{1}) << "two records over the same bytes end at the original";
}

// KRMemPatcher writes at once. Here b covers byte 1 of a's two bytes. Restoring b first puts 0xAA
// back, then a puts back 1 and 2; oldest first would leave 0xAA at byte 1.
TEST_F(MemPatcher, KeptRecordsOverTheSameBytesRestoreNewestFirst) {
    KRMemPatcher g;
    const uint8_t a[] = {0xAA, 0xAA};
    const uint8_t b[] = {0xBB};
    g.write(kCode, a, 2);
    g.write(kCode + 1, b, 1);
    // Neither can go back at first: both stay, and the retry still takes the newest first.
    kr::winsim::set_virtual_protect_failure([](const void*, SIZE_T, DWORD) { return true; });
    testing::internal::CaptureStdout();
    g.restore_all();
    testing::internal::GetCapturedStdout();
    kr::winsim::set_virtual_protect_failure({});
    ASSERT_EQ(g.patches().size(), 2u);
    g.restore_all();
    EXPECT_EQ(at(kCode, 12), original);
}

// fail_nth_virtual_protect(1) fails only the next protection change. The apply writes nothing, and
// the patch stays queued and unapplied until the next apply.
TEST_F(MemPatcher, Group2FailedProtectionKeepsPatchQueuedAndRestoreDropsEverything) {
    KRMemPatcher2 g;
    const uint8_t a[] = {0xAA};
    g.add(kCode, a, 1);
    kr::winsim::fail_nth_virtual_protect(1);
    g.apply_all();
    EXPECT_EQ(at(kCode, 1), std::vector<uint8_t>{1});
    EXPECT_FALSE(g.patches()[0]->applied);
    g.apply_all();  // still queued: written now
    EXPECT_EQ(at(kCode, 1), std::vector<uint8_t>{0xAA});

    // A failed restore prints the size and the address in hex and keeps the record; the next
    // restore completes it.
    kr::winsim::fail_nth_virtual_protect(1);
    testing::internal::CaptureStdout();
    g.restore_all();
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "[error] cannot restore 1 bytes at 850100: the protection change failed\n");
    EXPECT_EQ(at(kCode, 1), std::vector<uint8_t>{0xAA}) << "those bytes stay";
    ASSERT_EQ(g.patches().size(), 1u) << "the record is kept for another try";
    g.restore_all();
    EXPECT_EQ(at(kCode, 1), std::vector<uint8_t>{1});
    EXPECT_TRUE(g.empty());
    g.restore_all();  // empty: nothing happens

    // A patch that never went in is dropped by the restore, which leaves its bytes alone.
    g.add(kCode, a, 1);
    kr::winsim::fail_nth_virtual_protect(1);
    g.apply_all();
    // The restore drops the unapplied patch without writing, so byte 0 stays 1.
    g.restore_all();
    EXPECT_TRUE(g.empty());
    EXPECT_EQ(at(kCode, 1), std::vector<uint8_t>{1});
}

// Only the failing record stays, and its byte keeps 0xAA while the bytes at kCode and kCode + 8 go
// back. A second restore then finishes the job.
TEST_F(MemPatcher, ARestoreThatFailsKeepsOnlyThatRecordAndRestoresTheOthers) {
    KRMemPatcher g;
    const uint8_t a[] = {0xAA};
    g.write(kCode, a, 1);
    g.write(kCode + 4, a, 1);
    g.write(kCode + 8, a, 1);
    // Newest first, two protection changes per record: the third is the middle record's.
    kr::winsim::fail_nth_virtual_protect(3);
    testing::internal::CaptureStdout();
    g.restore_all();
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "[error] cannot restore 1 bytes at 850104: the protection change failed\n");
    std::vector<uint8_t> want = original;
    want[4] = 0xAA;
    EXPECT_EQ(at(kCode, 12), want);
    ASSERT_EQ(g.patches().size(), 1u);
    EXPECT_EQ(g.patches()[0]->address, kCode + 4);
    g.restore_all();
    EXPECT_EQ(at(kCode, 12), original);
}

// write_value stores the value's bytes little-endian, so 0xBEEF becomes EF BE at kCode + 1, after
// saving the 2 and 3 it covers. When the first protection change fails, no record is kept and
// nothing is written.
TEST_F(MemPatcher, WriteSavesThenStoresOnAnExecutablePageAndSkipsAllOnFailure) {
    KRMemPatcher g;
    record_protections();
    g.write_value<uint16_t>(kCode + 1, 0xBEEF);
    EXPECT_EQ(at(kCode, 4), (std::vector<uint8_t>{1, 0xEF, 0xBE, 4}));
    ASSERT_EQ(protections_asked.size(), 2u);
    EXPECT_EQ(protections_asked[0], static_cast<DWORD>(PAGE_EXECUTE_READWRITE)) << "other threads run code there";
    ASSERT_EQ(g.patches().size(), 1u);
    EXPECT_EQ(g.patches()[0]->saved_bytes, (std::vector<uint8_t>{2, 3}));

    kr::winsim::set_virtual_protect_failure({});
    kr::winsim::fail_nth_virtual_protect(1);
    g.write_value<uint8_t>(kCode + 8, 0xCC);
    EXPECT_EQ(g.patches().size(), 1u) << "nothing saved";
    EXPECT_EQ(at(kCode + 8, 1), std::vector<uint8_t>{9}) << "nothing written";

    record_protections();
    g.restore_all();
    EXPECT_EQ(protections_asked[0], static_cast<DWORD>(PAGE_EXECUTE_READWRITE)) << "restore keeps the page executable";
    EXPECT_EQ(at(kCode, 12), original);
}

// hook writes E9 and a rel32 measured from the end of the 5-byte jump, then NOPs up to the size.
// Running the site checks that the jump really reaches the target.
TEST_F(MemPatcher, HookWritesTheJumpLayoutAndRunsToItsTarget) {
    // The hooked code jumps to a target that sets eax and returns to a resume address.
    sim::place_code(kTarget, [](asmjit::x86::Assembler& a) {
        a.mov(asmjit::x86::eax, 0x1234);
        a.jmp(asmjit::imm(kResume));
    });
    sim::place_bytes(kResume, {0x90});
    KRMemPatcher g;
    record_protections();
    g.hook(kCode, kTarget, 7);
    ASSERT_EQ(protections_asked.size(), 2u);
    EXPECT_EQ(protections_asked[0], static_cast<DWORD>(PAGE_EXECUTE_READWRITE));
    EXPECT_EQ(protections_asked[1], static_cast<DWORD>(PAGE_EXECUTE_READ));
    kr::winsim::set_virtual_protect_failure({});
    auto bytes = at(kCode, 8);
    // Here the target lies 0x300 past the site, so rel is 0x2FB.
    int32_t rel = static_cast<int32_t>(kTarget - kCode - 5);
    std::vector<uint8_t> want{0xE9, 0, 0, 0, 0, 0x90, 0x90, 8};
    std::memcpy(want.data() + 1, &rel, 4);
    EXPECT_EQ(bytes, want) << "size 7: two NOPs";
    sim::SiteRun run;
    run.entry = kCode;
    run.resume = kResume;
    auto r = sim::run_site(run);
    ASSERT_TRUE(r.reached) << r.describe();
    EXPECT_EQ(r.regs.eax, 0x1234u);

    // A second hook of size 5 at kCode + 7 covers offsets 7 to 11 only.
    g.hook(kCode + 7, kTarget, 5);
    EXPECT_EQ(at(kCode + 7, 1), std::vector<uint8_t>{0xE9});
    EXPECT_EQ(at(kCode + 12, 1), std::vector<uint8_t>{0xCC}) << "size 5 writes no NOP past the jump";
    g.restore_all();
    EXPECT_EQ(at(kCode, 12), original);
}

// Even when the first protection change fails and nothing is written, the record is kept.
// Restoring it leaves the bytes as they were.
TEST_F(MemPatcher, HookWithFailedProtectionKeepsTheRecordAndWritesNothing) {
    KRMemPatcher g;
    kr::winsim::fail_nth_virtual_protect(1);
    g.hook(kCode, sim::kScratchCode, 5);
    EXPECT_EQ(at(kCode, 12), original);
    EXPECT_EQ(g.patches().size(), 1u);
    g.restore_all();
    EXPECT_EQ(at(kCode, 12), original);
}

// nop_fill writes one 0x90 record per byte, each with its own pair of protection changes, so the
// byte after the ninth keeps its 10.
TEST_F(MemPatcher, NopFillMakesOneRecordPerByteAndSkipsBytesItCannotUnprotect) {
    KRMemPatcher g;
    record_protections();
    vesk2::nop_fill(g, kCode, 9);
    EXPECT_EQ(protections_asked[0], static_cast<DWORD>(PAGE_EXECUTE_READWRITE));
    kr::winsim::set_virtual_protect_failure({});
    EXPECT_EQ(g.patches().size(), 9u);
    EXPECT_EQ(at(kCode, 10), (std::vector<uint8_t>{0x90, 0x90, 0x90, 0x90, 0x90, 0x90, 0x90, 0x90, 0x90, 10}));
    g.restore_all();
    EXPECT_EQ(at(kCode, 12), original);

    // The third protection change fails: that byte (the second) stays.
    kr::winsim::fail_nth_virtual_protect(3);
    vesk2::nop_fill(g, kCode, 3);
    EXPECT_EQ(at(kCode, 3), (std::vector<uint8_t>{0x90, 2, 0x90}));
    // The skipped byte gets no record, so a later restore does not touch it.
    EXPECT_EQ(g.patches().size(), 2u);
    vesk2::nop_fill(g, kCode + 5, 0);
    EXPECT_EQ(g.patches().size(), 2u) << "a count of 0 does nothing";
}

}  // namespace
