// Start-up and shut-down of the real built vesk2 through the mod-loader stand-in, against the
// simulated host, for every way the binding of NextVesk can go.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "hook/code_writer.h"
#include "host/deck_sites.h"
#include "host/match_sites.h"
#include "host/nextvesk_sites.h"
#include "host/profile_deck_sites.h"
#include "host/replay_sites.h"
#include "host/roster_sites.h"
#include "host/select_screen_sites.h"
#include "host/session_sites.h"
#include "host/vesk2_sites.h"
#include "platform/file_access.h"
#include "sim/host/host_file_reading.h"
#include "sim/host/host_image.h"
#include "sim/host/host_nextvesk.h"
#include "sim/host/host_vesk2.h"
#include "sim/programs/mod_loader.h"
#include "tests/nextvesk/pattern_file_builder.h"
#include "vesk2_test_support.h"

namespace sites = host::vesk2_sites;

namespace {

// A NextVesk that lives in the test program.
struct FakeNextVesk {
    // Static and shared by every test, so SetUp zeroes the call count.
    static inline int initialize_calls = 0;
    static inline HMODULE first_argument = nullptr, second_argument = nullptr;
    // Accepts any version data handed to it.
    static bool __cdecl check_version(const uint8_t*) { return true; }
    // Counts calls and keeps both handles, which the tests expect to be the registered NextVesk's
    // own handle twice.
    static bool __cdecl initialize(HMODULE a, HMODULE b) {
        ++initialize_calls;
        first_argument = a;
        second_argument = b;
        return true;
    }
    static void __cdecl register_generator(const char*, int32_t, const char*) {}
};

// The five-byte hot-patch prologue mov edi, edi; push ebp; mov ebp, esp, which LoadLibraryW must
// begin with again after shut-down.
const uint8_t kHotPatch[] = {0x8B, 0xFF, 0x55, 0x8B, 0xEC};

// The first code bytes of LoadLibraryW, where the detour writes its jump.
const uint8_t* load_library_code() { return reinterpret_cast<const uint8_t*>(&LoadLibraryW); }

// Each test copies the built vesk2.dll into a temporary game folder and starts with debug mode on
// in the config; modules a test registers are unregistered at its end.
class Startup : public ::testing::Test {
protected:
    void SetUp() override {
        sim::reset_host();
        kr::winsim::reset_console();
        kr::winsim::clear_message_boxes();
        FakeNextVesk::initialize_calls = 0;
        std::filesystem::copy_file(KR_MODS_DIR "/vesk2.dll", game.host("vesk2.dll"));
        write_config("set_debug_mode(true)\n");
    }
    void TearDown() override {
        for (HMODULE m : registered) kr::winsim::unregister_module(m);
        // A NextVesk the loader or vesk2 loaded from disk would be found by name by the next test.
        while (HMODULE m = GetModuleHandleA("NextVesk.dat")) FreeLibrary(m);
        kr::winsim::reset_console();
    }

    void write_config(const std::string& text) { game.write("config/vesk2.lua", text); }

    // CheckVersion is always exported, Initialize and register_pattern_generator_with_id only on
    // request, to cover each way binding can fail; the handle is kept for TearDown.
    HMODULE register_nextvesk(const std::wstring& path, bool with_initialize, bool with_generator) {
        kr::winsim::InProcessModule m;
        m.path = path;
        m.exports["CheckVersion"] = reinterpret_cast<void*>(&FakeNextVesk::check_version);
        if (with_initialize) m.exports["Initialize"] = reinterpret_cast<void*>(&FakeNextVesk::initialize);
        if (with_generator)
            m.exports["register_pattern_generator_with_id"] = reinterpret_cast<void*>(&FakeNextVesk::register_generator);
        HMODULE h = kr::winsim::register_module(m);
        registered.push_back(h);
        return h;
    }

    // Loads vesk2 and answers what it printed.
    std::string start() {
        // Stdout is captured around the whole load, and the newest mod must be both accepted and
        // initialised.
        testing::internal::CaptureStdout();
        bool loaded = loader.load(game.win("vesk2.dll"));
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_TRUE(loaded);
        EXPECT_TRUE(loader.mods().back().accepted);
        EXPECT_TRUE(loader.mods().back().initialized);
        return out;
    }

