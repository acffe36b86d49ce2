// add_character and the two file setters: refusals and their messages, where each file is looked
// for, and what a record holds afterwards.
#include <gtest/gtest.h>

#include <map>

#include "platform/file_access.h"
#include "vesk2_test_support.h"

using vesk2::AddedFiles;

namespace {

// The mod folder and the characters folder point into a fresh temporary folder. Debug mode is on,
// so refusals and warnings are printed and can be compared exactly.
class Roster : public ::testing::Test {
protected:
    void SetUp() override {
        vesk2_test::reset_vesk2_globals();
        vesk2::mod_folder = dir.win();
        vesk2::characters_dir = dir.win("characters");
        vesk2::debug_mode = true;
    }
    // Runs add_character and answers (result, printed lines).
    std::pair<vesk2::Character, std::string> add(vesk2::Character id, const std::string& name, int32_t base,
                                                 AddedFiles files = {}) {
        testing::internal::CaptureStdout();
        vesk2::Character r = vesk2::add_character(id, name, base, files);
        return {r, testing::internal::GetCapturedStdout()};
    }
    vesk2_test::TempFolder dir;
};

// The roster as the library built it when it loaded, taken before the first test changes it.
std::map<vesk2::Character, vesk2::CharacterRecord> roster_at_load;
// A global environment's SetUp runs once, before any test. It therefore sees the roster as the
// library left it when it loaded.
class RosterAtLoadSnapshot : public ::testing::Environment {
    void SetUp() override { roster_at_load = vesk2::roster; }
};
// The returned pointer is kept only so the registration runs during static initialisation. gtest
// owns the environment from then on.
[[maybe_unused]] auto* const snapshot = ::testing::AddGlobalTestEnvironment(new RosterAtLoadSnapshot);

// Ids 0 to 21 come in order, and each is its own base id.
TEST(RosterAtLoad, HoldsTheTwentyTwoHostCharactersWithNothingOfTheirOwn) {
    ASSERT_EQ(roster_at_load.size(), 22u);
    vesk2::Character expected = 0;
    for (const auto& [id, r] : roster_at_load) {
        EXPECT_EQ(id, expected++);
        EXPECT_EQ(r.base_id, id);
        EXPECT_TRUE(r.name.empty() && r.dat_path.empty() && r.asm_path.empty() && r.lua_path.empty()) << id;
        EXPECT_TRUE(r.decks.empty()) << id;
        EXPECT_FALSE(r.generator_registered) << id;
    }
}

// The base id is checked before the id, so id 21 with base 20 reports the base id. Ids below 22,
// including negative ones, count as "reversed". Ids 64 and 255 fall outside the name table's
// 22-63.
TEST_F(Roster, RefusalsAnswerZeroWithTheirMessageAndStoreNothing) {
    struct Case {
        vesk2::Character id;
        const char* name;
        int32_t base;
        const char* message;
    } cases[] = {
        {22, "Foo", 20, "[error] base id can only be 0-19. Name: Foo, base_id: 20\n"},
        {22, "Foo", -1, "[error] base id can only be 0-19. Name: Foo, base_id: -1\n"},
        {21, "Foo", 20, "[error] base id can only be 0-19. Name: Foo, base_id: 20\n"},
        {21, "Foo", 3, "[error] id is reversed. Name: Foo, id: 21\n"},
        {-5, "Foo", 3, "[error] id is reversed. Name: Foo, id: -5\n"},
        {5, "Foo", 3, "[error] id is reversed. Name: Foo, id: 5\n"},
        {64, "Foo", 3, "[error] id is beyond the host's name table (22-63). Name: Foo, id: 64\n"},
        {255, "Foo", 3, "[error] id is beyond the host's name table (22-63). Name: Foo, id: 255\n"},
    };
    for (const Case& c : cases) {
        auto [result, out] = add(c.id, c.name, c.base);
        EXPECT_EQ(result, 0) << c.message;
        EXPECT_EQ(out, c.message);
    }
    // Nothing was stored, so only the 22 host records remain.
    EXPECT_EQ(vesk2::roster.size(), 22u);
}

// A second add under the same id is refused, and the first record keeps its name and base id.
TEST_F(Roster, AnIdIsTakenOnlyOnce) {
    EXPECT_EQ(add(22, "First", 19).first, 22);
    auto [result, out] = add(22, "Second", 3);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(out, "[error] id is already taken. Name: Second, id: 22\n");
    EXPECT_EQ(vesk2::roster.at(22).name, "First");
    EXPECT_EQ(vesk2::roster.at(22).base_id, 19);
}

TEST_F(Roster, NamesThatAreNotOnePlainShortComponentAreRefused) {
    std::string sixteen(16, 'a');
    for (std::string bad : {std::string(), std::string("a\\b"), std::string("a/b"), std::string("C:x"), std::string("."),
                            std::string(".."), sixteen, std::string("..\0x", 4)}) {
        auto [result, out] = add(40, bad, 3);
        EXPECT_EQ(result, 0) << bad;
        EXPECT_EQ(out.rfind("[error] invalid name", 0), 0u) << out;
    }
    EXPECT_EQ(vesk2::roster.count(40), 0u);
    // A run of three dots is accepted, so only exactly "." and ".." are refused as dot names.
    EXPECT_EQ(add(40, std::string(15, 'a'), 3).first, 40) << "15 bytes fit the host's 16-byte entry";
    EXPECT_EQ(add(41, "...", 3).first, 41);
}

TEST_F(Roster, MissingFilesLeaveACharacterWithEmptyPathsAndThreeWarnings) {
    // None of these files exists. The data file is the one that draws no warning.
    auto [result, out] = add(30, "foo", 3, {"foo.dat", "gen.lua", "p.asm", "deck.txt"});
    EXPECT_EQ(result, 30);
    EXPECT_EQ(out,
              "[warning] lua path not found. Name: foo, id: 30\n"
              "[warning] asm path not found. Name: foo, id: 30\n"
              "[warning] deck path not found. Name: foo, id: 30\n");
    const auto& r = vesk2::roster.at(30);
    EXPECT_EQ(r.base_id, 3);
    EXPECT_EQ(r.name, "foo");
    EXPECT_TRUE(r.dat_path.empty() && r.lua_path.empty() && r.asm_path.empty());
    // roster_count is one past the largest id, so id 30 gives 31, not the record count of 23.
    EXPECT_EQ(vesk2::roster_count(), 31);
}

TEST_F(Roster, DebugModeOffIsSilent) {
    vesk2::debug_mode = false;
    EXPECT_EQ(add(22, "Foo", 20).second, "");
    EXPECT_EQ(add(30, "foo", 3, {"foo.dat", "gen.lua", "p.asm", "deck.txt"}).second, "");
}

// Relative names are looked up under the characters folder, in the character's own subfolder. The
// absolute patch path is kept as given. The data and lua paths are stored as ANSI strings and the
// patch path as a wide string. The deck is nullopt, so it draws no warning.
TEST_F(Roster, RelativeFilesLiveInTheCharactersFolderAbsoluteOnesAnywhere) {
    dir.write("characters/foo/foo.dat", "d");
    dir.write("characters/foo/gen.lua", "l");
    dir.write("elsewhere/p.asm", "a");
    std::string asm_abs = kr::platform::wide_to_utf8(dir.win("elsewhere/p.asm"));
    auto [result, out] = add(30, "foo", 3, {"foo.dat", "gen.lua", asm_abs, std::nullopt});
    EXPECT_EQ(result, 30);
    EXPECT_EQ(out, "");
    const auto& r = vesk2::roster.at(30);
    EXPECT_EQ(r.dat_path, kr::platform::wide_to_ansi(dir.win("characters/foo/foo.dat")));
    EXPECT_EQ(r.lua_path, kr::platform::wide_to_ansi(dir.win("characters/foo/gen.lua")));
    EXPECT_EQ(r.asm_path, dir.win("elsewhere/p.asm"));
}

TEST_F(Roster, AnEmptyLuaTextNamesTheFolderWhichIsNoFile) {
    // The folder exists, so the lua warning shows that the name must resolve to a file, not merely
    // to something that exists.
    dir.mkdir("characters/foo");
    auto [result, out] = add(30, "foo", 3, {std::string(), std::string(), std::nullopt, std::nullopt});
    EXPECT_EQ(result, 30);
    EXPECT_EQ(out, "[warning] lua path not found. Name: foo, id: 30\n") << "an empty data path is dropped silently";
}

TEST_F(Roster, PatchAndDeckPathsAreUtf8) {
    dir.write("characters/foo/\xC3\xA9t\xC3\xA9.asm", "a");  // "été" in UTF-8
    auto [result, out] = add(30, "foo", 3, {std::nullopt, std::nullopt, std::string("\xC3\xA9t\xC3\xA9.asm"), std::nullopt});
    EXPECT_EQ(out, "");
    // The UTF-8 name is converted to the same wide characters as the file on disk.
    EXPECT_EQ(vesk2::roster.at(30).asm_path, dir.win("characters/foo") + L"\\\u00e9t\u00e9.asm");
}

TEST_F(Roster, SetDatFileAndSetPatchFileNeedARecordAndAFile) {
    // These files sit directly in the mod folder. set_dat_file and set_patch_file resolve names
    // against that folder, not the characters folder.
    dir.write("x.dat", "x");
    dir.write("x.asm", "x");
    EXPECT_TRUE(vesk2::set_dat_file(5, "x.dat"));
    EXPECT_EQ(vesk2::roster.at(5).dat_path, kr::platform::wide_to_ansi(dir.win("x.dat")));
    EXPECT_FALSE(vesk2::set_dat_file(5, "y.dat"));
    EXPECT_EQ(vesk2::roster.at(5).dat_path, kr::platform::wide_to_ansi(dir.win("x.dat"))) << "unchanged";
    EXPECT_FALSE(vesk2::set_dat_file(60, "x.dat"));
    EXPECT_FALSE(vesk2::set_patch_file(60, "x.asm"));
    EXPECT_EQ(vesk2::roster.count(60), 0u) << "a miss does not insert";
    // Id 21 is a host record, so it can take a patch file without having been added.
    EXPECT_TRUE(vesk2::set_patch_file(21, "x.asm"));
    EXPECT_EQ(vesk2::roster.at(21).asm_path, dir.win("x.asm"));
}

}  // namespace
