#pragma once
// The Lua 5.2 side of pattern data: the "PatternData" and "Sequence" metatables that generator
// scripts use, and the conversion of frames and boxes to tables and back.
#include <cstdint>
#include <vector>

#include "nextvesk/pattern/pattern_data.h"

struct lua_State;

namespace nextvesk {

// The state the start-up script runs in; generators run in it too.
extern lua_State* script_state;
extern bool metatables_registered;

// Stores state as script_state, creates both metatables (also as the globals "PatternData" and
// "Sequence") and sets metatables_registered. Works on any Lua 5.2 state.
void register_pattern_metatables(lua_State* state);

// Pushes a PatternData handle for `data` onto the stack. The handle (and every Sequence handle
// obtained from it) is usable only while this object lives: afterwards any method called on it
// raises a Lua error instead of touching the model, which by then may be gone. Keep the object
// alive across the generator call that receives the handle.
class ScopedPatternDataHandle {
public:
    ScopedPatternDataHandle(lua_State* state, Pattern_Tools::PatternData& data);
    ~ScopedPatternDataHandle();
    ScopedPatternDataHandle(const ScopedPatternDataHandle&) = delete;
    ScopedPatternDataHandle& operator=(const ScopedPatternDataHandle&) = delete;

private:
    uint32_t generation_;
};

// The error a handle raises once its generator call has ended.
inline constexpr const char* kStaleHandleError = "PatternData used after its generator call returned";

// Frame <-> table. table_to_frame reads the table on the top of the stack; errors about its
// contents are argument errors naming that stack position. A failure part way leaves the
// fields read so far changed.
void frame_to_table(lua_State* state, const Pattern_Tools::Frame& frame);
void table_to_frame(lua_State* state, Pattern_Tools::Frame& frame);
void box_to_table(lua_State* state, const Pattern_Tools::Box& box);
void table_to_box(lua_State* state, Pattern_Tools::Box& box);
void boxes_to_table(lua_State* state, const std::vector<Pattern_Tools::Box>& boxes);
void table_to_boxes(lua_State* state, std::vector<Pattern_Tools::Box>& boxes);

// Shows text in an "Error" box with the error icon and ends the process with exit code -1.
[[noreturn]] void fatal_script_error(const char* text);

}  // namespace nextvesk
