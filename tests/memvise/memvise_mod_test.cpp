// The built Memvise library, loaded from a game folder with its ini beside it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "hook/code_writer.h"
#include "platform/file_access.h"
#include "platform/linux/test_control.h"
#include "platform/win.h"
#include "sim/host/host_content.h"
#include "sim/host/host_image.h"
#include "sim/programs/mod_loader.h"
#include "sim/runner/site_runner.h"
#include "tests/support/temp_folder.h"

namespace {

// mov eax, 42 in the code no host site uses, and a section that would overwrite other code.
constexpr uint32_t kPatched = sim::kScratchCode;
// The page after kPatched; it must keep its pristine bytes because the section aimed past kPatched
// is disabled.
constexpr uint32_t kUntouched = sim::kScratchCode + 0x1000;

// The file has a comment line, blank lines and spaces around '=' and around values, so matching it
// needs trimmed profile reads. [Later] sets Enabled = 0 and must not write.
std::string ini(const std::string& hash) {
    return "; written by hand\r\n"
           "[General]\r\n"
           "Hash = " + hash + "\r\n"
           "\r\n"
           "[Answer]\r\n"
           "Enabled = 1\r\n"
           "850000 = B8 2A 00 00 00\r\n"
           "\r\n"
           "[Later]\r\n"
           "Enabled = 0\r\n"
           "851000 = 90 90 90\r\n";
}

class MemviseMod : public ::testing::Test {
protected:
    void SetUp() override {
        sim::reset_host();
        kr::winsim::reset_counters();
        // A fresh folder per test holds a copy of the built library, and the ini is written beside
        // it.
        std::filesystem::copy_file(KR_MODS_DIR "/Memvise.dll", folder.root() / "Memvise.dll");
    }
    void TearDown() override {
        // Frees every module the loader loaded, and also the one a test loaded directly, if any.
        for (const auto& mod : loader.mods()) FreeLibrary(mod.module);
        if (module) FreeLibrary(module);
    }
    // Loads the copied library through the mod loader; mods() then records whether each mod was
    // accepted and initialized.
    bool load() { return loader.load(kr::platform::ansi_to_wide(folder.win_ansi("Memvise.dll"))); }

    kr_test::TempFolder folder;
    sim::ModLoader loader;
    HMODULE module = nullptr;
};

TEST_F(MemviseMod, AppliesTheEnabledSectionOfAMatchingIni) {
    folder.write("Memvise.ini", ini(KR417_HOST_DIGEST));
    ASSERT_TRUE(load());
    ASSERT_EQ(loader.mods().size(), 1u);
    EXPECT_TRUE(loader.mods()[0].accepted);
    EXPECT_TRUE(loader.mods()[0].initialized);

    EXPECT_EQ(hook::read_bytes(kPatched, 5), (std::vector<uint8_t>{0xB8, 0x2A, 0x00, 0x00, 0x00}));
    // The patched page must be execute-read again after the write.
    EXPECT_EQ(kr::winsim::page_protection(reinterpret_cast<void*>(kPatched)), static_cast<DWORD>(PAGE_EXECUTE_READ));
    auto diff = sim::host().diff();
    // If a second run exists, the message names the address it starts at.
    ASSERT_EQ(diff.size(), 1u) << "the disabled section wrote at 0x" << std::hex << diff.back().address;
    EXPECT_EQ(diff[0].address, kPatched);
    EXPECT_EQ(hook::read_bytes(kUntouched, 3)[0], sim::host().pristine(kUntouched));
    // One flush for the single section that was written.
    EXPECT_EQ(kr::winsim::flush_instruction_cache_calls(), 1);

    // The written instruction runs.
    sim::SiteRun run;
    // Runs the simulated code from the start of the written instruction to the byte after its five
    // bytes. reached means execution arrived at resume.
    run.entry = kPatched;
    run.resume = kPatched + 5;
    auto result = sim::run_site(run);
    ASSERT_TRUE(result.reached) << result.describe();
    // 0x2A written as the instruction's immediate comes out as 42 in eax.
    EXPECT_EQ(result.regs.eax, 42u);
}

TEST_F(MemviseMod, AWrongHashWritesNothing) {
    // 32 'F' digits form a well-formed hash that does not match the host's digest.
    folder.write("Memvise.ini", ini(std::string(32, 'F')));
    ASSERT_TRUE(load());
    // A hash mismatch does not stop the mod from initializing; it only stops the writes.
    EXPECT_TRUE(loader.mods()[0].initialized);
    EXPECT_TRUE(sim::host().equals_pristine());
    EXPECT_EQ(kr::winsim::flush_instruction_cache_calls(), 0);
}

TEST_F(MemviseMod, NoIniLeavesTheHostAlone) {
    // Without an ini the mod loads and initializes but changes no byte.
    ASSERT_TRUE(load());
    EXPECT_TRUE(loader.mods()[0].initialized);
    EXPECT_TRUE(sim::host().equals_pristine());
}

TEST_F(MemviseMod, InitializeWithoutCheckVersionWritesNothing) {
    folder.write("Memvise.ini", ini(std::string(32, '0')));
    // Loads the library directly, bypassing the mod loader, so its version check never runs and no
    // digest is reported to it.
    module = LoadLibraryA(folder.win_ansi("Memvise.dll").c_str());
    ASSERT_NE(module, nullptr);
    // Looks up Initialize and calls it as a cdecl function that takes the module handle. It
    // returns true even though nothing is patched.
    auto initialize = reinterpret_cast<bool(__cdecl*)(HMODULE)>(GetProcAddress(module, "Initialize"));
    ASSERT_NE(initialize, nullptr);
    EXPECT_TRUE(initialize(module));
    // With no digest reported, the ini is not applied, whatever its hash.
    EXPECT_TRUE(sim::host().equals_pristine());
}

}  // namespace