    // Changed host ranges of vesk2; NextVesk's own two sites (written by the real NextVesk,
    // which never takes them back) are not vesk2's business.
    std::vector<uint32_t> diff_addresses() {
        // Keeps changed host addresses that lie outside NextVesk's two half-open ranges.
        std::vector<uint32_t> out;
        for (const auto& d : sim::host().diff()) {
            bool nextvesk = (d.address >= host::addr::startup_archive_block && d.address < host::addr::startup_archive_block_end) ||
                            (d.address >= host::addr::pattern_open_call && d.address < host::addr::pattern_open_call_end);
            if (!nextvesk) out.push_back(d.address);
        }
        return out;
    }

    // After a stop or a shut-down the title site must be vesk2's only change left in the host, and
    // LoadLibraryW must begin with its prologue again.
    void expect_only_title_hook_left() {
        EXPECT_EQ(diff_addresses(), std::vector<uint32_t>{sites::title_site});
        EXPECT_EQ(std::memcmp(load_library_code(), kHotPatch, 5), 0) << "LoadLibraryW is its own again";
    }

    // Builds the list of every host address a full start-up changes and compares it with the diff;
    // count is the slot count, expected in the deck_loop_count byte.
    void expect_full_host_patches(uint8_t count) {
        namespace roster = host::roster_sites;
        namespace match = host::match_sites;
        // The order operand joins the order-length jump that ends four bytes before it.
        std::vector<uint32_t> want{sites::deck_choice_jump, sites::deck_loop_count,
                                   sites::title_site, roster::startup_opcode, roster::nop_site, roster::base_id_site,
                                   roster::name_table_site, match::match_start_site};
        want.insert(want.end(), std::begin(match::side_sites), std::end(match::side_sites));
        namespace replay = host::replay_sites;
        want.insert(want.end(), {replay::stamp_site, replay::playback_site, replay::header_read_call,
                                 replay::label_site, replay::colour_site});
        namespace session = host::session_sites;
        want.insert(want.end(), {session::accept_send_call + 1, session::request_send_call + 1, session::connect_site,
                                 session::receive_site, session::connect_end_site});
        namespace select = host::select_screen_sites;
        for (const auto& hook : {select::name_item, select::name_sprite, select::slot_sprite, select::slot_select,
                                 select::compare, select::order_length, select::spacing, select::list_place,
                                 select::cursor_item, select::list_entry, select::list_sprite})
            want.push_back(hook.site);
        namespace deck = host::deck_sites;
        want.insert(want.end(), {deck::owner_site, deck::load_step_site, deck::second_lookup_site, deck::lookup_site,
                                 deck::array_start_site, deck::array_step_site});
        // The screen's last-id byte joins the list-place jump just before it.
        namespace profile = host::profile_deck_sites;
        want.insert(want.end(), {profile::text_read_site, profile::deck_order_site, profile::deck_file_operand,
                                 profile::profile_loop_site, profile::entry_count_site, profile::profile_copy_site,
                                 profile::entry_site, profile::empty_entry_site});
        want.insert(want.end(), std::begin(profile::profile_nop_sites), std::end(profile::profile_nop_sites));
        want.insert(want.end(), std::begin(profile::entry_nop_sites), std::end(profile::entry_nop_sites));
        // The host's own bound is 22: a count of 22 leaves those bytes as they were, but for the
        // profile count byte, which the profile set-up writes again one lower.
        if (count != 22)
            want.insert(want.end(), std::begin(roster::count_bytes), std::end(roster::count_bytes));
        else
            want.push_back(profile::profile_count_byte);
        // The diff is compared as it comes, in ascending order, so want is sorted to match.
        std::sort(want.begin(), want.end());
        // The deck file operand holds the address of vesk2's own file name: which of its bytes
        // differ from the host's depends on where the library's data lies (a low byte may match),
        // so a change anywhere in it counts as the operand's.
        std::vector<uint32_t> got = diff_addresses();
        // Any changed byte inside the operand's four bytes is folded to the operand's first
        // address, and unique then drops the copies, which sit next to each other.
        for (uint32_t& address : got)
            if (address > profile::deck_file_operand && address < profile::deck_file_operand + 4)
                address = profile::deck_file_operand;
        got.erase(std::unique(got.begin(), got.end()), got.end());
        EXPECT_EQ(got, want);
        // E9 with the displacement 0x437 is a near jump, with one NOP filling the sixth byte.
        EXPECT_EQ(hook::read_bytes(sites::deck_choice_jump, 6), (std::vector<uint8_t>{0xE9, 0x37, 0x04, 0x00, 0x00, 0x90}));
        EXPECT_EQ(hook::read_bytes(sites::deck_loop_count, 1), std::vector<uint8_t>{count});
        // 0xE9 in place of the prologue's first byte shows the detour's jump.
        EXPECT_EQ(load_library_code()[0], 0xE9) << "the LoadLibraryW detour is attached";
    }

