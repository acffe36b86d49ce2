// The character name table, the generator registry and its three ways in (the two script
// functions and the export's body), and running a generator.
#include <lua.hpp>

#include <regex>

#include "nextvesk/pattern/apply_generator.h"
#include "tests/nextvesk/generator_test_support.h"
#include "tests/nextvesk/startup_test_support.h"
#include "tests/support/temp_folder.h"

namespace {

using namespace nextvesk_test;
using nextvesk::character_ids;
using nextvesk::find_character_id;
using nextvesk::generator_registry;

// The 22 host names map to ids 0 to 21 both ways, and lookup is exact: "Vorna" finds nothing, and
// a protected name such as vissel need not have an id.
TEST(CharacterNames, HostTableAndProtectedNames) {
    // The host's characters in id order; the first 20 are protected.
    const char* host[] = {"nadro", "pelvo",  "lumeri", "vorna", "korrish", "bessa", "ostrel", "fenwa",
                          "gilmo", "hobra",  "opik",   "zandu", "dervil",  "uvan",  "mabrun", "wistel",
                          "sotka", "jorvi",  "nillo",  "kembo", "tobrak",  "common"};
    // Indexes host by id, so the array order must match the host's ids.
    for (int32_t id = 0; id < 22; ++id) {
        EXPECT_EQ(find_character_id(host[id]), id) << host[id];
        EXPECT_EQ(nextvesk::character_names().at(id), host[id]);
        // Only the first 20 are protected, so tobrak (20) and common (21) are not.
        EXPECT_EQ(nextvesk::is_protected_name(host[id]), id < 20) << host[id];
    }
    struct Case {
        const char* name;
        int32_t id;
        bool protected_name;
    } cases[] = {{"vissel", -1, true}, {"Vorna", -1, false}, {"", -1, false}};
    for (const Case& c : cases) {
        EXPECT_EQ(find_character_id(c.name), c.id) << c.name;
        EXPECT_EQ(nextvesk::is_protected_name(c.name), c.protected_name) << c.name;
    }
}

TEST(CharacterNames, RegisteringRefusesATakenNameOrId) {
    forget_added_characters();
    // Refused: vorna already holds host id 3.
    EXPECT_FALSE(nextvesk::register_character_id("vorna", 40));
    // Refused: id 3 is taken, though the name is new.
    EXPECT_FALSE(nextvesk::register_character_id("newcomer", 3));
    EXPECT_TRUE(nextvesk::register_character_id("newcomer", 40));
    EXPECT_EQ(find_character_id("newcomer"), 40);
    EXPECT_EQ(nextvesk::character_names().at(40), "newcomer");
    // A name that already has an id cannot take a second one.
    EXPECT_FALSE(nextvesk::register_character_id("newcomer", 41));
    forget_added_characters();
}

// One snippet, run after a local f is defined, with the error it must raise, the single registry
// entry it must leave and an id lookup to check.
struct RegistrationCase {
    const char* code;
    const char* error;       // regular expression of the raised error; nullptr: none
    const char* registered;  // name expected in the registry; nullptr: the registry stays empty
    const char* name;        // name whose id is checked
    // Expected find_character_id result for name; -1 when it has none.
    int32_t id;
};

class Registration : public GeneratorState, public ::testing::WithParamInterface<RegistrationCase> {};

TEST_P(Registration, FollowsTheRegistryRules) {
    const RegistrationCase& c = GetParam();
    // f lets a case pass a valid function by name; run gives an error text when the snippet
    // raises.
    auto error = run(std::string("local f = function() end\n") + c.code);
    if (c.error) {
        ASSERT_TRUE(error) << c.code;
        EXPECT_TRUE(std::regex_search(*error, std::regex(c.error))) << *error;
    } else {
        EXPECT_FALSE(error) << *error;
    }
    if (c.registered) {
        // Exactly one entry, since each case registers at most one name.
        EXPECT_EQ(generator_registry().size(), 1u);
        EXPECT_TRUE(nextvesk::has_generator(c.registered));
    } else {
        EXPECT_TRUE(generator_registry().empty());
    }
    if (c.name) {
        EXPECT_EQ(find_character_id(c.name), c.id);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Registration,
    ::testing::Values(
        // Without an id any name goes, protected or not, and no id is given.
        RegistrationCase{"register_pattern_generator('vorna', f)", nullptr, "vorna", "vorna", 3},
        RegistrationCase{"register_pattern_generator('stranger', f)", nullptr, "stranger", "stranger", -1},
        RegistrationCase{"register_pattern_generator('x', 1)",
                         "bad argument #2 to 'register_pattern_generator' \\(function expected, got number\\)", nullptr,
                         nullptr, 0},
        RegistrationCase{"register_pattern_generator({}, f)", "bad argument #1 to 'register_pattern_generator'",
                         nullptr, nullptr, 0},
        // With an id: protected names and host ids return before the function is looked at.
        RegistrationCase{"register_pattern_generator_with_id('opik', 40, 'not a function')", nullptr, nullptr, "opik", 10},
        RegistrationCase{"register_pattern_generator_with_id('vissel', 40, f)", nullptr, nullptr, "vissel", -1},
        RegistrationCase{"register_pattern_generator_with_id('newcomer', 21, nil)", nullptr, nullptr, "newcomer", -1},
        RegistrationCase{"register_pattern_generator_with_id('newcomer', 22, f)", nullptr, "newcomer", "newcomer", 22},
        RegistrationCase{"register_pattern_generator_with_id('Vorna', 23, f)", nullptr, "Vorna", "Vorna", 23},
        // "tobrak" is not protected; it keeps its host id.
        RegistrationCase{"register_pattern_generator_with_id('tobrak', 30, f)", nullptr, "tobrak", "tobrak", 20},
        RegistrationCase{"register_pattern_generator_with_id('newcomer', 22, 5)",
                         "bad argument #3 to 'register_pattern_generator_with_id' \\(function expected, got number\\)",
                         nullptr, "newcomer", -1},
        RegistrationCase{"register_pattern_generator_with_id('newcomer', 'x', f)",
                         "bad argument #2 to 'register_pattern_generator_with_id' \\(number expected, got string\\)",
                         nullptr, nullptr, 0}));

// Two names ask for id 30: the first keeps it, the second still gets a generator but no id, and
// only the conflict prints a warning.
TEST_F(GeneratorState, ATakenIdStoresTheGeneratorAndWarnsThatTheNameHasNone) {
    testing::internal::CaptureStdout();
    lua("register_pattern_generator_with_id('first', 30, function() end)\n"
        "register_pattern_generator_with_id('first', 30, function() end)\n"   // same pair again: nothing to say
        "register_pattern_generator_with_id('second', 30, function() end)\n");
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(nextvesk::has_generator("second"));
    EXPECT_EQ(find_character_id("second"), -1);
    // The whole captured output is this one line, so repeating the pair 'first', 30 must print
    // nothing.
    EXPECT_EQ(out, "[warning] pattern generator \"second\": id 30 belongs to \"first\"; \"second\" has no id, so "
                   "opening its pattern file will fail\n");
    Pattern_Tools::PatternData data;
    // apply_generator returns false for a name without an id, as the warning says.
    EXPECT_FALSE(nextvesk::apply_generator("second", data));
}

TEST_F(GeneratorState, RegisteringANameAgainReplacesItsGenerator) {
    lua("register_pattern_generator('pelvo', function(d) which = 1 end)\n"
        "register_pattern_generator('pelvo', function(d) which = 2 end)\n");
    Pattern_Tools::PatternData data;
    ASSERT_TRUE(nextvesk::run_generator("pelvo", data));
    // The global which is 2, so the second registration replaced the first.
    EXPECT_EQ(number("which"), 2);
    EXPECT_TRUE(nextvesk::run_generator("nobody", data)) << "no generator: nothing to do";
}

// The export's body, with generator files on disk.
class GeneratorFile : public GeneratorState {
protected:
    // Writes the text into the temporary folder and returns its path through win_ansi, the form
    // register_generator_file is given here.
    std::string file(const std::string& name, const std::string& text) {
        folder_.write(name, text);
        return folder_.win_ansi(name);
    }
    kr_test::TempFolder folder_;
};

// gen.lua runs on each call even when the name or id is refused.
TEST_F(GeneratorFile, IgnoredRegistrationsStillRunTheFile) {
    const std::string path = file("gen.lua", "runs = (runs or 0) + 1\nreturn function() end\n");
    const std::string failing = file("bad.lua", "error('not registered anyway')\n");
    // Recorded so that values left on the Lua stack by the file's results or errors would show.
    const int top = lua_gettop(L);
    nextvesk::register_generator_file("opik", 40, path.c_str());
    nextvesk::register_generator_file("newcomer", 21, path.c_str());
    // vissel is protected; bad.lua raises, yet the test goes on, unlike GeneratorFileError, where
    // the same kind of file ends the process.
    nextvesk::register_generator_file("vissel", 99, failing.c_str());
    // Two runs of gen.lua; bad.lua never touches runs.
    EXPECT_EQ(number("runs"), 2);
    EXPECT_TRUE(generator_registry().empty());
    EXPECT_EQ(find_character_id("newcomer"), -1);
    EXPECT_EQ(lua_gettop(L), top);

    // 22 is the first id past the host table; 21 above was refused as the id of common.
    nextvesk::register_generator_file("newcomer", 22, path.c_str());
    EXPECT_EQ(number("runs"), 3);
    EXPECT_TRUE(nextvesk::has_generator("newcomer"));
    EXPECT_EQ(find_character_id("newcomer"), 22);
    EXPECT_EQ(lua_gettop(L), top);
}

// Only the first value the file returns becomes the generator; the extra string is dropped.
TEST_F(GeneratorFile, TheFunctionTheFileReturnsFirstIsTheGenerator) {
    const std::string path =
        file("gen.lua", "return function(d) d:get_sequence(1, 0):set_priority(77, 78) end, 'second result'\n");
    nextvesk::register_generator_file("newcomer", 22, path.c_str());
    Pattern_Tools::PatternData data;
    ASSERT_TRUE(pat_test::parse(small_pattern_file({1}), data));
    // The generator runs on the parsed data and sets both priorities of sequence (1, 0).
    ASSERT_TRUE(nextvesk::apply_generator("newcomer", data));
    EXPECT_EQ(data.find_sequence(1, 0)->priority_a, 77);
    EXPECT_EQ(data.find_sequence(1, 0)->priority_b, 78);
}

// A generator file's text and a regular expression for the error box it must produce.
struct FileErrorCase {
    const char* text;
    const char* box;  // regular expression of the "Error" box's text
};

class GeneratorFileError : public GeneratorFile, public ::testing::WithParamInterface<FileErrorCase> {};

// A file that fails to load, raises, or returns no function ends the process with code 255, and
// the box line must be the last output.
TEST_P(GeneratorFileError, EndsTheProcessWithTheErrorBox) {
    const std::string path = file("gen.lua", GetParam().text);
    EXPECT_EXIT(
        {
            print_message_boxes_at_exit();
            nextvesk::register_generator_file("newcomer", 22, path.c_str());
        },
        ::testing::ExitedWithCode(255), std::string("box \\[Error\\] 0x10: ") + GetParam().box + "\n$");
}

// An empty file returns nothing, so the message reads "no value" rather than a type name.
INSTANTIATE_TEST_SUITE_P(Cases, GeneratorFileError,
                         ::testing::Values(FileErrorCase{"return 42\n", "[^\n]*gen.lua: function expected, got number"},
                                           FileErrorCase{"", "[^\n]*gen.lua: function expected, got no value"},
                                           FileErrorCase{"return = 1\n", "[^\n]*gen.lua:1: unexpected symbol near '='"},
                                           FileErrorCase{"error('boom')\n", "[^\n]*gen.lua:1: boom"}));

// The regex doubles each backslash of the path to match it literally.
TEST_F(GeneratorFile, AMissingFileEndsTheProcessNamingIt) {
    EXPECT_EXIT(
        {
            print_message_boxes_at_exit();
            nextvesk::register_generator_file("newcomer", 22, "Z:\\no\\such\\gen.lua");
        },
        ::testing::ExitedWithCode(255), "box \\[Error\\] 0x10: cannot open Z:\\\\no\\\\such\\\\gen.lua[^\n]*\n$");
}

// With no script state the call prints one error line and changes neither the registry nor any id.
TEST_F(GeneratorFile, BeforeStartUpThereIsNoStateAndNothingHappens) {
    const std::string path = file("gen.lua", "return function() end\n");
    lua_State* state = nextvesk::script_state;
    nextvesk::script_state = nullptr;
    testing::internal::CaptureStdout();
    nextvesk::register_generator_file("newcomer", 22, path.c_str());
    const std::string out = testing::internal::GetCapturedStdout();
    // Restored right after the call, so later tests get the state back.
    nextvesk::script_state = state;
    EXPECT_EQ(out, "[error] register_pattern_generator_with_id(\"newcomer\", 22): NextVesk is not initialized; "
                   "nothing is registered\n");
    EXPECT_TRUE(generator_registry().empty());
    EXPECT_EQ(find_character_id("newcomer"), -1);
}

// A Lua error inside a generator ends the process; the box carries the error's text, and a table
// raised as the error gives an empty text.
TEST_F(GeneratorState, AnErrorInsideAGeneratorEndsTheProcessWithItsText) {
    // The default data holds no frame (1, 2, 3), so get_frame raises "frame (1, 2, 3) not found".
    lua("register_pattern_generator('pelvo', function(d) d:get_frame(1, 2, 3) end)\n"
        "register_pattern_generator('lumeri', function(d) error({}) end)\n");
    Pattern_Tools::PatternData data;
    EXPECT_EXIT(
        {
            print_message_boxes_at_exit();
            nextvesk::run_generator("pelvo", data);
        },
        ::testing::ExitedWithCode(255), "box \\[Error\\] 0x10: frame \\(1, 2, 3\\) not found\n$");
    EXPECT_EXIT(
        {
            print_message_boxes_at_exit();
            nextvesk::run_generator("lumeri", data);
        },
        ::testing::ExitedWithCode(255), "box \\[Error\\] 0x10: \n$");
}

}  // namespace
