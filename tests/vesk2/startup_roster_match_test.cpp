// Start-up with an added character that brings an archive, a generator script and a patch file,
// against a NextVesk stand-in that records what it is offered: the host then sees the base id,
// lists the name, plays two matches with the patch going in and out, and shut-down leaves the
// host's code and read-only data as they were before Initialize.
#include <gtest/gtest.h>

#include "host/image.h"
#include "host/roster_sites.h"
#include "host/vesk2_sites.h"
#include "sim/host/fake_host.h"
#include "sim/host/host_image.h"
#include "sim/host/host_match.h"
#include "sim/host/host_roster.h"
#include "vesk2/startup.h"
#include "vesk2_test_support.h"

namespace {

struct StandInNextVesk {
    static inline std::vector<std::tuple<std::string, int32_t, std::string>> offered;
    static bool __cdecl initialize(HMODULE, HMODULE) { return true; }
    static void __cdecl register_generator(const char* name, int32_t id, const char* path) {
        offered.emplace_back(name, id, path);
    }
};

class StartupRosterMatch : public ::testing::Test {
protected:
    void SetUp() override {
        sim::reset_host();
        vesk2_test::reset_vesk2_globals();
        sim::fake_host().reset();
        StandInNextVesk::offered.clear();
        self = kr::winsim::register_module({game.win("vesk2.dll"), {}, nullptr});
        nextvesk = kr::winsim::register_module(
            {game.win("NextVesk.dat"),
             {{"Initialize", reinterpret_cast<void*>(&StandInNextVesk::initialize)},
              {"register_pattern_generator_with_id", reinterpret_cast<void*>(&StandInNextVesk::register_generator)}},
             nullptr});
        game.write("characters/Zoe/zoe.dat", "");
        game.write("characters/Zoe/gen.lua", "return function(data) end\n");
        game.write("characters/Zoe/zoe.asm", "func strong\n    mov eax, 150\nend\n855e00 = strong\n");
        game.write("config/vesk2.lua",
                   "set_debug_mode(true)\n"
                   "add_character(30, 'Zoe', 3, 'zoe.dat', 'gen.lua', 'zoe.asm')\n");
    }
    void TearDown() override {
        kr::winsim::unregister_module(nextvesk);
        kr::winsim::unregister_module(self);
        vesk2::remove_title_hook();
    }
    // The character's folder as start-up builds it from the default ".\characters".
    std::string zoe_file(const std::string& name) const {
        return kr::platform::wide_to_ansi(game.win()) + "\\.\\characters\\Zoe\\" + name;
    }
    vesk2_test::TempFolder game;
    HMODULE self = nullptr, nextvesk = nullptr;
};

TEST_F(StartupRosterMatch, AnAddedCharacterPlaysTwoMatchesAndShutDownRestoresTheHost) {
    testing::internal::CaptureStdout();
    vesk2::init_mod(self);
    std::string startup = testing::internal::GetCapturedStdout();
    EXPECT_NE(startup.find("Zoe: 100% completed (1/1)\n"), std::string::npos) << "the debug self-test ran:\n" << startup;
    EXPECT_TRUE(sim::run_both_sides().side1 == 300) << "the self-test writes nothing into the host";

    EXPECT_EQ(sim::run_fighter_for_id(30), 3u);
    EXPECT_EQ(sim::run_fighter_for_id(30), 3u);
    ASSERT_EQ(StandInNextVesk::offered.size(), 1u);
    EXPECT_EQ(std::get<0>(StandInNextVesk::offered[0]), "Zoe");
    EXPECT_EQ(std::get<1>(StandInNextVesk::offered[0]), 30);
    EXPECT_EQ(std::get<2>(StandInNextVesk::offered[0]), zoe_file("gen.lua"));

    sim::NameTableCopy names = sim::run_load_names();
    EXPECT_EQ(names.entry(30)[0], 'Z' + 1);
    auto archives = sim::fake_host().calls_to("game_add_archive");
    ASSERT_EQ(archives.size(), 1u);
    EXPECT_EQ(archives[0].text, zoe_file("zoe.dat"));

    testing::internal::CaptureStdout();
    ASSERT_TRUE(sim::run_match_set_up(30, 3).reached);
    sim::SideTotals first = sim::run_both_sides();
    ASSERT_TRUE(sim::run_match_set_up(5, 7).reached);
    sim::SideTotals second = sim::run_both_sides();
    ASSERT_TRUE(sim::run_match_set_up(7, 30).reached);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(first.side1, 450u);
    EXPECT_EQ(first.side2, 300u);
    EXPECT_EQ(second.side1, 300u);
    EXPECT_EQ(second.side2, 300u);

    // The second profile-deck group writes the first count byte again after the roster group.
    vesk2::profile_deck_group_2.write_value(host::roster_sites::count_bytes[0], uint8_t{29});

    vesk2::at_exit();
    auto changes = vesk2_test::code_changes();
    ASSERT_EQ(changes.size(), 1u) << std::hex << changes[0].address << " " << sim::hex(changes[0].after);
    EXPECT_EQ(changes[0].address, host::vesk2_sites::title_site) << "only the title stays, as it should";
    EXPECT_TRUE(vesk2::installed_patch_sets.empty());
}

// A patch file may cover bytes a fixed group wrote (here the roster group's three NOPs and a side
// jump of the match-start group): its code comes out before the groups do, so each group's restore
// has the last word.
TEST_F(StartupRosterMatch, PatchCodeOverAFixedGroupsBytesComesOutFirstAtShutDown) {
    game.write("characters/Zoe/zoe.asm",
               "func strong\n    mov eax, 150\nend\n855e00 = strong\n43383a = strong\n46dfa1 = strong\n");
    testing::internal::CaptureStdout();
    vesk2::init_mod(self);
    ASSERT_TRUE(sim::run_match_set_up(30, 3).reached);
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(vesk2::installed_patch_sets.size(), 1u);
    ASSERT_EQ(vesk2::installed_patch_sets[0]->size(), 3u);
    for (const auto& [address, patch] : *vesk2::installed_patch_sets[0]) EXPECT_TRUE(patch->installed) << std::hex << address;

    vesk2::at_exit();
    std::vector<uint32_t> changed;
    for (const auto& d : vesk2_test::code_changes()) changed.push_back(d.address);
    EXPECT_EQ(changed, std::vector<uint32_t>{host::vesk2_sites::title_site}) << "only the title stays";
}

}  // namespace