    vesk2_test::TempFolder game;
    sim::ModLoader loader;
    std::vector<HMODULE> registered;
};

// Without NextVesk start-up prints the error and keeps only the title hook, whose suffix shows the
// default version 1.00; the hook also stays after shut-down.
TEST_F(Startup, NoNextVeskFileAndNoModuleStopsAfterTheScriptWithOnlyTheTitleHook) {
    EXPECT_EQ(start(), "[error] NextVesk is not found\n");
    expect_only_title_hook_left();
    EXPECT_EQ(sim::run_title_site("Game"), "Game [VESK2 v1.00]");
    EXPECT_TRUE(kr::winsim::message_boxes().empty());
    loader.shut_down();
    expect_only_title_hook_left();
    EXPECT_EQ(sim::run_title_site("Game"), "Game [VESK2 v1.00]") << "AtExit leaves the title hook";
}

// With an empty config debug mode is off, nothing is printed and no console is allocated.
TEST_F(Startup, ADebugModeOffStartPrintsNothing) {
    write_config("");
    EXPECT_EQ(start(), "");
    expect_only_title_hook_left();
    EXPECT_EQ(kr::winsim::console_state().allocations, 0);
    loader.shut_down();
}

// A NextVesk.dat without Initialize ends start-up with nothing printed, though debug mode is on.
TEST_F(Startup, AFileWithoutInitializeStopsSilently) {
    register_nextvesk(game.win("NextVesk.dat"), false, true);
    EXPECT_EQ(start(), "");
    expect_only_title_hook_left();
    loader.shut_down();
    expect_only_title_hook_left();
}

// The file lacks the generator export, so its Initialize is never called.
TEST_F(Startup, ALoadedFileWithoutTheGeneratorExportStops) {
    register_nextvesk(game.win("NextVesk.dat"), true, false);
    EXPECT_EQ(start(), "[error] Update NextVesk version\n");
    expect_only_title_hook_left();
    EXPECT_EQ(FakeNextVesk::initialize_calls, 0);
    loader.shut_down();
}

// A module found by name in another folder still gives a full start-up at the host's bound of 22,
// but Initialize is not called on it.
TEST_F(Startup, AModuleFoundByNameWithoutTheGeneratorExportStartsFullyWithoutInitializingIt) {
    register_nextvesk(L"Z:\\elsewhere\\NextVesk.dat", true, false);
    EXPECT_EQ(start(), "[error] Update NextVesk version\n");
    expect_full_host_patches(22);
    EXPECT_EQ(FakeNextVesk::initialize_calls, 0);
    loader.shut_down();
    expect_only_title_hook_left();
}

TEST_F(Startup, FullStartUpInitializesNextVeskWithItsHandleTwiceOver) {
    HMODULE nextvesk = register_nextvesk(game.win("NextVesk.dat"), true, true);
    // set_version('2.1b') shows as 2.01b, and add_character with id 30 raises the slot count to
    // 31.
    write_config("set_debug_mode(true)\nset_version('2.1b')\nadd_character(30, 'Foo', 3)\n");
    EXPECT_EQ(start(),
              "###########################################################################################\n\n"
              "=====================================\n[parse file] \n[error] path is empty\n")
        << "the debug self-test of Foo's patch file, which it has not";
    // 31 differs from 22, so the roster's count bytes are among the expected changes.
    expect_full_host_patches(31);
    EXPECT_EQ(FakeNextVesk::initialize_calls, 1);
    EXPECT_EQ(FakeNextVesk::first_argument, nextvesk);
    EXPECT_EQ(FakeNextVesk::second_argument, nextvesk);
    uint32_t order = 0;
    // The operand holds the address of vesk2's order; the 21 ids read there end in 20.
    std::memcpy(&order, hook::read_bytes(sites::select_order_operand, 4).data(), 4);
    const auto* ids = reinterpret_cast<const int32_t*>(static_cast<uintptr_t>(order));
    EXPECT_EQ(std::vector<int32_t>(ids, ids + 21),
              (std::vector<int32_t>{9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 15, 16, 17, 18, 19, 10, 11, 12, 13, 14, 20}))
        << "the host reads vesk2's select order";
    EXPECT_EQ(sim::run_title_site("Game"), "Game [VESK2 v2.01b]");
    EXPECT_EQ(kr::winsim::console_state().title, "VESK2");

    // LoadLibraryW goes through the detour and still answers as before.
    EXPECT_EQ(LoadLibraryW(game.win("NextVesk.dat").c_str()), nextvesk);
    FreeLibrary(nextvesk);

    loader.shut_down();
    expect_only_title_hook_left();
    // The loader's last log line shows AtExit was called for vesk2.
    ASSERT_EQ(loader.log().back(), "AtExit " + kr::platform::wide_to_utf8(game.win("vesk2.dll")));
}

// Calling vesk2's Initialize export again must not initialise NextVesk a second time or add host
// changes, and the title keeps version 1.00.
TEST_F(Startup, ASecondInitializeChangesNothingAndShutDownStillRestoresTheHost) {
    register_nextvesk(game.win("NextVesk.dat"), true, true);
    start();
    auto after_first = sim::host().diff();
    auto initialize = reinterpret_cast<bool(__cdecl*)(HMODULE)>(GetProcAddress(loader.mods().back().module, "Initialize"));
    ASSERT_NE(initialize, nullptr);
    EXPECT_TRUE(initialize(loader.mods().back().module));
    EXPECT_EQ(FakeNextVesk::initialize_calls, 1) << "NextVesk is bound once";
    EXPECT_EQ(sim::host().diff().size(), after_first.size());
    EXPECT_EQ(sim::run_title_site("Game"), "Game [VESK2 v1.00]");
    loader.shut_down();
    expect_only_title_hook_left();
}

TEST_F(Startup, TheFileTheLoaderAlreadyLoadedIsInitializedASecondTime) {
    register_nextvesk(game.win("NextVesk.dat"), true, true);
    // The loader initialises NextVesk.dat itself once; vesk2's start-up then calls its Initialize
    // a second time.
    ASSERT_TRUE(loader.load(game.win("NextVesk.dat")));
    EXPECT_EQ(FakeNextVesk::initialize_calls, 1);
    EXPECT_EQ(start(), "");
    EXPECT_EQ(FakeNextVesk::initialize_calls, 2);
    expect_full_host_patches(22);
    loader.shut_down();
    expect_only_title_hook_left();
}

TEST_F(Startup, TheRealNextVeskLoadedFirstIsBoundByName) {
    // The loader took NextVesk from another folder, so vesk2's own path names no file and the
    // module is found by its file name, whose export binds.
    std::filesystem::create_directories(game.host("elsewhere"));
    std::filesystem::copy_file(KR_MODS_DIR "/NextVesk.dat", game.host("elsewhere/NextVesk.dat"));
    game.write("elsewhere/config/init.lua", "");  // NextVesk ends the process without its script
    ASSERT_TRUE(loader.load(game.win("elsewhere/NextVesk.dat")));
    // No NextVesk.dat lies in the game folder, so only the lookup by name can find the module.
    ASSERT_FALSE(std::filesystem::exists(game.host("NextVesk.dat")));
    EXPECT_EQ(start(), "");
    expect_full_host_patches(22);
    loader.shut_down();
    expect_only_title_hook_left();
}

TEST_F(Startup, TheRealNextVeskIsBoundThroughItsExportAndServesAnAddedCharactersGenerator) {
    std::filesystem::copy_file(KR_MODS_DIR "/NextVesk.dat", game.host("NextVesk.dat"));
    game.write("config/init.lua", "");
    // The real NextVesk has the generator export, so no version error is printed.
    EXPECT_EQ(start(), "") << "no \"Update NextVesk version\"";
    expect_full_host_patches(22);

    // The export as vesk2's roster registration calls it for an added character.
    using RegisterFn = void(__cdecl*)(const char*, int32_t, const char*);
    auto register_generator =
        reinterpret_cast<RegisterFn>(GetProcAddress(GetModuleHandleA("NextVesk.dat"), "register_pattern_generator_with_id"));
    ASSERT_NE(register_generator, nullptr);
    // The script sets the damage of frame (1, 0, 0) to 321.
    game.write("characters/Foo/Foo.lua",
               "return function(d) local f = d:get_frame(1, 0, 0); f.damage = 321; d:set_frame(1, 0, 0, f) end\n");
    register_generator("Foo", 30, game.win_ansi("characters/Foo/Foo.lua").c_str());

    // One sequence of one frame whose damage starts at 100.
    pat_test::PatBuilder file;
    pat_test::FrameValues frame = pat_test::sample_frame(1);
    frame.hit[0] = 100;
    file.header(4, {}).entry_count(1).subsequence(1, 0, 0, 0, {frame}, 4);
    // 3 + 4 + 13 + 19 = 39, the offset of the frame's 16-bit damage in the file.
    constexpr size_t kDamageOffset = 3 + 4 + 13 + 19;  // header, entry count, entry head, frame up to damage
    sim::host_files()["data/character/Foo/Foo.pat"] = file.bytes;

    uint32_t slot = 0;
    // slot receives the reader the open hands back; a low byte of 1 in eax means the open
    // succeeded.
    auto r = sim::run_pattern_open(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&slot)), "data/character/Foo/Foo.pat");
    ASSERT_TRUE(r.reached) << r.describe();
    EXPECT_EQ(r.regs.eax & 0xFF, 1u);
    bool ok = false;
    auto served = sim::host_read_all(slot, 64, &ok);
    ASSERT_TRUE(ok);
    ASSERT_EQ(served.size(), file.bytes.size());
    // Low byte plus the high byte shifted by 8: a little-endian damage of 321.
    EXPECT_EQ(served[kDamageOffset] | served[kDamageOffset + 1] << 8, 321);
    // Putting the two original bytes back lets the rest be compared byte for byte.
    served[kDamageOffset] = file.bytes[kDamageOffset];
    served[kDamageOffset + 1] = file.bytes[kDamageOffset + 1];
    EXPECT_EQ(served, file.bytes) << "nothing else changed";
    // Destroys the reader with the free flag before shut-down.
    sim::host_reader_call(slot, host::file_reader::kDestroy, {host::file_reader::kFreeObject});
    loader.shut_down();
}

