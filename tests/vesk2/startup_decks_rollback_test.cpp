// Start-up with an added character that brings a deck file, a deck order from the script, and a
// rollback module that loads after vesk2: the host's deck loop gives the character its decks,
// the deck screen lists the script's order, the first match start patches the rollback module
// at both places, and shut-down leaves the host's code and the module's image as they were.
#include <gtest/gtest.h>

#include "host/image.h"
#include "host/profile_deck_sites.h"
#include "host/vesk2_sites.h"
#include "sim/steps/deck_play.h"
#include "sim/host/host_decks.h"
#include "sim/host/host_image.h"
#include "sim/host/host_match.h"
#include "sim/host/host_profile_decks.h"
#include "sim/programs/rollback_module.h"
#include "vesk2/startup.h"
#include "vesk2_test_support.h"

namespace {

bool __cdecl initialize_nextvesk(HMODULE, HMODULE) { return true; }
void __cdecl register_generator(const char*, int32_t, const char*) {}

std::string deck_line(int first) {
    std::string line;
    for (int i = 0; i < 20; ++i) line += (i ? "," : "") + std::to_string(first + i / 2);
    return line;
}

std::vector<uint16_t> deck_cards(int first) {
    std::vector<uint16_t> cards;
    for (int i = 0; i < 20; ++i) cards.push_back(static_cast<uint16_t>(first + i / 2));
    return cards;
}

class StartupDecksRollback : public ::testing::Test {
protected:
    void SetUp() override {
        sim::reset_host();
        sim::reset_deck_object();
        vesk2_test::reset_vesk2_globals();
        kr::winsim::clear_message_boxes();
        self = kr::winsim::register_module({game.win("vesk2.dll"), {}, nullptr});
        nextvesk = kr::winsim::register_module(
            {game.win("NextVesk.dat"),
             {{"Initialize", reinterpret_cast<void*>(&initialize_nextvesk)},
              {"register_pattern_generator_with_id", reinterpret_cast<void*>(&register_generator)}},
             nullptr});
        game.write("characters/Zoe/zoe.deck", deck_line(100) + "\n" + deck_line(200) + "\n" + deck_line(300) + "\n" +
                                                  deck_line(400) + "\n");
        game.write("config/vesk2.lua",
                   "add_character(30, 'Zoe', 3, nil, nil, nil, 'zoe.deck')\n"
                   "set_deck_order({30, 3, 0})\n");
    }
    void TearDown() override {
        kr::winsim::unregister_module(nextvesk);
        kr::winsim::unregister_module(self);
        vesk2::remove_title_hook();
    }
    vesk2_test::TempFolder game;
    HMODULE self = nullptr, nextvesk = nullptr;
};

TEST_F(StartupDecksRollback, DecksDeckOrderAndTheRollbackModuleFromStartUpToShutDown) {
    vesk2::init_mod(self);

    // The deck file of the loop: every id up to 30; Zoe's deck 1 is empty there and comes from
    // her own deck file.
    auto& file = sim::host_deck_file();
    file.clear();
    for (int id = 0; id <= 30; ++id)
        for (int deck = 0; deck < 4; ++deck)
            file.push_back(id == 30 && deck == 1 ? std::vector<uint16_t>{} : deck_cards(1000 + id * 10 + deck));
    ASSERT_TRUE(sim::run_deck_loading(sim::deck_object()));
    EXPECT_EQ(sim::container_cards(vesk2::deck_container_address(sim::deck_object(), 30, 0)), deck_cards(1300));
    EXPECT_EQ(sim::container_cards(vesk2::deck_container_address(sim::deck_object(), 30, 1)), deck_cards(200));
    EXPECT_EQ(sim::container_cards(vesk2::deck_container_address(sim::deck_object(), 7, 2)), deck_cards(1072));

    sim::SiteRun screen;
    screen.entry = host::profile_deck_sites::deck_order_site;
    screen.resume = host::profile_deck_sites::deck_order_resume;
    screen.thread_block = true;
    ASSERT_TRUE(sim::run_site(screen).reached);
    EXPECT_EQ(sim::host_deck_order(), (std::vector<uint32_t>{30, 3, 0}));

    // What the demo shows: every deck of the character empty in the host's file, so all four are
    // its defaults.
    std::vector<std::string> shown = sim::play_deck_loading(30);
    ASSERT_EQ(shown.size(), 5u);
    EXPECT_EQ(shown[1], "  character 30 deck 1: 200 200 201 201 202 202 203 203 204 204 205 205 206 206 207 207 208 208 209 209");
    EXPECT_EQ(shown[4], "  deck screen order: 30 3 0");

    // The rollback module loads after vesk2, through the detour start-up attached.
    sim::RollbackModule rollback = sim::load_rollback_module(L"Z:\\game\\QELVeskRoll.dll", false);
    std::vector<uint8_t> image = sim::rollback_image(rollback);
    ASSERT_EQ(LoadLibraryW(L"Z:\\game\\QELVeskRoll.dll"), rollback.handle);
    ASSERT_TRUE(sim::run_rollback_setup(rollback, rollback.base));
    testing::internal::CaptureStdout();
    ASSERT_TRUE(sim::run_match_set_up(30, 3).reached);
    testing::internal::GetCapturedStdout();
    sim::CharacterIdRead read = sim::run_character_id_read(rollback, 30);
    EXPECT_EQ(read.edx, 3u);
    EXPECT_EQ(sim::run_id_compare(rollback, 30, false).eax, 3u);
    EXPECT_TRUE(kr::winsim::message_boxes().empty());

    vesk2::at_exit();
    EXPECT_EQ(sim::rollback_image(rollback), image);
    std::vector<sim::ByteDiff> code = vesk2_test::code_changes();
    ASSERT_EQ(code.size(), 1u) << std::hex << code[0].address << " " << sim::hex(code[0].after);
    EXPECT_EQ(code[0].address, host::vesk2_sites::title_site) << "only the title stays, as it should";
    EXPECT_EQ(sim::host_deck_order().size(), 20u) << "the host's own list words are back";
    FreeLibrary(rollback.handle);
    sim::unload_rollback_module(rollback);
}

}  // namespace
