// The "PatternData" and "Sequence" metatables. Errors leave these functions as Lua errors, which
// in the C++ build of Lua are exceptions: locals are unwound normally, and no model pointer is
// held across a call into the script (table reads may run script code through metamethods).
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <lua.hpp>
#include <vector>

#include "nextvesk/options/option_numbers.h"
#include "nextvesk/script/pattern_lua.h"

namespace nextvesk {

lua_State* script_state = nullptr;
bool metatables_registered = false;

namespace {

using Pattern_Tools::Frame;
using Pattern_Tools::PatternData;
using Pattern_Tools::SequenceEntry;

constexpr const char* kPatternDataName = "PatternData";
constexpr const char* kSequenceName = "Sequence";

// A handle is live while the ScopedPatternDataHandle that created it exists. Generations are
// never reused, so a stale handle can never be mistaken for a newer one.
uint32_t next_generation = 1;
std::vector<uint32_t>& live_generations() {
    static std::vector<uint32_t> live;
    return live;
}
bool is_live(uint32_t generation) {
    const auto& live = live_generations();
    return std::find(live.begin(), live.end(), generation) != live.end();
}

struct PatternDataCell {
    PatternData* data;
    uint32_t generation;
};

struct SequenceCell {
    PatternData* data;
    uint32_t generation;
    uint32_t position;  // in data->sequences; entries are only ever appended, so it stays valid
};

[[noreturn]] void raise(lua_State* L) {
    lua_error(L);
    std::abort();  // lua_error does not return
}

// Errors of the methods carry exactly their text: no position prefix.
template <class... Args>
[[noreturn]] void raise_text(lua_State* L, const char* format, Args... args) {
    lua_pushfstring(L, format, args...);
    raise(L);
}

PatternData& self_data(lua_State* L) {
    auto* cell = static_cast<PatternDataCell*>(luaL_checkudata(L, 1, kPatternDataName));
    if (!is_live(cell->generation)) raise_text(L, "%s", kStaleHandleError);
    return *cell->data;
}

SequenceCell& self_sequence(lua_State* L) {
    auto* cell = static_cast<SequenceCell*>(luaL_checkudata(L, 1, kSequenceName));
    if (!is_live(cell->generation)) raise_text(L, "%s", kStaleHandleError);
    return *cell;
}
SequenceEntry& entry_of(const SequenceCell& cell) { return cell.data->sequences[cell.position]; }

int32_t check_int(lua_State* L, int arg) { return lua_number_to_i32(luaL_checknumber(L, arg)); }
uint16_t check_u16_truncated(lua_State* L, int arg) { return static_cast<uint16_t>(truncated_bits(luaL_checknumber(L, arg))); }

// A boolean counts by its truth value; a number, or a string that reads as one, by the integer it
// converts to (as every integer argument does) being non-zero; anything else as false.
bool loose_flag(lua_State* L, int arg) {
    if (lua_type(L, arg) == LUA_TBOOLEAN) return lua_toboolean(L, arg) != 0;
    int is_number = 0;
    const double v = lua_tonumberx(L, arg, &is_number);
    return is_number && lua_number_to_i32(v) != 0;
}

// Reads the table at the top of the stack over a copy of the frame that `locate` finds, then
// stores the copy through a fresh lookup: table reads can run script code that changes the frame
// list, so no reference into it is held meanwhile. If reading fails part way, the fields read
// so far are stored all the same before the error goes on.
template <class Locate>
void fill_frame_from_table(lua_State* L, Locate locate) {
    Frame copy = *locate();
    try {
        table_to_frame(L, copy);
    } catch (...) {
        if (Frame* target = locate()) *target = std::move(copy);
        throw;
    }
    if (Frame* target = locate()) *target = std::move(copy);
}

// Building the table allocates, and a collection step may run script finalizers that edit the
// frame list: the table is built from a copy.
void push_frame_copy(lua_State* L, const Frame& frame) {
    const Frame copy = frame;
    frame_to_table(L, copy);
}

void push_sequence(lua_State* L, PatternData& data, uint32_t generation, uint32_t position) {
    auto* cell = static_cast<SequenceCell*>(lua_newuserdata(L, sizeof(SequenceCell)));
    *cell = SequenceCell{&data, generation, position};
    luaL_setmetatable(L, kSequenceName);
}

// ---- PatternData methods --------------------------------------------------------------------

int pd_get_frame(lua_State* L) {
    PatternData& d = self_data(L);
    const int32_t id = check_int(L, 2), sub = check_int(L, 3), i = check_int(L, 4);
    const Frame* fr = d.find_frame(id, static_cast<uint32_t>(sub), static_cast<uint32_t>(i));
    if (!fr) raise_text(L, "frame (%d, %d, %d) not found", id, sub, i);
    push_frame_copy(L, *fr);
    return 1;
}

int pd_set_frame(lua_State* L) {
    PatternData& d = self_data(L);
    const int32_t id = check_int(L, 2), sub = check_int(L, 3), i = check_int(L, 4);
    luaL_checktype(L, 5, LUA_TTABLE);
    lua_settop(L, 5);
    auto locate = [&] { return d.find_frame(id, static_cast<uint32_t>(sub), static_cast<uint32_t>(i)); };
    if (!locate()) raise_text(L, "frame (%d, %d, %d) not found", id, sub, i);
    fill_frame_from_table(L, locate);
    return 0;
}

int pd_get_sequence(lua_State* L) {
    PatternData& d = self_data(L);
    const uint32_t generation = static_cast<PatternDataCell*>(lua_touserdata(L, 1))->generation;
    const int32_t id = check_int(L, 2), sub = check_int(L, 3);
    SequenceEntry* e = d.find_sequence(id, static_cast<uint32_t>(sub));
    if (!e) raise_text(L, "sequence (%d, %d) not found", id, sub);
    push_sequence(L, d, generation, static_cast<uint32_t>(e - d.sequences.data()));
    return 1;
}

int pd_add_sequence(lua_State* L) {
    PatternData& d = self_data(L);
    const int32_t id = check_int(L, 2), sub = check_int(L, 3);
    const bool looped = loose_flag(L, 4);
    const auto priority_a = static_cast<uint16_t>(check_int(L, 5));
    const auto priority_b = static_cast<uint16_t>(check_int(L, 6));
    lua_pushboolean(L, d.add_sequence(id, sub, looped, priority_a, priority_b));
    return 1;
}

int pd_is_mapping(lua_State* L) {
    PatternData& d = self_data(L);
    lua_pushboolean(L, d.is_mapping(check_int(L, 2)));
    return 1;
}

int pd_add_mapping(lua_State* L) {
    PatternData& d = self_data(L);
    const int32_t id = check_int(L, 2), target = check_int(L, 3);
    lua_pushboolean(L, d.add_mapping(id, target));
    return 1;
}

int pd_remove_mapping(lua_State* L) {
    PatternData& d = self_data(L);
    d.remove_mapping(check_int(L, 2));
    return 0;
}

// ---- Sequence methods -----------------------------------------------------------------------

int seq_get_id(lua_State* L) {
    lua_pushnumber(L, entry_of(self_sequence(L)).id);
    return 1;
}

int seq_get_frame(lua_State* L) {
    const SequenceCell& cell = self_sequence(L);
    const int32_t i = check_int(L, 2);
    const auto& frames = entry_of(cell).frames;
    if (static_cast<uint32_t>(i) >= frames.size()) raise_text(L, "frame %d does not exist", i);
    push_frame_copy(L, frames[static_cast<uint32_t>(i)]);
    return 1;
}

int seq_set_frame(lua_State* L) {
    const SequenceCell cell = self_sequence(L);
    luaL_checktype(L, 3, LUA_TTABLE);
    const int32_t i = check_int(L, 2);
    lua_settop(L, 3);
    auto locate = [&]() -> Frame* {
        auto& frames = entry_of(cell).frames;
        return static_cast<uint32_t>(i) < frames.size() ? &frames[static_cast<uint32_t>(i)] : nullptr;
    };
    if (!locate()) raise_text(L, "frame %d not found", i);
    fill_frame_from_table(L, locate);
    return 0;
}

int seq_add_frame(lua_State* L) {
    const SequenceCell cell = self_sequence(L);
    const int32_t i = check_int(L, 2);
    luaL_checktype(L, 3, LUA_TTABLE);
    lua_settop(L, 3);
    Frame fresh;  // every field zero, no boxes
    table_to_frame(L, fresh);
    auto& frames = entry_of(cell).frames;
    const auto at = static_cast<uint32_t>(i);  // unsigned: a negative index appends
    if (at < frames.size()) frames.insert(frames.begin() + at, std::move(fresh));
    else frames.push_back(std::move(fresh));
    return 0;
}

int seq_is_looped(lua_State* L) {
    lua_pushboolean(L, entry_of(self_sequence(L)).looped != 0);
    return 1;
}

int seq_set_looped(lua_State* L) {
    const SequenceCell& cell = self_sequence(L);
    luaL_checkany(L, 2);
    entry_of(cell).looped = lua_toboolean(L, 2) ? 1 : 0;
    return 0;
}

int seq_remove_frame(lua_State* L) {
    const SequenceCell& cell = self_sequence(L);
    const auto i = static_cast<uint32_t>(check_int(L, 2));
    auto& frames = entry_of(cell).frames;
    if (i < frames.size()) frames.erase(frames.begin() + i);
    return 0;
}

int seq_remove_all_frames(lua_State* L) {
    entry_of(self_sequence(L)).frames.clear();
    return 0;
}

int seq_get_priority(lua_State* L) {
    const SequenceEntry& e = entry_of(self_sequence(L));
    lua_pushnumber(L, e.priority_a);
    lua_pushnumber(L, e.priority_b);
    return 2;
}

int seq_set_priority(lua_State* L) {
    const SequenceCell& cell = self_sequence(L);
    const uint16_t a = check_u16_truncated(L, 2), b = check_u16_truncated(L, 3);
    SequenceEntry& e = entry_of(cell);
    e.priority_a = a;
    e.priority_b = b;
    return 0;
}

int seq_get_frame_count(lua_State* L) {
    lua_pushnumber(L, static_cast<lua_Number>(entry_of(self_sequence(L)).frames.size()));
    return 1;
}

constexpr luaL_Reg kPatternDataMethods[] = {
    {"get_frame", pd_get_frame},       {"set_frame", pd_set_frame},         {"get_sequence", pd_get_sequence},
    {"add_sequence", pd_add_sequence}, {"is_mapping", pd_is_mapping},       {"add_mapping", pd_add_mapping},
    {"remove_mapping", pd_remove_mapping}, {nullptr, nullptr},
};

constexpr luaL_Reg kSequenceMethods[] = {
    {"get_id", seq_get_id},
    {"get_frame", seq_get_frame},
    {"set_frame", seq_set_frame},
    {"add_frame", seq_add_frame},
    {"is_looped", seq_is_looped},
    {"set_looped", seq_set_looped},
    {"remove_frame", seq_remove_frame},
    {"remove_all_frames", seq_remove_all_frames},
    {"get_priority", seq_get_priority},
    {"set_priority", seq_set_priority},
    {"get_frame_count", seq_get_frame_count},
    {nullptr, nullptr},
};

void create_metatable(lua_State* L, const char* name, const luaL_Reg* methods) {
    luaL_newmetatable(L, name);
    luaL_setfuncs(L, methods, 0);
    lua_pushvalue(L, -1);
    lua_setfield(L, -2, "__index");
    lua_setglobal(L, name);
}

}  // namespace

void register_pattern_metatables(lua_State* L) {
    script_state = L;
    create_metatable(L, kPatternDataName, kPatternDataMethods);
    create_metatable(L, kSequenceName, kSequenceMethods);
    metatables_registered = true;
}

ScopedPatternDataHandle::ScopedPatternDataHandle(lua_State* L, PatternData& data) : generation_(next_generation++) {
    auto* cell = static_cast<PatternDataCell*>(lua_newuserdata(L, sizeof(PatternDataCell)));
    *cell = PatternDataCell{&data, generation_};
    luaL_setmetatable(L, kPatternDataName);
    live_generations().push_back(generation_);
}

ScopedPatternDataHandle::~ScopedPatternDataHandle() {
    auto& live = live_generations();
    live.erase(std::remove(live.begin(), live.end(), generation_), live.end());
}

}  // namespace nextvesk
