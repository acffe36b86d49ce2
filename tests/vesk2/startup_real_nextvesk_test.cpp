// The two real libraries together: NextVesk loaded by the mod loader, vesk2 binding it, and the
// host's id-to-fighter routine handing an added character's generator script to NextVesk's export
// the first time the host resolves that character.
#include <gtest/gtest.h>

#include <filesystem>

#include "hook/code_writer.h"
#include "sim/host/host_image.h"
#include "sim/host/host_roster.h"
#include "sim/programs/mod_loader.h"
#include "vesk2_test_support.h"

namespace {

// Four host bytes the generator script counts its runs in, where NextVesk's scripts may write.
constexpr uint32_t kRunCount = 0x4D0DA0;

int32_t runs() { return *host::at<const int32_t>(kRunCount); }

TEST(RealNextVesk, TheHostsFirstResolutionOfAnAddedCharacterRunsItsGeneratorScriptOnce) {
    sim::reset_host();
    kr::winsim::reset_console();
    ASSERT_TRUE(hook::write_bytes(kRunCount, std::vector<uint8_t>(4, 0)));
    vesk2_test::TempFolder game;
    std::filesystem::copy_file(KR_MODS_DIR "/NextVesk.dat", game.host("NextVesk.dat"));
    std::filesystem::copy_file(KR_MODS_DIR "/vesk2.dll", game.host("vesk2.dll"));
    game.write("config/init.lua", "");
    game.write("config/vesk2.lua", "add_character(30, 'Zoe', 3, nil, 'gen.lua')\n");
    game.write("characters/Zoe/gen.lua", "write_int32(" + std::to_string(kRunCount) + ", read_int32(" +
                                             std::to_string(kRunCount) + ") + 1)\nreturn function(data) end\n");
    sim::ModLoader loader;
    ASSERT_TRUE(loader.load(game.win("NextVesk.dat")));
    ASSERT_TRUE(loader.load(game.win("vesk2.dll")));

    EXPECT_EQ(runs(), 0) << "nothing is offered before the host resolves the id";
    EXPECT_EQ(sim::run_fighter_for_id(30), 3u);
    EXPECT_EQ(runs(), 1);
    EXPECT_EQ(sim::run_fighter_for_id(30), 3u);
    EXPECT_EQ(runs(), 1) << "offered once per process";

    loader.shut_down();
    while (HMODULE m = GetModuleHandleA("NextVesk.dat")) FreeLibrary(m);
    while (HMODULE m = GetModuleHandleA("vesk2.dll")) FreeLibrary(m);
    sim::reset_host();
}

}  // namespace
