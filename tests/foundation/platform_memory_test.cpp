// VirtualProtect and friends of the Windows stand-in, on the simulated host and on plain memory.
#include <gtest/gtest.h>
#include <sys/mman.h>

#include "host/image.h"
#include "host/writable_ranges.h"
#include "platform/linux/test_control.h"
#include "platform/win.h"
#include "sim/host/host_image.h"

namespace {

// Resets the host image, the call counters and the VirtualProtect failure predicate both before
// and after each test, so a failure switch or a count never carries over into another test.
class PlatformMemory : public ::testing::Test {
protected:
    void SetUp() override {
        sim::reset_host();
        kr::winsim::reset_counters();
        kr::winsim::set_virtual_protect_failure({});
    }
    void TearDown() override {
        kr::winsim::set_virtual_protect_failure({});
        kr::winsim::reset_counters();
        sim::reset_host();
    }
};

TEST_F(PlatformMemory, ReturnsOldProtectionOfTheFirstPageAndSetsEveryPage) {
    DWORD old = 0;
    // Spans the end of the code range and the start of the read-only data.
    ASSERT_TRUE(VirtualProtect(host::at(0x856800), 0x1000, PAGE_READWRITE, &old));
    EXPECT_EQ(old, static_cast<DWORD>(PAGE_EXECUTE_READ));
    EXPECT_EQ(kr::winsim::page_protection(host::at(0x856000)), static_cast<DWORD>(PAGE_READWRITE));
    EXPECT_EQ(kr::winsim::page_protection(host::at(0x857000)), static_cast<DWORD>(PAGE_READWRITE));
    EXPECT_EQ(kr::winsim::page_protection(host::at(0x858000)), static_cast<DWORD>(PAGE_READONLY));
}

TEST_F(PlatformMemory, FailsOnUnmappedMemoryAndChangesNothing) {
    // Maps three read-only pages and then unmaps the third, so the requested range ends in a hole.
    void* p = ::mmap(nullptr, 0x3000, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(p, MAP_FAILED);
    ::munmap(static_cast<char*>(p) + 0x2000, 0x1000);
    DWORD old = 0;
    // The whole call fails because its last page is unmapped, and the first page stays read-only,
    // so no page is changed when any page of the range is missing.
    EXPECT_FALSE(VirtualProtect(p, 0x3000, PAGE_READWRITE, &old));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_ADDRESS));
    EXPECT_EQ(kr::winsim::page_protection(p), static_cast<DWORD>(PAGE_READONLY));
    // The two pages that are still mapped can be changed on their own.
    ASSERT_TRUE(VirtualProtect(p, 0x2000, PAGE_READWRITE, &old));
    EXPECT_EQ(old, static_cast<DWORD>(PAGE_READONLY));
    ::munmap(p, 0x2000);
}

