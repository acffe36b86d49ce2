// Frames and boxes as Lua tables. Scripts hand in any table, so every value is checked before it
// is used, and every error names the field it is about.
#include <algorithm>
#include <cstdlib>
#include <lua.hpp>
#include <string>
#include <type_traits>

#include "nextvesk/options/option_numbers.h"
#include "nextvesk/pattern/frame_fields.h"
#include "nextvesk/script/pattern_lua.h"

namespace nextvesk {
namespace {

using Pattern_Tools::AttackBox;
using Pattern_Tools::Box;
using Pattern_Tools::Frame;

// Every number field of a frame in table order; the render block only when data_format says so
// (tested at each render field, after data_format itself was visited, so reading a table sees the
// value just read).
template <class FrameT, class F>
void visit_number_fields(FrameT& fr, F&& f) {
    for_each_frame_number([&](const char* key, auto member, FrameBlock block) {
        if (block == FrameBlock::render && fr.data_format != Pattern_Tools::kRenderBlockFormat) return;
        f(key, fr.*member);
    });
}

// Reads values out of a script's table. `arg` is the stack position the argument errors name.
struct TableReader {
    lua_State* L;
    int arg;

    // Raises "bad argument #arg to '...' (field 'path': <expected> expected, got <type>)" about
    // the value on the top of the stack.
    [[noreturn]] void expected(const std::string& path, const char* what) {
        const char* got = luaL_typename(L, -1);
        luaL_argerror(L, arg, lua_pushfstring(L, "field '%s': %s expected, got %s", path.c_str(), what, got));
        std::abort();  // luaL_argerror does not return
    }

    double number_on_top(const std::string& path) {
        int is_number = 0;
        const double v = lua_tonumberx(L, -1, &is_number);
        if (!is_number) expected(path, "number");
        lua_pop(L, 1);
        return v;
    }
    double number_field(int table, const char* key, const std::string& prefix) {
        lua_getfield(L, table, key);
        return number_on_top(prefix + key);
    }
    // Pushes table[key], which must be a table, and returns its absolute position.
    int table_field(int table, const char* key, const std::string& path) {
        lua_getfield(L, table, key);
        if (!lua_istable(L, -1)) expected(path, "table");
        return lua_absindex(L, -1);
    }
    int length(int table) { return std::max(0, luaL_len(L, table)); }

    void box(int table, const std::string& path, Box& b) {
        const std::string prefix = path.empty() ? std::string() : path + ".";
        b.x1 = static_cast<int32_t>(truncated_bits(number_field(table, "x1", prefix)));
        b.y1 = static_cast<int32_t>(truncated_bits(number_field(table, "y1", prefix)));
        b.x2 = static_cast<int32_t>(truncated_bits(number_field(table, "x2", prefix)));
        b.y2 = static_cast<int32_t>(truncated_bits(number_field(table, "y2", prefix)));
    }

    // Pushes list[k], which must be a table, and returns its absolute position.
    int element_table(int list, int k, const std::string& path) {
        lua_rawgeti(L, list, k);
        if (!lua_istable(L, -1)) expected(path, "table");
        return lua_absindex(L, -1);
    }

    int checked_count(int list, const std::string& name) {
        const int n = length(list);
        if (static_cast<size_t>(n) > Pattern_Tools::kMaxBoxes)
            luaL_argerror(L, arg, lua_pushfstring(L, "field '%s': %d boxes, a frame holds at most %d", name.c_str(), n,
                                                  static_cast<int>(Pattern_Tools::kMaxBoxes)));
        return n;
    }

    void boxes(int list, const std::string& name, std::vector<Box>& out) {
        const int n = checked_count(list, name);
        out.clear();
        for (int k = 1; k <= n; ++k) {
            const std::string path = name + "[" + std::to_string(k) + "]";
            const int element = element_table(list, k, path);
            box(element, path, out.emplace_back());
            lua_pop(L, 1);
        }
    }

    void attack_boxes(int list, std::vector<AttackBox>& out) {
        const int n = checked_count(list, "attackbox");
        out.clear();
        for (int k = 1; k <= n; ++k) {
            const std::string path = "attackbox[" + std::to_string(k) + "]";
            const int element = element_table(list, k, path);
            AttackBox& a = out.emplace_back();
            box(element, path, a.box);
            lua_getfield(L, element, "extra");
            if (lua_isnil(L, -1)) {
                a.has_second = 0;
                a.second = Box{};
            } else {
                if (!lua_istable(L, -1)) expected(path + ".extra", "table");
                box(lua_absindex(L, -1), path + ".extra", a.second);
                a.has_second = 1;
            }
            lua_pop(L, 2);
        }
    }

