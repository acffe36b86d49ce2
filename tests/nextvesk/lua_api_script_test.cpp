// The configuration functions of the script API, the Character metatable and the order in which
// the state is built.
#include "lua_api_test_support.h"
#include "nextvesk/module_paths.h"
#include "nextvesk/script/pattern_lua.h"
#include "tests/support/temp_folder.h"

namespace {

using nextvesk_test::ScriptState;

// Fixture that adds a fixed module folder to the base state, so paths given to append_dat_file and
// remove_dat_file resolve to predictable strings.
class LuaScriptApi : public ScriptState {
protected:
    void SetUp() override {
        ScriptState::SetUp();
        // Set after ScriptState::SetUp has built the fresh state; relative names are joined to
        // this folder with a backslash, so 'P.dat' becomes C:\game\mods\P.dat.
        nextvesk::nextvesk_folder = "C:\\game\\mods";
    }
};

TEST_F(LuaScriptApi, SetConfigOptionStoresByTheValuesType) {
    // One snippet stores every option and must finish without error, so nil, table and function
    // values are accepted rather than raised on.
    ASSERT_EQ(run("set_config_option('n', 2.9)\n"
                  "set_config_option('digits', '12')\n"
                  "set_config_option('hex', '0x10')\n"
                  "set_config_option('word', 'dust_storm')\n"
                  "set_config_option('yes', true)\n"
                  "set_config_option(7, 'seven')\n"
                  "set_config_option('kept', 1)\n"
                  "set_config_option('kept', nil)\n"
                  "set_config_option('kept', {})\n"
                  "set_config_option('kept', print)\n"
                  "set_config_option('nul', 'a\\0b')\n"),
              std::nullopt);
    auto find = [](const char* key) { return nextvesk::find_option(key); };
    ASSERT_NE(find("n"), nullptr);
    // A number keeps two forms: 2.9 gives int_value 2, so the fraction is dropped here rather than
    // rounded, and float_value 2.9f.
    EXPECT_EQ(find("n")->int_value, 2);
    EXPECT_EQ(find("n")->float_value, 2.9f);
    // A string that reads fully as a number is stored as that integer and leaves the text empty;
    // '0x10' is read as hexadecimal, giving 16.
    EXPECT_EQ(find("digits")->int_value, 12);
    EXPECT_EQ(find("digits")->text, "");
    EXPECT_EQ(find("hex")->int_value, 16);
    // A string that is not a number keeps its text and leaves int_value at 0.
    EXPECT_EQ(find("word")->text, "dust_storm");
    EXPECT_EQ(find("word")->int_value, 0);
    EXPECT_EQ(find("yes")->int_value, 1);
    // A numeric key is found under its text form, '7'.
    EXPECT_EQ(find("7")->text, "seven");
    // 'kept' still holds 1 after the later nil, table and function values, so those calls store
    // nothing.
    EXPECT_EQ(find("kept")->int_value, 1);
    // Text stops at the first NUL byte: 'a\0b' is stored as "a".
    EXPECT_EQ(find("nul")->text, "a");
}

// The wording matches the language's standard argument errors, including the 'bad self' form when
// a method is called with colon syntax on the Character table itself.
TEST_F(LuaScriptApi, ArgumentErrorsAreTheLanguagesOwn) {
    struct Case {
        const char* call;
        const char* error;
    } cases[] = {
        {"set_config_option('key')", "snippet:1: bad argument #2 to 'set_config_option' (value expected)"},
        {"set_config_option({}, 1)", "snippet:1: bad argument #1 to 'set_config_option' (string expected, got table)"},
        {"append_dat_file()", "snippet:1: bad argument #1 to 'append_dat_file' (string expected, got no value)"},
        {"remove_dat_file(true)", "snippet:1: bad argument #1 to 'remove_dat_file' (string expected, got boolean)"},
        {"show_message_box()", "snippet:1: bad argument #1 to 'show_message_box' (string expected, got no value)"},
        {"Character.get_position_x(Character)",
         "snippet:1: bad argument #1 to 'get_position_x' (Character expected, got table)"},
        {"Character:get_position_x()", "snippet:1: calling 'get_position_x' on bad self (Character expected, got table)"},
    };
    for (const Case& c : cases) EXPECT_EQ(run(c.call), std::optional<std::string>(c.error)) << c.call;
}

TEST_F(LuaScriptApi, CharacterIsTheNamedMetatableAndIndexesItself) {
    // Character is the table kept in the registry under that name and is its own __index, so
    // method calls on a userdata carrying it find the functions.
    EXPECT_EQ(run("assert(Character == debug.getregistry().Character)\n"
                  "assert(Character.__index == Character)\n"
                  "assert(type(Character.get_position_x) == 'function')"),
              std::nullopt);
    // A full userdata that carries the metatable passes.
    lua_newuserdata(L, 4);
    // luaL_setmetatable attaches the registry's Character table, which is what the methods check
    // for; a 4-byte block of any content passes, and the call yields 1 here.
    luaL_setmetatable(L, "Character");
    lua_setglobal(L, "c");
    EXPECT_EQ(number("c:get_position_x()"), 1.0);
}

TEST_F(LuaScriptApi, ArchivePathsResolveAgainstTheModuleFolder) {
    // The C++ literal holds two backslashes, which Lua's escape reduces to one, so 'sub\\Q.dat'
    // reaches the function as sub\Q.dat.
    ASSERT_EQ(run("append_dat_file('P.dat')\n"
                  "append_dat_file('sub\\\\Q.dat')\n"
                  "append_dat_file('D:\\\\abs\\\\R.dat')\n"
                  "append_dat_file('\\\\root.dat')\n"),
              std::nullopt);
    // A relative name gets the module folder in front; a drive-letter path and a path starting
    // with a backslash are kept as given.
    EXPECT_EQ(nextvesk::dat_file_list,
              (std::vector<std::string>{"C:\\game\\mods\\P.dat", "C:\\game\\mods\\sub\\Q.dat", "D:\\abs\\R.dat", "\\root.dat"}));
}

TEST_F(LuaScriptApi, RemoveTakesEveryEqualEntryAndKeepsTheOrder) {
    // Every case starts from P, Q and R; appending Q again then removing it takes both copies,
    // while 'S' and the differently cased 'q' match nothing and leave the list unchanged.
    struct Case {
        const char* script;
        std::vector<std::string> left;
    } cases[] = {
        {"remove_dat_file('Q')", {"P", "R"}},
        {"remove_dat_file('R')", {"P", "Q"}},
        {"append_dat_file('Q') remove_dat_file('Q')", {"P", "R"}},
        {"remove_dat_file('S')", {"P", "Q", "R"}},
        {"remove_dat_file('q')", {"P", "Q", "R"}},
    };
    for (const Case& c : cases) {
        // Cleared on each pass because the fixture clears the list only once, in SetUp.
        nextvesk::dat_file_list.clear();
        ASSERT_EQ(run("append_dat_file('P') append_dat_file('Q') append_dat_file('R')"), std::nullopt);
        ASSERT_EQ(run(c.script), std::nullopt);
        std::vector<std::string> expected;
        // Expected entries are resolved the same way as appended ones, with the module folder in
        // front.
        for (const auto& name : c.left) expected.push_back("C:\\game\\mods\\" + name);
        EXPECT_EQ(nextvesk::dat_file_list, expected) << c.script;
    }
}

TEST_F(LuaScriptApi, ShowMessageBoxShowsAPlainBox) {
    ASSERT_EQ(run("show_message_box('hello')"), std::nullopt);
    // Boxes are recorded by the simulated platform instead of being shown.
    auto boxes = kr::winsim::message_boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "hello");
    EXPECT_EQ(boxes[0].caption, "Lua Script");
    EXPECT_EQ(boxes[0].type, 0u);
}