TEST_F(Startup, AScriptErrorIsShownAndStartUpGoesOn) {
    register_nextvesk(game.win("NextVesk.dat"), true, true);
    write_config("set_version('1.5')\nnot_a_function()\n");
    EXPECT_EQ(start(), "");
    auto boxes = kr::winsim::message_boxes();
    ASSERT_EQ(boxes.size(), 1u);
    // The box text carries the script path joined from the game folder and .\config\vesk2.lua,
    // then the line number and Lua's message.
    EXPECT_EQ(boxes[0].text, "lua: error: " + kr::platform::wide_to_utf8(game.win() + L"\\.\\config\\vesk2.lua") +
                                 ":2: attempt to call a nil value (global 'not_a_function')");
    expect_full_host_patches(22);
    EXPECT_EQ(sim::run_title_site("Game"), "Game [VESK2 v1.05]");
    loader.shut_down();
}

TEST_F(Startup, AScriptThatTurnsTheSuffixOffLeavesTheHostPristineAfterShutDown) {
    // The false second argument turns the title suffix off, so with no NextVesk registered nothing
    // is left patched even before shut-down.
    write_config("set_version('1.1', false)\n");
    EXPECT_EQ(start(), "");
    EXPECT_TRUE(sim::host().equals_pristine());
    EXPECT_EQ(sim::run_title_site("Game"), "Game");
    loader.shut_down();
    EXPECT_TRUE(sim::host().equals_pristine());
}

TEST_F(Startup, CheckVersionComparesTheWholeDigest) {
    auto digest = host::kExpectedDigest;
    // One bit flipped in byte 15 of the expected digest makes the loader refuse vesk2, so the
    // whole digest is compared, and a refused mod leaves the host untouched.
    digest[15] ^= 1;
    sim::ModLoader other(digest);
    ASSERT_TRUE(other.load(game.win("vesk2.dll")));
    EXPECT_FALSE(other.mods().back().accepted);
    EXPECT_TRUE(sim::host().equals_pristine()) << "a refused mod is not initialised";
}

}  // namespace
