// The configuration script runner: what reaches the message box, what the state offers, and that
// a Lua error unwinds through C++ frames.
#include <gtest/gtest.h>

#include "platform/file_access.h"
#include "sim/host/host_image.h"
#include "vesk2/config/config_script.h"
#include "vesk2_test_support.h"

namespace {

// Each test starts from a reset host and reset vesk2 globals, with the mod folder pointed at a
// fresh temporary folder and the message-box record emptied, so boxes() returns only the boxes
// that test raised.
class ConfigScript : public ::testing::Test {
protected:
    void SetUp() override {
        sim::reset_host();
        vesk2_test::reset_vesk2_globals();
        vesk2::mod_folder = dir.win();
        kr::winsim::clear_message_boxes();
    }
    // Removing the title hook here keeps one test from leaving it installed for the next.
    void TearDown() override { vesk2::remove_title_hook(); }

    // The script is written to config/vesk2.lua in the temporary folder and run by its
    // Windows-form path, which is the path the expected error texts quote.
    void run(const std::string& script) {
        dir.write("config/vesk2.lua", script);
        vesk2::run_config(dir.win("config/vesk2.lua"));
    }
    std::vector<kr::winsim::MessageBoxRecord> boxes() { return kr::winsim::message_boxes(); }

    vesk2_test::TempFolder dir;
};

TEST_F(ConfigScript, AScriptWithoutErrorsShowsNothing) {
    // The stored version formats with a two-digit minor part, so '1.5' reads back as "1.05".
    run("set_version('1.5')\nset_language('jp')\n");
    EXPECT_TRUE(boxes().empty());
    EXPECT_EQ(vesk2::format_version(vesk2::own_version), "1.05");
    EXPECT_EQ(vesk2::language, "jp");
}

TEST_F(ConfigScript, AMissingScriptShowsTheOpenErrorInAnOkBoxWithTheDefaultCaption) {
    // Nothing was written, so opening the script fails and the loader's "cannot open" message
    // appears after the "lua: error: " prefix, in a plain OK box with the default caption.
    vesk2::run_config(dir.win("config/vesk2.lua"));
    auto b = boxes();
    ASSERT_EQ(b.size(), 1u);
    EXPECT_EQ(b[0].text, "lua: error: cannot open " + kr::platform::wide_to_utf8(dir.win("config/vesk2.lua")) +
                             ": No such file or directory");
    EXPECT_EQ(b[0].caption, "Error");
    EXPECT_EQ(b[0].type, static_cast<UINT>(MB_OK));
}

TEST_F(ConfigScript, ASyntaxErrorRunsNothingOfTheScript) {
    run("set_version('3.0')\nset_language('jp')\nset_language(\n");
    auto b = boxes();
    ASSERT_EQ(b.size(), 1u);
    EXPECT_EQ(b[0].text.rfind("lua: error: ", 0), 0u) << b[0].text;
    EXPECT_NE(b[0].text.find("vesk2.lua:4:"), std::string::npos) << b[0].text;
    EXPECT_EQ(vesk2::own_version.major, 0);
    EXPECT_EQ(vesk2::language, "");
}

TEST_F(ConfigScript, ARunTimeErrorKeepsWhatWasStoredBefore) {
    run("set_version('1.2')\nundefined_function()\nset_language('jp')\n");
    auto b = boxes();
    ASSERT_EQ(b.size(), 1u);
    EXPECT_EQ(b[0].text, "lua: error: " + kr::platform::wide_to_utf8(dir.win("config/vesk2.lua")) +
                             ":2: attempt to call a nil value (global 'undefined_function')");
    EXPECT_EQ(vesk2::format_version(vesk2::own_version), "1.02");
    EXPECT_EQ(vesk2::language, "");
}

TEST_F(ConfigScript, AnErrorValueThatIsNotAStringGetsTheFixedText) {
    // A table error value has no text, so the fixed panic text is shown instead; for the number,
    // level 0 keeps Lua from adding a position, so the box holds only "42".
    run("error({})");
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(boxes()[0].text, "lua: error: An unexpected error occurred and panic has been invoked");
    kr::winsim::clear_message_boxes();
    run("error(42, 0)");
    EXPECT_EQ(boxes()[0].text, "lua: error: 42") << "a number is its text";
}

TEST_F(ConfigScript, OnlyTheBaseAndPackageLibrariesAreOpen) {
    // A failing assert raises an error and puts up a box, so an empty box list means every check
    // held.
    run("assert(string == nil and os == nil and io == nil and table == nil and math == nil and debug == nil)\n"
        "assert(package ~= nil and require ~= nil and print ~= nil and pcall ~= nil)\n");
    EXPECT_TRUE(boxes().empty()) << boxes()[0].text;
}

TEST_F(ConfigScript, AFirstLineStartingWithHashAndAByteOrderMarkAreSkipped) {
    run("\xEF\xBB\xBF#!shebang line\nset_language('jp')\nerror('here')\n");
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_NE(boxes()[0].text.find("vesk2.lua:3: here"), std::string::npos) << "line numbers count the skipped line";
    EXPECT_EQ(vesk2::language, "jp");
}

TEST_F(ConfigScript, APrecompiledScriptRunsAlsoAfterAHashLine) {
    // A plain separate state compiles the chunk, and lua_dump writes its bytecode into a string;
    // the writer appends each piece and returns 0 so the dump goes on.
    lua_State* compiler = luaL_newstate();
    ASSERT_EQ(luaL_loadstring(compiler, "set_language('jp')"), LUA_OK);
    std::string chunk;
    lua_dump(
        compiler,
        [](lua_State*, const void* p, size_t n, void* out) {
            static_cast<std::string*>(out)->append(static_cast<const char*>(p), n);
            return 0;
        },
        &chunk, 0);
    lua_close(compiler);
    // The bytecode is run once as it is and once after a '#' line; clearing the language and the
    // boxes first keeps the first pass's result from satisfying the second.
    for (const std::string& prefix : {std::string(), std::string("#!first line\n")}) {
        vesk2::language.clear();
        kr::winsim::clear_message_boxes();
        run(prefix + chunk);
        EXPECT_TRUE(boxes().empty()) << boxes()[0].text;
        EXPECT_EQ(vesk2::language, "jp") << prefix;
    }
}

TEST_F(ConfigScript, TheStateIsClosedWhenTheScriptEndsOrFails) {
    // A finalizer runs when the state is closed, and not before in a script this small.
    const std::string finalizer = "setmetatable({}, {__gc = function() set_language('closed') end})\n";
    // The __gc finalizer writes the language only when its table is collected, so "closed" after
    // run_config returns shows the state was closed, both after a clean end and after
    // error('stop').
    for (const std::string& rest : {std::string(), std::string("error('stop')\n")}) {
        vesk2::language.clear();
        run(finalizer + rest);
        EXPECT_EQ(vesk2::language, "closed") << rest;
    }
}

TEST_F(ConfigScript, AnExceptionInAFunctionBecomesALuaErrorWithItsText) {
    // The symlink "loop" points at itself, so any path through it fails with too many levels of
    // links; the doubled backslashes in C++ become one escaped backslash in the Lua source.
    std::filesystem::create_symlink("loop", dir.host("loop"));
    // pcall first catches the failure to show that the error value is the exception's string; that
    // string is stored as the language, and the unprotected second call then sends the same text,
    // with the prefix, to the box.
    run("local ok, e = pcall(append_dat, 'loop\\\\x.dat')\n"
        "assert(not ok and type(e) == 'string')\n"
        "set_language(e)\n"
        "append_dat('loop\\\\x.dat')\n");
    EXPECT_EQ(vesk2::language, "Too many levels of symbolic links: " + kr::platform::wide_to_utf8(dir.win("loop/x.dat")))
        << "the exception's text, with nothing added";
    ASSERT_EQ(boxes().size(), 1u);
    EXPECT_EQ(boxes()[0].text, "lua: error: " + vesk2::language);
}

TEST_F(ConfigScript, AModFolderOutsideTheCodePageStillLoadsItsScript) {
    vesk2_test::TempFolder other;
    std::string folder = "\xE3\x83\xA2\xE3\x83\x83\xE3\x83\x89";  // three characters no ANSI page has
    other.write(folder + "/config/vesk2.lua", "set_language('jp')\n");
    // run_config gets the wide path directly, which is what lets a folder name outside every ANSI
    // code page open.
    vesk2::run_config(other.win(folder + "/config/vesk2.lua"));
    EXPECT_TRUE(boxes().empty()) << boxes()[0].text;
    EXPECT_EQ(vesk2::language, "jp");
}

// --- the Lua build ------------------------------------------------------------------------

int destroyed = 0;
// Guard counts its destructor runs in destroyed, which the two build tests check after an error
// leaves the frame that held it.
struct Guard {
    ~Guard() { ++destroyed; }
};
// The error is raised while a Guard and a heap-owning string are alive in this C++ frame; had the
// error unwound by longjmp, their destructors would be skipped and destroyed would stay 0.
int raise_with_guard(lua_State* L) {
    Guard guard;
    std::string alive = "a string that owns heap memory beyond the small buffer";
    return luaL_error(L, "raised with %d objects alive", 2);
}

TEST(LuaBuild, AnErrorRaisedUnderCxxFramesRunsTheirDestructors) {
    // The state comes from vesk2's own factory, so what is checked is the Lua build that the
    // config script runs on.
    lua_State* L = vesk2::new_config_state();
    lua_register(L, "raise_with_guard", raise_with_guard);
    destroyed = 0;
    ASSERT_EQ(luaL_loadstring(L, "raise_with_guard()"), LUA_OK);
    EXPECT_NE(lua_pcall(L, 0, 0, 0), LUA_OK);
    EXPECT_STREQ(lua_tostring(L, -1), "[string \"raise_with_guard()\"]:1: raised with 2 objects alive");
    EXPECT_EQ(destroyed, 1);
    lua_close(L);
}

// With no protected call active, lua_error has nowhere to return to; this build turns it into a
// std::runtime_error whose text is the error value after "lua: error: ", and the guard is
// destroyed as the exception leaves the try block.
TEST(LuaBuild, AnUnprotectedErrorBecomesAnExceptionWithThePrefix) {
    lua_State* L = vesk2::new_config_state();
    Guard* leak_check = nullptr;
    destroyed = 0;
    try {
        Guard guard;
        (void)leak_check;
        lua_pushstring(L, "boom");
        lua_error(L);
        FAIL() << "lua_error returned";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "lua: error: boom");
    }
    EXPECT_EQ(destroyed, 1);
    lua_close(L);
}

