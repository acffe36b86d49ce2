#pragma once
// A script state with the whole API, and snippets run in it.
#include <gtest/gtest.h>
#include <lua.hpp>

#include <optional>
#include <string>

#include "nextvesk/extra_archives.h"
#include "nextvesk/script/lua_environment.h"
#include "nextvesk/options/option_store.h"
#include "platform/linux/test_control.h"
#include "sim/host/host_image.h"

namespace nextvesk_test {

class ScriptState : public ::testing::Test {
protected:
    void SetUp() override {
        sim::reset_host();
        kr::winsim::clear_message_boxes();
        nextvesk::option_store().clear();
        nextvesk::dat_file_list.clear();
        L = nextvesk::new_script_state();
    }
    void TearDown() override { lua_close(L); }

    // The error value as text when the snippet fails, nothing when it ran.
    std::optional<std::string> run(const std::string& code) {
        if (luaL_loadbuffer(L, code.data(), code.size(), "=snippet") != LUA_OK || lua_pcall(L, 0, 0, 0) != LUA_OK) {
            std::string e = lua_isstring(L, -1) ? lua_tostring(L, -1) : "(not a string)";
            lua_pop(L, 1);
            return e;
        }
        return std::nullopt;
    }
    // The snippet's one result as a number ("return ..." is added in front).
    double number(const std::string& expression) {
        std::string code = "return " + expression;
        EXPECT_EQ(luaL_loadbuffer(L, code.data(), code.size(), "=snippet"), LUA_OK);
        if (lua_pcall(L, 0, 1, 0) != LUA_OK) {
            ADD_FAILURE() << expression << ": " << lua_tostring(L, -1);
            lua_pop(L, 1);
            return 0;
        }
        double v = lua_tonumber(L, -1);
        lua_pop(L, 1);
        return v;
    }

    lua_State* L = nullptr;
};

}  // namespace nextvesk_test
