// The mod-loader stand-in with the real built libraries.
#include <gtest/gtest.h>

#include "platform/linux/test_control.h"
#include "sim/host_image.h"
#include "sim/mod_loader.h"
#include "tests/support/temp_folder.h"

namespace {

std::wstring mod_path(const char* file) { return kr::winsim::windows_path(std::string(KR_MODS_DIR) + "/" + file); }

TEST(ModLoader, CallsCheckVersionThenInitializeAndAtExit) {
    sim::reset_host();
    // vesk2 starts the NextVesk beside it, which needs its script.
    kr_test::TempFolder game;
    for (const char* file : {"vesk2.dll", "NextVesk.dat"})
        std::filesystem::copy_file(std::filesystem::path(KR_MODS_DIR) / file, game.host(file));
    game.write("config/init.lua", "");
    sim::ModLoader loader;
    ASSERT_TRUE(loader.load(game.win("vesk2.dll")));
    ASSERT_EQ(loader.mods().size(), 1u);
    EXPECT_TRUE(loader.mods()[0].accepted);
    EXPECT_TRUE(loader.mods()[0].initialized);
    loader.shut_down();
    const auto& log = loader.log();
    ASSERT_EQ(log.size(), 4u);
    EXPECT_NE(log[1].find("CheckVersion -> true"), std::string::npos);
    EXPECT_NE(log[2].find("Initialize -> true"), std::string::npos);
    EXPECT_EQ(log[3].rfind("AtExit", 0), 0u);
}

TEST(ModLoader, AModRefusingTheDigestIsNotInitialised) {
    auto digest = host::kExpectedDigest;
    digest[15] ^= 1;
    sim::ModLoader loader(digest);
    ASSERT_TRUE(loader.load(mod_path("vesk2.dll")));
    EXPECT_FALSE(loader.mods()[0].accepted);
    EXPECT_FALSE(loader.mods()[0].initialized);
}

TEST(ModLoader, ALibraryWithoutTheExportsIsNotAMod) {
    sim::ModLoader loader;
    EXPECT_FALSE(loader.load(mod_path("Quimbel.dll")));
    EXPECT_FALSE(loader.load(L"Z:\\no\\such\\mod.dll"));
    EXPECT_TRUE(loader.mods().empty());
}

}  // namespace