    // Elements 1 to min(length, N); the others keep their values.
    template <class T, size_t N>
    void numbers(int list, const char* name, std::array<T, N>& out) {
        const int n = std::min<int>(length(list), static_cast<int>(N));
        for (int k = 1; k <= n; ++k) {
            lua_rawgeti(L, list, k);
            out[k - 1] = static_cast<T>(truncated_bits(number_on_top(std::string(name) + "[" + std::to_string(k) + "]")));
        }
    }
};

}  // namespace

void box_to_table(lua_State* L, const Box& b) {
    lua_createtable(L, 0, 4);
    lua_pushnumber(L, b.x1);
    lua_setfield(L, -2, "x1");
    lua_pushnumber(L, b.y1);
    lua_setfield(L, -2, "y1");
    lua_pushnumber(L, b.x2);
    lua_setfield(L, -2, "x2");
    lua_pushnumber(L, b.y2);
    lua_setfield(L, -2, "y2");
}

void boxes_to_table(lua_State* L, const std::vector<Box>& boxes) {
    lua_createtable(L, static_cast<int>(boxes.size()), 0);
    for (size_t k = 0; k < boxes.size(); ++k) {
        box_to_table(L, boxes[k]);
        lua_rawseti(L, -2, static_cast<int>(k + 1));
    }
}

void frame_to_table(lua_State* L, const Frame& fr) {
    lua_createtable(L, 0, 48);
    visit_number_fields(fr, [L](const char* key, auto value) {
        lua_pushnumber(L, static_cast<lua_Number>(value));
        lua_setfield(L, -2, key);
    });
    boxes_to_table(L, fr.collision);
    lua_setfield(L, -2, "collision");
    boxes_to_table(L, fr.hurtbox);
    lua_setfield(L, -2, "hurtbox");
    lua_createtable(L, static_cast<int>(fr.attackbox.size()), 0);
    for (size_t k = 0; k < fr.attackbox.size(); ++k) {
        const AttackBox& a = fr.attackbox[k];
        box_to_table(L, a.box);
        if (a.has_second) {
            box_to_table(L, a.second);
            lua_setfield(L, -2, "extra");
        }
        lua_rawseti(L, -2, static_cast<int>(k + 1));
    }
    lua_setfield(L, -2, "attackbox");
    lua_createtable(L, 6, 0);
    for (int k = 0; k < 6; ++k) {
        lua_pushnumber(L, fr.extra1[k]);
        lua_rawseti(L, -2, k + 1);
    }
    lua_setfield(L, -2, "extra1");
    lua_createtable(L, 3, 0);
    for (int k = 0; k < 3; ++k) {
        lua_pushnumber(L, fr.extra2[k]);
        lua_rawseti(L, -2, k + 1);
    }
    lua_setfield(L, -2, "extra2");
}

void table_to_frame(lua_State* L, Frame& fr) {
    const int t = lua_gettop(L);
    TableReader r{L, t};
    if (!lua_istable(L, t)) luaL_checktype(L, t, LUA_TTABLE);
    visit_number_fields(fr, [&](const char* key, auto& field) {
        using T = std::remove_reference_t<decltype(field)>;
        field = static_cast<T>(truncated_bits(r.number_field(t, key, "")));
    });
    // All five lists must be tables before any of them is read.
    const int collision = r.table_field(t, "collision", "collision");
    const int hurtbox = r.table_field(t, "hurtbox", "hurtbox");
    const int attackbox = r.table_field(t, "attackbox", "attackbox");
    const int extra1 = r.table_field(t, "extra1", "extra1");
    const int extra2 = r.table_field(t, "extra2", "extra2");
    r.boxes(collision, "collision", fr.collision);
    r.boxes(hurtbox, "hurtbox", fr.hurtbox);
    r.attack_boxes(attackbox, fr.attackbox);
    r.numbers(extra1, "extra1", fr.extra1);
    r.numbers(extra2, "extra2", fr.extra2);
    lua_settop(L, t);
}

void table_to_box(lua_State* L, Box& b) {
    const int t = lua_gettop(L);
    luaL_checktype(L, t, LUA_TTABLE);
    TableReader{L, t}.box(t, "", b);
}

void table_to_boxes(lua_State* L, std::vector<Box>& boxes) {
    const int t = lua_gettop(L);
    luaL_checktype(L, t, LUA_TTABLE);
    TableReader{L, t}.boxes(t, "boxes", boxes);
    lua_settop(L, t);
}

}  // namespace nextvesk