TEST_F(PlatformMemory, RejectsBadArguments) {
    DWORD old = 0;
    // A null old-protection pointer makes the call fail.
    EXPECT_FALSE(VirtualProtect(host::at(0x401000), 1, PAGE_READWRITE, nullptr));
    // Windows cannot store the old protection there: an access fault, and the page keeps its own.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOACCESS));
    EXPECT_EQ(kr::winsim::page_protection(host::at(0x401000)), static_cast<DWORD>(PAGE_EXECUTE_READ));
    // 0x12345 is not a valid protection value, so the call is refused with
    // ERROR_INVALID_PARAMETER.
    EXPECT_FALSE(VirtualProtect(host::at(0x401000), 1, 0x12345, &old));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST_F(PlatformMemory, TestSwitchesMakeChosenCallsFail) {
    DWORD old = 0;
    // Only the second call from here fails: the first and third succeed, so the switch affects
    // just that one call.
    kr::winsim::fail_nth_virtual_protect(2);
    EXPECT_TRUE(VirtualProtect(host::at(0x401000), 1, PAGE_EXECUTE_READWRITE, &old));
    EXPECT_FALSE(VirtualProtect(host::at(0x401000), 1, PAGE_EXECUTE_READ, &old));
    EXPECT_TRUE(VirtualProtect(host::at(0x401000), 1, PAGE_EXECUTE_READ, &old));

    // The predicate makes only calls whose address is 0x402000 fail; a call at the next page,
    // 0x403000, goes through.
    kr::winsim::set_virtual_protect_failure([](const void* a, SIZE_T, DWORD) { return a == host::at(0x402000); });
    EXPECT_FALSE(VirtualProtect(host::at(0x402000), 1, PAGE_EXECUTE_READWRITE, &old));
    EXPECT_TRUE(VirtualProtect(host::at(0x403000), 1, PAGE_EXECUTE_READWRITE, &old));
    // Failed calls are counted too: three calls under the nth switch plus two under the predicate
    // make five.
    EXPECT_EQ(kr::winsim::virtual_protect_calls(), 5);
}

TEST_F(PlatformMemory, VirtualQueryReportsRegionsOfEqualProtection) {
    MEMORY_BASIC_INFORMATION info;
    // A query inside the page rounds down to its base, 0x401000, and the region spans the whole
    // code range because every page in it shares one protection.
    ASSERT_EQ(VirtualQuery(host::at(0x401234), &info, sizeof info), sizeof info);
    EXPECT_EQ(info.BaseAddress, host::at(0x401000));
    EXPECT_EQ(info.State, static_cast<DWORD>(MEM_COMMIT));
    EXPECT_EQ(info.Protect, static_cast<DWORD>(PAGE_EXECUTE_READ));
    EXPECT_EQ(info.RegionSize, static_cast<SIZE_T>(host::kCode.length));
}

// A guard page is reported with its modifier, hands it back as the old protection and cannot be
// touched; a guard on a no-access page is refused.
TEST_F(PlatformMemory, GuardPagesKeepTheirModifier) {
    DWORD old = 0;
    // The guard is added on top of read/write, and the old value returned is plain read/write.
    ASSERT_TRUE(VirtualProtect(host::at(0x883000), 1, PAGE_READWRITE | PAGE_GUARD, &old));
    EXPECT_EQ(old, static_cast<DWORD>(PAGE_READWRITE));
    MEMORY_BASIC_INFORMATION info;
    ASSERT_EQ(VirtualQuery(host::at(0x883010), &info, sizeof info), sizeof info);
    EXPECT_EQ(info.Protect, static_cast<DWORD>(PAGE_READWRITE | PAGE_GUARD));
    // The region is one page because the neighbouring pages have no guard and so differ in
    // protection.
    EXPECT_EQ(info.RegionSize, SIZE_T{0x1000});
    // The write happens in a death-test child process, so the guard page in this process is not
    // touched and can still be changed below.
    EXPECT_DEATH(*host::at<volatile uint8_t>(0x883000) = 1, "");
    ASSERT_TRUE(VirtualProtect(host::at(0x883000), 1, PAGE_READWRITE, &old));
    EXPECT_EQ(old, static_cast<DWORD>(PAGE_READWRITE | PAGE_GUARD));
    // A guard on a no-access page is refused with ERROR_INVALID_PARAMETER.
    EXPECT_FALSE(VirtualProtect(host::at(0x883000), 1, PAGE_NOACCESS | PAGE_GUARD, &old));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST_F(PlatformMemory, WritableRangesRestoreEveryRegionAsItWas) {
    DWORD old = 0;
    // A code page that is already writable must stay so; the rest goes back to read+execute.
    ASSERT_TRUE(VirtualProtect(host::at(0x500000), 1, PAGE_EXECUTE_READWRITE, &old));
    {
        // Inside this scope the code, read-only data and data pages are all read/write/execute,
        // which the write to 0x858000 in the read-only data shows; the destructor puts back each
        // page's earlier protection.
        host::WritableRanges writable;
        ASSERT_TRUE(writable.ok());
        for (uint32_t a : {0x401000u, 0x857000u, 0x882000u})
            EXPECT_EQ(kr::winsim::page_protection(host::at(a)), static_cast<DWORD>(PAGE_EXECUTE_READWRITE));
        *host::at<uint8_t>(0x858000) = 1;
    }
    EXPECT_EQ(kr::winsim::page_protection(host::at(0x401000)), static_cast<DWORD>(PAGE_EXECUTE_READ));
    // 0x500000 was already writable before the scope and stays so, while its neighbour 0x501000
    // returns to read+execute.
    EXPECT_EQ(kr::winsim::page_protection(host::at(0x500000)), static_cast<DWORD>(PAGE_EXECUTE_READWRITE));
    EXPECT_EQ(kr::winsim::page_protection(host::at(0x501000)), static_cast<DWORD>(PAGE_EXECUTE_READ));
    EXPECT_EQ(kr::winsim::page_protection(host::at(0x857000)), static_cast<DWORD>(PAGE_READONLY));
    EXPECT_EQ(kr::winsim::page_protection(host::at(0x882000)), static_cast<DWORD>(PAGE_READWRITE));
}

TEST_F(PlatformMemory, WritableRangesReportARangeThatStaysProtectedAndRestoreTheOthers) {
    // Each pass makes a different one of the first three VirtualProtect calls fail: ok() must be
    // false, and after the scope every region checked must be back to its original protection,
    // however far the setup got.
    for (int failing : {1, 2, 3}) {
        SCOPED_TRACE(failing);
        kr::winsim::fail_nth_virtual_protect(failing);
        {
            host::WritableRanges writable;
            EXPECT_FALSE(writable.ok());
        }
        EXPECT_EQ(kr::winsim::page_protection(host::at(0x401000)), static_cast<DWORD>(PAGE_EXECUTE_READ));
        EXPECT_EQ(kr::winsim::page_protection(host::at(0x857000)), static_cast<DWORD>(PAGE_READONLY));
        EXPECT_EQ(kr::winsim::page_protection(host::at(0x882000)), static_cast<DWORD>(PAGE_READWRITE));
    }
}

TEST_F(PlatformMemory, LibraryCodeReadsAsExecutable) {
    // A page of the stand-in's own code: VirtualProtect's old value must keep it executable, or
    // putting the old value back would make the code unrunnable.
    auto code = reinterpret_cast<void*>(&GetLastError);
    EXPECT_EQ(kr::winsim::page_protection(code), static_cast<DWORD>(PAGE_EXECUTE_READ));
    DWORD old = 0;
    ASSERT_TRUE(VirtualProtect(code, 1, PAGE_EXECUTE_READWRITE, &old));
    EXPECT_EQ(old, static_cast<DWORD>(PAGE_EXECUTE_READ));
    // Writing the old value back must leave the page read+execute, not merely readable.
    ASSERT_TRUE(VirtualProtect(code, 1, old, &old));
    // Calling GetLastError after the restore shows its page still runs; the comparison itself
    // always holds.
    EXPECT_EQ(GetLastError(), GetLastError());  // still runs
}

TEST_F(PlatformMemory, FlushInstructionCacheIsCounted) {
    FlushInstructionCache(GetCurrentProcess(), host::at(0x401000), 5);
    FlushInstructionCache(GetCurrentProcess(), host::at(0x401000), 5);
    // Each FlushInstructionCache call is counted, even when the same range is flushed again.
    EXPECT_EQ(kr::winsim::flush_instruction_cache_calls(), 2);
}

TEST_F(PlatformMemory, VirtualAllocGivesTrackedMemoryAndFreeReleasesIt) {
    void* p = VirtualAlloc(nullptr, 0x2000, MEM_COMMIT | MEM_RESERVE, PAGE_EXECUTE_READWRITE);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(kr::winsim::page_protection(p), static_cast<DWORD>(PAGE_EXECUTE_READWRITE));
    EXPECT_FALSE(VirtualFree(static_cast<char*>(p) + 0x1000, 0, MEM_RELEASE));  // not a base
    EXPECT_FALSE(VirtualFree(p, 0x1000, MEM_RELEASE));                         // release takes size 0
    EXPECT_TRUE(VirtualFree(p, 0, MEM_RELEASE));
    // After release the memory is no longer tracked and reads as protection 0; a second release of
    // the same base then fails.
    EXPECT_EQ(kr::winsim::page_protection(p), 0u);
    EXPECT_FALSE(VirtualFree(p, 0, MEM_RELEASE));
}

}  // namespace