// What lua_tointegerx does on this build, which the id conversion relies on.
TEST(LuaBuild, ToIntegerIsExactOnlyAndConvertsStrings) {
    // A plain state is enough here, since only value conversion is checked.
    lua_State* L = luaL_newstate();
    int exact = -1;
    lua_pushnumber(L, 2.5);
    // 2.5 has no exact integer value, so the result is 0 and exact is cleared; 7.0 converts
    // exactly.
    EXPECT_EQ(lua_tointegerx(L, -1, &exact), 0);
    EXPECT_EQ(exact, 0);
    lua_pushnumber(L, 7.0);
    EXPECT_EQ(lua_tointegerx(L, -1, &exact), 7);
    EXPECT_EQ(exact, 1);
    // Strings convert when they read as an integer, hex included ("0x10" gives 16); "2.5" fails
    // just as the float 2.5 does.
    lua_pushstring(L, "22");
    EXPECT_EQ(lua_tointegerx(L, -1, &exact), 22);
    lua_pushstring(L, "0x10");
    EXPECT_EQ(lua_tointegerx(L, -1, &exact), 16);
    lua_pushstring(L, "2.5");
    EXPECT_EQ(lua_tointegerx(L, -1, &exact), 0);
    EXPECT_EQ(exact, 0);
    EXPECT_EQ(sizeof(lua_Integer), 8u) << "64-bit integers: ids are cut to 32 bits by vesk2";
    lua_close(L);
}

}  // namespace
