#include "vesk2/config/lua_args.h"

#include <cmath>

namespace vesk2::lua_args {

namespace {

int32_t cut(lua_Integer value) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(value))); }

// llround with the x86 answer for values it cannot represent (the lowest 64-bit integer).
long long round_half_away(double value) {
    if (!(value > -9.2233720368547758e18 && value < 9.2233720368547758e18)) return INT64_MIN;
    return std::llround(value);
}

// A number, or a string that reads as one.
bool is_id(lua_State* L, int index) { return lua_isnumber(L, index) != 0; }

int32_t exact_id(lua_State* L, int index) {
    int exact = 0;
    lua_Integer value = lua_tointegerx(L, index, &exact);
    return exact ? cut(value) : 0;
}

}  // namespace

int32_t id(lua_State* L, int index) {
    if (!is_id(L, index))
        luaL_argerror(L, index, lua_pushfstring(L, "character id expected, got %s", luaL_typename(L, index)));
    return exact_id(L, index);
}

int32_t integer(lua_State* L, int index) {
    if (lua_isinteger(L, index)) return cut(lua_tointeger(L, index));
    return cut(static_cast<lua_Integer>(round_half_away(static_cast<double>(lua_tonumber(L, index)))));
}

bool flag(lua_State* L, int index) { return lua_toboolean(L, index) != 0; }

std::string text(lua_State* L, int index) {
    size_t length = 0;
    const char* p = luaL_checklstring(L, index, &length);
    return std::string(p, length);
}

std::vector<int32_t> list(lua_State* L, int index, int32_t (*convert)(lua_State*, int)) {
    luaL_checktype(L, index, LUA_TTABLE);
    index = lua_absindex(L, index);
    std::vector<int32_t> out;
    // The entry on top of the stack; an id entry that is no number names the list argument.
    auto take = [&](lua_Integer entry) {
        if (convert == &id) {
            if (!is_id(L, -1))
                luaL_argerror(L, index, lua_pushfstring(L, "character id expected at entry %d, got %s",
                                                        static_cast<int>(entry), luaL_typename(L, -1)));
            out.push_back(exact_id(L, -1));
        } else {
            out.push_back(convert(L, -1));
        }
        lua_pop(L, 1);
    };
    if (lua_geti(L, index, 0) != LUA_TNIL) take(0);
    else lua_pop(L, 1);
    for (lua_Integer i = 1;; ++i) {
        if (lua_geti(L, index, i) == LUA_TNIL) {
            lua_pop(L, 1);
            break;
        }
        take(i);
    }
    return out;
}

}  // namespace vesk2::lua_args
