// The thirteen configuration functions as the script sees them: how each converts its arguments,
// what it answers, and which arguments it refuses.
#include <gtest/gtest.h>

#include "platform/file_access.h"
#include "sim/host/host_image.h"
#include "vesk2/config/config_script.h"
#include "vesk2_test_support.h"

namespace {

class ConfigFunctions : public ::testing::Test {
protected:
    // Both the host simulation and the vesk2 globals are reset, then the mod folder and characters
    // folder point into a fresh temporary folder, so path functions resolve and test files there
    // only.
    void SetUp() override {
        sim::reset_host();
        vesk2_test::reset_vesk2_globals();
        vesk2::mod_folder = dir.win();
        vesk2::characters_dir = dir.win("characters");
    }
    // set_version can install the title hook (see SetVersionKeepsTheSuffixOnlyForAbsentNilOrTrue),
    // so it is removed after every test.
    void TearDown() override { vesk2::remove_title_hook(); }

    // Runs `code` in a configuration state; answers the error text, or "" when it ran through.
    std::string lua(const std::string& code) {
        lua_State* L = vesk2::new_config_state();
        // A load error skips the call; either failure leaves its message on top of the stack,
        // where it is read before lua_close frees the state.
        int status = luaL_loadstring(L, code.c_str());
        if (status == LUA_OK) status = lua_pcall(L, 0, 0, 0);
        std::string error = status == LUA_OK ? "" : lua_tostring(L, -1);
        lua_close(L);
        return error;
    }
    // Runs `code` and answers the value of the global `result` as its text.
    std::string result_of(const std::string& code) {
        lua_State* L = vesk2::new_config_state();
        std::string out;
        if (luaL_loadstring(L, code.c_str()) == LUA_OK && lua_pcall(L, 0, 0, 0) == LUA_OK) {
            lua_getglobal(L, "result");
            // Booleans are spelled out by hand; any other value goes through luaL_tolstring, so
            // add_character's answer 22 reads "22" and an unset result reads "nil".
            out = lua_isboolean(L, -1) ? (lua_toboolean(L, -1) ? "true" : "false") : luaL_tolstring(L, -1, nullptr);
        } else {
            out = std::string("error: ") + lua_tostring(L, -1);
        }
        lua_close(L);
        return out;
    }

