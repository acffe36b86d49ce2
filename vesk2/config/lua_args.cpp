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

}  // namespace

int32_t id(lua_State* L, int index) {
    int exact = 0;
    lua_Integer value = lua_tointegerx(L, index, &exact);
    return exact ? cut(value) : 0;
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
    if (lua_geti(L, index, 0) != LUA_TNIL) out.push_back(convert(L, -1));
    lua_pop(L, 1);
    for (lua_Integer i = 1;; ++i) {
        if (lua_geti(L, index, i) == LUA_TNIL) {
            lua_pop(L, 1);
            break;
        }
        out.push_back(convert(L, -1));
        lua_pop(L, 1);
    }
    return out;
}

}  // namespace vesk2::lua_args