TEST_F(LuaScriptApi, TheStateHasTheStandardLibrariesAndIsKeptForTheGenerators) {
    // new_script_state stores the state in script_state as well as returning it; GeneratorState
    // sets that pointer back to null after closing.
    EXPECT_EQ(nextvesk::script_state, L);
    EXPECT_EQ(run("assert(bit32 and coroutine and table and io and os and string and math and debug and package)"),
              std::nullopt);
}

}  // namespace

namespace {

// The script file is loaded as the language's own file loader does it.
class ScriptFile : public nextvesk_test::ScriptState {
protected:
    // Loads the file and gives the error text, or runs it and gives nothing.
    std::optional<std::string> load_and_run(const std::string& relative) {
        // Loading and running are separate steps; either failure leaves one error value on the
        // stack, which is popped so the stack stays balanced across calls.
        if (!nextvesk::load_script_file(L, folder_.win_ansi(relative)) || lua_pcall(L, 0, 0, 0) != LUA_OK) {
            std::string e = lua_isstring(L, -1) ? lua_tostring(L, -1) : "(not a string)";
            lua_pop(L, 1);
            return e;
        }
        return std::nullopt;
    }
    // Holds the written scripts; win_ansi gives the path form passed to the loader and expected in
    // its messages.
    kr_test::TempFolder folder_;
};

TEST_F(ScriptFile, AFileThatCannotBeOpenedOrReadIsNamedWithTheReason) {
    // A directory with a .lua name can be opened but not read, so the two cases give different
    // reasons.
    folder_.mkdir("folder.lua");
    EXPECT_EQ(load_and_run("missing.lua"), "cannot open " + folder_.win_ansi("missing.lua") + ": No such file or directory");
    EXPECT_EQ(load_and_run("folder.lua"), "cannot read " + folder_.win_ansi("folder.lua") + ": Is a directory");
}

// Editors save scripts with a UTF-8 byte-order mark; the loader skips it as it skips a first line
// starting with '#'.
TEST_F(ScriptFile, ChunksLoadAfterAByteOrderMarkOrACommentLine) {
    // A binary chunk is made by compiling a snippet and dumping it through a writer that appends
    // each piece to a string; returning 0 lets lua_dump continue.
    ASSERT_EQ(luaL_loadstring(L, "answer = 42"), LUA_OK);
    std::string chunk;
    lua_dump(
        L,
        [](lua_State*, const void* p, size_t size, void* out) {
            static_cast<std::string*>(out)->append(static_cast<const char*>(p), size);
            return 0;
        },
        &chunk);
    lua_pop(L, 1);
    folder_.write("plain.luac", chunk);
    folder_.write("commented.luac", "#!/usr/bin/lua\n" + chunk);
    folder_.write("commented.lua", "#!/usr/bin/lua\nerror('line')");
    // The mark is a separate literal so the hex escape cannot absorb the following 'a' of "answer"
    // as another hex digit.
    folder_.write("marked.lua", "\xEF\xBB\xBF" "answer = 42");
    folder_.write("marked_commented.lua", "\xEF\xBB\xBF#!/usr/bin/lua\nanswer = 42");
    for (const char* name : {"plain.luac", "commented.luac", "marked.lua", "marked_commented.lua"}) {
        EXPECT_EQ(load_and_run(name), std::nullopt) << name;
        lua_getglobal(L, "answer");
        EXPECT_EQ(lua_tonumber(L, -1), 42) << name;
        lua_pop(L, 1);
        // answer is reset to nil so each file must set it again for the check to pass.
        lua_pushnil(L);
        lua_setglobal(L, "answer");
    }
    // A text chunk keeps the comment's line, so line numbers stay right.
    EXPECT_EQ(load_and_run("commented.lua"), folder_.win_ansi("commented.lua") + ":2: line");
}

}  // namespace