    vesk2_test::TempFolder dir;
};

// Collects the roster's keys; the tests use their count (22 before any script adds a record) to
// show that nothing was added.
std::vector<vesk2::Character> ids() {
    std::vector<vesk2::Character> out;
    for (const auto& [id, record] : vesk2::roster) out.push_back(id);
    return out;
}

// The expected answers show the conversion: 24.0 and '26.0' are exact and convert, 25.5 is inexact
// and gives 0, and 2^32 + 27 keeps only the low 32 bits, 27.
TEST_F(ConfigFunctions, IdArgumentsTakeIntegersExactFloatsAndNumericStrings) {
    struct Case {
        const char* id;
        const char* want;  // add_character's answer
    } cases[] = {{"22", "22"}, {"'23'", "23"}, {"24.0", "24"}, {"25.5", "0"}, {"'26.0'", "26"},
                 {"2^32 + 27", "27"}, {"(1 << 32) + 28", "28"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(result_of(std::string("result = add_character(") + c.id + ", 'N', 3)"), c.want);
    }
    // A numeric string base id '4' is stored as 4; an inexact 4.5 still adds record 31 but with
    // base id 0.
    EXPECT_EQ(result_of("result = add_character(30, 'N', '4')"), "30") << "the base id converts the same way";
    EXPECT_EQ(vesk2::roster.at(30).base_id, 4);
    EXPECT_EQ(result_of("result = add_character(31, 'N', 4.5)"), "31") << "an inexact base id reads as 0";
    EXPECT_EQ(vesk2::roster.at(31).base_id, 0);
}

TEST_F(ConfigFunctions, AnIdThatIsNoNumberIsAScriptErrorNamingTheFunctionAndArgument) {
    struct Case {
        const char* code;
        const char* error;
    } cases[] = {
        {"add_character('Zoe', 'N', 3)", "bad argument #1 to 'add_character' (character id expected, got string)"},
        {"add_character(30, 'N', {})", "bad argument #3 to 'add_character' (character id expected, got table)"},
        {"add_character(nil, 'N', 3)", "bad argument #1 to 'add_character' (character id expected, got nil)"},
        {"set_patch_file('Zoe', 'a.asm')", "bad argument #1 to 'set_patch_file' (character id expected, got string)"},
        {"set_dat_file(true, 'a.dat')", "bad argument #1 to 'set_dat_file' (character id expected, got boolean)"},
        {"set_changelog({}, 'a')", "bad argument #1 to 'set_changelog' (character id expected, got table)"},
        {"set_default_deck('x', 0, {})", "bad argument #1 to 'set_default_deck' (character id expected, got string)"},
        {"set_select_order({1, 2, 'Zoe'})",
         "bad argument #1 to 'set_select_order' (character id expected at entry 3, got string)"},
        {"set_deck_order({[0] = {}})", "bad argument #1 to 'set_deck_order' (character id expected at entry 0, got table)"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(lua(c.code), std::string("[string \"") + c.code + "\"]:1: " + c.error);
    }
    // All nine calls failed, so the roster still holds its 22 records, host character 0 keeps its
    // paths and the select order stays vanilla.
    EXPECT_EQ(ids().size(), 22u) << "nothing added";
    EXPECT_TRUE(vesk2::roster.at(0).asm_path.empty()) << "host character 0 is left alone";
    EXPECT_EQ(vesk2::roster.at(0).dat_path, vesk2::host_roster().at(0).dat_path);
    EXPECT_EQ(vesk2::select_order, vesk2::vanilla_select_order);
}

TEST_F(ConfigFunctions, IntegerArgumentsRoundHalvesAwayFromZero) {
    std::string cards = "{1,1,1,1,2,2,2,2,3,3,3,3,4,4,4,4,5,5,5,5}";
    struct Case {
        const char* deck;
        int32_t stored;  // -1: refused
    } cases[] = {{"0", 0}, {"1.5", 2}, {"2.4", 2}, {"2.5", 3}, {"'1.5'", 2}, {"-0.4", 0}, {"-0.5", -1}, {"3.5", -1},
                 {"(1 << 53) + 1", 1}};  // an integer no double holds is cut, not rounded
    for (const Case& c : cases) {
        SCOPED_TRACE(c.deck);
        // Cleared each round so that count() only sees the deck this case stored.
        vesk2::default_decks.clear();
        std::string answer = result_of(std::string("result = set_default_deck(40, ") + c.deck + ", " + cards + ")");
        EXPECT_EQ(answer, c.stored >= 0 ? "true" : "false");
        if (c.stored >= 0) {
            EXPECT_EQ(vesk2::default_decks[40].count(c.stored), 1u);
        }
    }
    // Card ids convert as integers too, and are stored sorted.
    EXPECT_EQ(result_of("result = set_default_deck(41, 0, {5.5,5,5,5,1,1,1,1,2,2,2,2,3,3,3,3,4,4,4,4})"), "true");
    // 5.5 rounds to 6, the largest card, so it sorts last; had it been cut to 5 the deck would
    // still be valid, so back() being 6 is what shows the rounding.
    EXPECT_EQ(vesk2::default_decks[41][0].back(), 6);
    EXPECT_EQ(vesk2::default_decks[41][0].front(), 1);
}

TEST_F(ConfigFunctions, TextArgumentsTakeStringsAndNumbersAndRefuseTheRest) {
    // Numbers are accepted as text in their Lua form; nil and a missing argument are both refused,
    // with "got nil" and "got no value" told apart.
    EXPECT_EQ(lua("set_language(12)"), "");
    EXPECT_EQ(vesk2::language, "12");
    EXPECT_EQ(lua("set_language(1.5)"), "");
    EXPECT_EQ(vesk2::language, "1.5");
    EXPECT_EQ(lua("set_language(nil)"), "[string \"set_language(nil)\"]:1: bad argument #1 to 'set_language' (string expected, got nil)");
    EXPECT_EQ(lua("set_language()"), "[string \"set_language()\"]:1: bad argument #1 to 'set_language' (string expected, got no value)");
    EXPECT_NE(lua("set_characters_dir({})"), "");
    // A boolean name is refused, and the refusal leaves no record 30 behind.
    EXPECT_NE(lua("add_character(30, true, 3)"), "");
    EXPECT_EQ(vesk2::roster.count(30), 0u);
}

// Lua truth: 0 and '' are true, and only false, nil or a missing argument are false; debug_mode
// starts opposite to the expected value, so each case must change it.
TEST_F(ConfigFunctions, FlagsAreLuaTruth) {
    struct Case {
        const char* value;
        bool on;
    } cases[] = {{"true", true}, {"0", true}, {"''", true}, {"false", false}, {"nil", false}, {"", false}};
    for (const Case& c : cases) {
        vesk2::debug_mode = !c.on;
        EXPECT_EQ(lua(std::string("set_debug_mode(") + c.value + ")"), "");
        EXPECT_EQ(vesk2::debug_mode, c.on) << c.value;
    }
}

// Only an absent, nil or true second argument installs the title suffix; false, 1, 'yes' and {} do
// not, and the version's minor part is read as 1 in every case.
TEST_F(ConfigFunctions, SetVersionKeepsTheSuffixOnlyForAbsentNilOrTrue) {
    struct Case {
        const char* second;
        bool installed;
    } cases[] = {{"", true}, {", nil", true}, {", true", true}, {", false", false}, {", 1", false}, {", 'yes'", false}, {", {}", false}};
    for (const Case& c : cases) {
        EXPECT_EQ(lua("set_version('1.1'" + std::string(c.second) + ")"), "");
        EXPECT_EQ(!vesk2::title_group.empty(), c.installed) << c.second;
        EXPECT_EQ(vesk2::own_version.minor, 1);
    }
}

TEST_F(ConfigFunctions, ListsStartAtIndexZeroWhenPresentAndStopAtTheFirstGap) {
    // Index 0 is read first when set; every expected order ends in 20, and the third call shows 20
    // is not added twice when the list already holds it.
    EXPECT_EQ(lua("set_select_order({[0] = 5, 3, 4})"), "");
    EXPECT_EQ(vesk2::select_order, (std::vector<vesk2::Character>{5, 3, 4, 20}));
    // The nil at index 2 ends the list, so 4 is never read.
    EXPECT_EQ(lua("set_select_order({3, nil, 4})"), "");
    EXPECT_EQ(vesk2::select_order, (std::vector<vesk2::Character>{3, 20}));
    // '7' converts to 7 and the inexact 8.5 to 0, as ids do.
    EXPECT_EQ(lua("set_select_order({'7', 8.5, 20})"), "");
    EXPECT_EQ(vesk2::select_order, (std::vector<vesk2::Character>{7, 0, 20})) << "entries convert like ids";
    EXPECT_EQ(lua("set_select_order({})"), "");
    EXPECT_EQ(vesk2::select_order, (std::vector<vesk2::Character>{7, 0, 20})) << "an empty list changes nothing";
    EXPECT_NE(lua("set_select_order(5)"), "") << "a list must be a table";

    // The duplicate 3 is dropped, giving the three ids 3, 1, 2; slots 3 and 4 keep the ids 3 and 4
    // they held before.
    EXPECT_EQ(lua("set_deck_order({3, 1, 3, 2})"), "");
    EXPECT_EQ(vesk2::deck_order.count, 3u);
    EXPECT_EQ(std::vector<uint32_t>(vesk2::deck_order.ids, vesk2::deck_order.ids + 5),
              (std::vector<uint32_t>{3, 1, 2, 3, 4})) << "entries beyond the count keep their ids";
    EXPECT_EQ(lua("set_deck_order({})"), "");
    EXPECT_EQ(vesk2::deck_order.count, 3u);
    // 300 entries are given but the count stops at 250.
    EXPECT_EQ(lua("local t = {} for i = 1, 300 do t[i] = i end set_deck_order(t)"), "");
    EXPECT_EQ(vesk2::deck_order.count, 250u) << "the table is never overrun";
}

// The globals are reset, so debug mode is off, yet each refusal is printed: deck id outside 0-3,
// not 20 cards, five copies of card 9, card ids outside 16 bits. Only the last, valid call stores
// a deck.
TEST_F(ConfigFunctions, DefaultDeckRefusalsPrintWhateverTheDebugSwitch) {
    std::string twenty = "{1,1,1,1,2,2,2,2,3,3,3,3,4,4,4,4,5,5,5,5}";
    struct Case {
        std::string call;
        std::string message;
    } cases[] = {
        {"set_default_deck(30, 4, " + twenty + ")", "[deck error] id can only be 0-3. char_id: 30 deck_id: 4\n"},
        {"set_default_deck(30, -1, " + twenty + ")", "[deck error] id can only be 0-3. char_id: 30 deck_id: -1\n"},
        {"set_default_deck(30, 0, {1,2,3})", "[deck error] there must be 20 cards in the deck. char_id: 30 deck_id: 0\n"},
        {"set_default_deck(30, 1, {9,1,1,1,1,2,2,2,2,3,3,3,3,4,4,4,9,9,9,9})",
         "[deck error] there must be no more than 4 identical cards. char_id: 30 deck_id: 1 card_id: 9\n"},
        // 65537 would wrap to card 1: refused, naming it.
        {"set_default_deck(30, 3, {65537,1,1,1,2,2,2,2,3,3,3,3,4,4,4,4,5,5,5,5})",
         "[deck error] card ids can only be 0-65535. char_id: 30 deck_id: 3 card_id: 65537\n"},
        {"set_default_deck(30, 3, {-1,1,1,1,2,2,2,2,3,3,3,3,4,4,4,4,5,5,5,5})",
         "[deck error] card ids can only be 0-65535. char_id: 30 deck_id: 3 card_id: -1\n"},
        {"set_default_deck(30, 2, " + twenty + ")", ""},
    };
    for (const Case& c : cases) {
        testing::internal::CaptureStdout();
        EXPECT_EQ(lua(c.call), "");
        std::string out = testing::internal::GetCapturedStdout();
        if (c.message.empty()) {
            EXPECT_EQ(out, "") << c.call;
            continue;
        }
        // The deck error as it stands, then the script line that asked for the deck.
        EXPECT_EQ(out.substr(0, c.message.size()), c.message) << c.call;
        // std::min keeps substr in range when the output is shorter than the expected message, so
        // a mismatch fails the check instead of throwing.
        std::string place = out.substr(std::min(out.size(), c.message.size()));
        // rfind at position 0 is a starts-with test: the second line names the script chunk.
        EXPECT_EQ(place.rfind("  in [string \"set_default_deck(", 0), 0u) << place;
        EXPECT_EQ(place.size() > 4 ? place.substr(place.size() - 4) : place, "]:1\n") << place;
    }
    EXPECT_EQ(vesk2::default_decks[30].size(), 1u);
}

TEST_F(ConfigFunctions, PathFunctionsAnswerWhetherTheFileExists) {
    dir.write("x.dat", "x");
    dir.write("p.asm", "x");
    // Path functions answer false for a missing file rather than raising an error.
    EXPECT_EQ(result_of("result = append_dat('x.dat')"), "true");
    EXPECT_EQ(result_of("result = append_dat('y.dat')"), "false");
    EXPECT_EQ(result_of("result = set_nextvesk_path('nope')"), "false");
    EXPECT_EQ(result_of("result = set_dat_file(5, 'x.dat')"), "true");
    // The stored dat path is the resolved path converted to ANSI text.
    EXPECT_EQ(vesk2::roster.at(5).dat_path, kr::platform::wide_to_ansi(dir.win("x.dat")));
    EXPECT_EQ(result_of("result = set_dat_file(50, 'x.dat')"), "false") << "no such record";
    EXPECT_EQ(result_of("result = set_patch_file(5, 'p.asm')"), "true");
    // The string id '5' converts, but the missing file is not stored: asm_path keeps p.asm from
    // the line before.
    EXPECT_EQ(result_of("result = set_patch_file('5', 'missing.asm')"), "false");
    EXPECT_EQ(vesk2::roster.at(5).asm_path, dir.win("p.asm"));
    EXPECT_EQ(lua("set_characters_dir('chars')"), "");
    // A relative characters folder is joined to the mod folder with a backslash.
    EXPECT_EQ(vesk2::characters_dir, dir.win() + L"\\chars");
}

TEST_F(ConfigFunctions, ChangelogTakesAnyNumberOfValues) {
    // The id comes as a string and the values as number, boolean and string; none raises an error,
    // and each stored version is compared through format_version against an ascending list.
    EXPECT_EQ(lua("set_changelog('30', 1.5, true, '1.1', 2)"), "");
    std::vector<std::string> got;
    for (const auto& v : vesk2::changelogs[30]) got.push_back(vesk2::format_version(v));
    EXPECT_EQ(got, (std::vector<std::string>{"0.00", "0.00", "1.01", "1.05", "2.02"}));
}

TEST_F(ConfigFunctions, AddCharacterPassesOverNonStringFileArguments) {
    // Debug mode is on so warnings would print; the first call's table, number, nil and boolean
    // file arguments are passed over silently, while the second call's missing string paths each
    // warn, in the order lua, asm, deck, with no warning for the dat file.
    vesk2::debug_mode = true;
    testing::internal::CaptureStdout();
    EXPECT_EQ(result_of("result = add_character(30, 'Foo', 3, {}, 5, nil, true)"), "30");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    testing::internal::CaptureStdout();
    EXPECT_EQ(result_of("result = add_character(31, 'Bar', 3, 'a.dat', 'a.lua', 'a.asm', 'a.txt')"), "31");
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "[warning] lua path not found. Name: Bar, id: 31\n"
              "[warning] asm path not found. Name: Bar, id: 31\n"
              "[warning] deck path not found. Name: Bar, id: 31\n");
}

}  // namespace
