#pragma once
// Argument conversions of the configuration functions, on the plain Lua 5.3 C API. Lua is built
// as C++ here, so a Lua error unwinds through these frames and runs every destructor.
#include <lua.hpp>

#include <cstdint>
#include <exception>
#include <string>
#include <vector>

namespace vesk2::lua_args {

// A character id: a Lua integer, a string that reads as an integer, or a float with an exact
// integer value; any other number gives 0. Cut to 32 bits. A value that is no number at all (a
// name, a table, nil) is a script error naming the function and the argument: read as 0 it would
// silently change host character 0.
int32_t id(lua_State* L, int index);
// An integer: a Lua integer, otherwise the number rounded to nearest with halves away from zero
// (strings that read as numbers included; anything else 0). Cut to 32 bits.
int32_t integer(lua_State* L, int index);
// Any value: false and nil are false.
bool flag(lua_State* L, int index);
// A string, or a number as its text; anything else is a script error.
std::string text(lua_State* L, int index);
// A table read as a sequence: entry 0 when there is one, then 1, 2, ... up to the first missing
// one, each converted by `convert`. Anything but a table is a script error, and so is an entry
// that is no number when the entries are ids.
std::vector<int32_t> list(lua_State* L, int index, int32_t (*convert)(lua_State*, int));

// Runs `body`, which must not call Lua. A C++ exception becomes the Lua error value on the stack
// (its text, or "caught (...) exception") and the answer is false; the caller then raises it
// with lua_error once its own work is done.
template <class Body>
bool guarded(lua_State* L, Body&& body) {
    try {
        body();
        return true;
    } catch (const std::exception& e) {
        lua_pushstring(L, e.what());
    } catch (...) {
        lua_pushstring(L, "caught (...) exception");
    }
    return false;
}

}  // namespace vesk2::lua_args
