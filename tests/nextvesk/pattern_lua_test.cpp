// The Lua binding of pattern data, on a bare Lua 5.2 state.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <lua.hpp>
#include <optional>
#include <string>

#include "nextvesk/options/option_numbers.h"
#include "nextvesk/script/pattern_lua.h"
#include "tests/nextvesk/pattern_test_support.h"

namespace {

using Pattern_Tools::PatternData;
using namespace pat_test;
using nextvesk::ScopedPatternDataHandle;

// Pins the two conversions the binding uses on Lua numbers. lua_number_to_i32 rounds to the
// nearest integer, halves to even, and keeps the result modulo 2^32 read as signed. truncated_bits
// cuts toward zero and keeps the low 32 bits. NaN and 1e300 come out as 0.
TEST(ScriptNumbers, RoundingAndTruncationAreOurOwn) {
    struct Case {
        double in;
        int32_t rounded;
        uint32_t truncated;
    };
    // Traced: -1.5 rounds to -2, its even neighbour, but truncates to -1, whose 32 bits read
    // 0xFFFFFFFF. 4294967296 + 5 wraps past 2^32 to 5 both ways. -2147483649 lies one below the
    // int32 range and wraps to 2147483647.
    const Case cases[] = {
        {2.5, 2, 2},           {3.5, 4, 3},           {-0.5, 0, 0},
        {-1.5, -2, 0xFFFFFFFF}, {-1.7, -2, 0xFFFFFFFF}, {0.49999, 0, 0},
        {70000, 70000, 70000}, {4294967295.0, -1, 0xFFFFFFFF}, {4294967296.0 + 5, 5, 5},
        {-2147483649.0, 2147483647, 2147483647}, {1e300, 0, 0}, {-0.0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(nextvesk::lua_number_to_i32(c.in), c.rounded);
        EXPECT_EQ(nextvesk::truncated_bits(c.in), c.truncated);
    }
    // Narrowing the 32 bits gives what a 16-bit field stores. 70000 - 65536 = 4464 as unsigned.
    // -1.7 cuts to -1, which stays -1 as int16.
    EXPECT_EQ(static_cast<uint16_t>(nextvesk::truncated_bits(70000)), 4464);
    EXPECT_EQ(static_cast<int16_t>(nextvesk::truncated_bits(-1.7)), -1);
    // NaN has no integer to round to; the expectation is 0.
    EXPECT_EQ(nextvesk::lua_number_to_i32(std::nan("")), 0);
}

// Sequence 10: subsequence 0 with three frames (the second in the render format, the first with
// a two-part attack box), subsequence 1 with one; sequence 20 with one frame; alias 30 -> 10.
PatternData sample_data() {
    PatBuilder b;
    // Version 4 header with one image name. The entry count 4 covers the three subsequence entries
    // plus the alias entry.
    b.header(4, {"img"}).entry_count(4);
    b.subsequence(10, 5, 6, 0, {sample_frame(1, 0, 2, true), sample_frame(2, 2, 1), sample_frame(3)}, 4);
    // Id -2 makes this entry subsequence 1 of the sequence before it rather than a sequence of its
    // own, which is why the tests reach it as (10, 1).
    b.subsequence(-2, 7, 8, 1, {sample_frame(4)}, 4);
    b.subsequence(20, 1, 1, 0, {sample_frame(5)}, 4);
    b.mapping(30, 10);
    PatternData d;
    // A parse failure is recorded, but the partly filled model is still returned, so later tests
    // fail on their own lookups.
    EXPECT_TRUE(parse(b.bytes, d));
    return d;
}

// Each test gets a fresh Lua state with the standard libraries, the binding's metatables and the
// sample model exposed as the global pd. The model lives in the fixture, so C++ checks see every
// edit a script makes.
class PatternLua : public testing::Test {
protected:
    // Created at construction, so the state exists before SetUp opens libraries in it.
    lua_State* L = luaL_newstate();
    PatternData data = sample_data();
    // Held in an optional so the handle can be ended on demand. TearDown ends it before the state
    // closes, and the stale-handle test ends it early to see scripts lose access.
    std::optional<ScopedPatternDataHandle> handle;

    void SetUp() override {
        // Libraries come first so chunks have assert, setmetatable and the rest. The metatables
        // are registered before the handle is made, and the first test finds the handle's userdata
        // carrying the PatternData metatable.
        luaL_openlibs(L);
        nextvesk::register_pattern_metatables(L);
        // The handle's constructor leaves its userdata on top of the stack; lua_setglobal pops it
        // into pd.
        handle.emplace(L, data);
        lua_setglobal(L, "pd");
    }
    void TearDown() override {
        // Released while L is still open, then the state is closed; the reverse order would end
        // the handle after its state is gone.
        handle.reset();
        lua_close(L);
    }
    // Runs a chunk; the error text, or "" when it ran through.
    std::string run(const std::string& code) {
        // The stack height is remembered so that a failed chunk's error value, or anything else
        // left behind, is dropped afterwards and calls do not pile up values.
        const int top = lua_gettop(L);
        std::string error;
        // A syntax error from loading and a runtime error from the call both leave their message
        // on top of the stack. The short-circuit skips the call when loading failed.
        if (luaL_loadstring(L, code.c_str()) != LUA_OK || lua_pcall(L, 0, 0, 0) != LUA_OK) {
            const char* text = lua_tostring(L, -1);
            // lua_tostring yields null for an error value that is neither a string nor a number,
            // such as a table passed to error.
            error = text ? text : "(non-string error)";
        }
        lua_settop(L, top);
        return error;
    }
    // Returns a reference into the fixture's model. A test can read a frame after a script ran, or
    // assign to it to undo an edit. A missing frame is recorded as a failure.
    Pattern_Tools::Frame& frame(int32_t id, uint32_t sub, uint32_t i) {
        auto* f = data.find_frame(id, sub, i);
        EXPECT_NE(f, nullptr);
        return *f;
    }
};

// Registration also records the state and a registered flag in globals. Each metatable is its own
// __index, so methods resolve through it. Neither metatable sets __gc.
TEST_F(PatternLua, RegistersMetatablesAsGlobals) {
    EXPECT_EQ(nextvesk::script_state, L);
    EXPECT_TRUE(nextvesk::metatables_registered);
    EXPECT_EQ(run("assert(getmetatable(pd) == PatternData and PatternData.__index == PatternData)\n"
                  "assert(getmetatable(pd:get_sequence(10, 0)) == Sequence and Sequence.__index == Sequence)\n"
                  "assert(PatternData.__gc == nil and Sequence.__gc == nil)"),
              "");
}

struct ErrorCase {
    const char* code;
    const char* error;
};

// Failed lookups raise errors whose whole text is compared. Indices are converted by rounding,
// halves to even, and keep 32 bits: 1.5 and 2.5 both become 2, 3.5 becomes 4, and 4294967299 wraps
// to 3, which is one past the last frame of (10, 0).
TEST_F(PatternLua, LookupsFailWithTheirExactTexts) {
    const ErrorCase cases[] = {
        {"pd:get_frame(10, 0, 3)", "frame (10, 0, 3) not found"},
        {"pd:get_frame(10, 0, -1)", "frame (10, 0, -1) not found"},
        {"pd:get_frame(10, 2, 0)", "frame (10, 2, 0) not found"},  // past the last subsequence
        {"pd:get_frame(99, 0, 0)", "frame (99, 0, 0) not found"},
        {"pd:get_frame(10, 1.5, 0)", "frame (10, 2, 0) not found"},  // halves round to even
        {"pd:get_frame(10, 0, 3.5)", "frame (10, 0, 4) not found"},
        {"pd:get_frame(10, 2.5, 0)", "frame (10, 2, 0) not found"},
        {"pd:get_frame(10, 0, 4294967299)", "frame (10, 0, 3) not found"},
        {"pd:set_frame(10, 0, 5, {})", "frame (10, 0, 5) not found"},
        {"pd:get_sequence(10, 2)", "sequence (10, 2) not found"},
        {"pd:get_sequence(-1, 0)", "sequence (-1, 0) not found"},
        {"pd:get_sequence(10, 0):get_frame(3)", "frame 3 does not exist"},
        {"pd:get_sequence(10, 0):get_frame(-1)", "frame -1 does not exist"},
        {"pd:get_sequence(10, 0):set_frame(3, {})", "frame 3 not found"},
        {"pd:get_sequence(10, 0):set_frame(-1, {})", "frame -1 not found"},
    };
    // run returns the message verbatim, so the text must carry nothing before or after the
    // expected words.
    for (const ErrorCase& c : cases) EXPECT_EQ(run(c.code), c.error) << c.code;
    // The lookups that do exist go through, the last frame included.
    EXPECT_EQ(run("assert(pd:get_frame(10, 0, 0) and pd:get_frame(10, 0, 2) and pd:get_frame(10, 1, 0))"), "");
    // Fractional indices resolve too: (0.5, 2.5) rounds to (0, 2). Id 30 is the alias of 10, so
    // (30, 1, 0) reaches the same frame as (10, 1, 0).
    EXPECT_EQ(run("assert(pd:get_frame(10, 0.5, 2.5).tex_index == pd:get_frame(10, 0, 2).tex_index)\n"
                  "assert(pd:get_frame(30, 1, 0).duration == pd:get_frame(10, 1, 0).duration)"),
              "");
}

// Bad arguments go through the Lua auxiliary library's checks. Only the library's wording is
// matched, as a substring, since its messages carry argument numbers and function names around it.
TEST_F(PatternLua, ArgumentErrorsAreTheLibrarys) {
    using testing::HasSubstr;
    EXPECT_THAT(run("pd:get_frame('x', 0, 0)"), HasSubstr("number expected, got string"));
    EXPECT_THAT(run("pd:get_frame(10, 0)"), HasSubstr("number expected, got no value"));
    EXPECT_THAT(run("pd:set_frame(10, 0, 0, 5)"), HasSubstr("table expected, got number"));
    EXPECT_THAT(run("pd:set_frame(10, 0, 9, 5)"), HasSubstr("table expected, got number"));  // before the lookup
    // Calling with a dot passes the receiver by hand. A plain table, a Sequence or a PatternData
    // in the wrong place each fails the userdata type check, and the message names the expected
    // type.
    EXPECT_THAT(run("pd.get_frame({}, 10, 0, 0)"), HasSubstr("PatternData expected, got table"));
    EXPECT_THAT(run("pd.get_sequence(pd:get_sequence(10, 0), 10, 0)"), HasSubstr("PatternData expected, got userdata"));
    EXPECT_THAT(run("pd:get_sequence(10, 0).get_id(pd)"), HasSubstr("Sequence expected, got userdata"));
    EXPECT_THAT(run("pd:get_sequence(10, 0):set_frame(99, 5)"), HasSubstr("table expected, got number"));
    // set_looped needs an argument, of any type and nil included, but not none at all.
    EXPECT_THAT(run("pd:get_sequence(10, 0):set_looped()"), HasSubstr("value expected"));
    EXPECT_THAT(run("pd:get_sequence(10, 0):set_priority(1, 'x')"), HasSubstr("number expected, got string"));
    // A missing field in the frame table is reported with the field's name in front of the usual
    // type message.
    EXPECT_THAT(run("pd:set_frame(10, 0, 0, {})"), HasSubstr("field 'tex_index': number expected, got nil"));
}

// The table gives each field back with its sign. Unsigned fields above 2^31 stay positive, and
// signed 16-bit fields come back negative. Render-only fields are absent from a frame whose
// data_format is 0. Box lists are 1-based Lua arrays, and extra is present only on an attack box
// that has a second part.
TEST_F(PatternLua, FrameTableCarriesEveryFieldWithItsSign) {
    EXPECT_EQ(run(R"(
        local t = pd:get_frame(10, 0, 0)
        assert(t.tex_index > 2147483648, "tex_index unsigned")
        assert(t.tex_y < 0, "tex_y signed")
        assert(t.damage == -(65536 - 0xFF1F), "damage signed: " .. t.damage)
        assert(t.chip_damage == 0xFF21, "chip_damage unsigned")
        assert(t.fflags == 4026531840, "fflags unsigned")
        assert(t.data_format == 0 and t.blending_mode == nil and t.angle_z == nil)
        assert(#t.collision == 2 and #t.hurtbox == 2 and #t.attackbox == 2)
        assert(t.attackbox[1].extra and t.attackbox[1].extra.x1 == -112)
        assert(t.attackbox[2].extra == nil)
        assert(t.hurtbox[2].y2 == 117)
        assert(#t.extra1 == 6 and #t.extra2 == 3 and t.extra1[1] == 0)  -- version 4 file
        local r = pd:get_frame(10, 0, 1)
        assert(r.data_format == 2 and r.blending_mode == -3 and r.scale_y == 152 and r.color_b == 5)
    )"),
              "");
}

// Each key against the model field of that name, listed here apart from the binding, so a key
// that reads or writes a neighbour's field shows. Frame (10, 0, 1) carries the render block and a
// two-part attack box, and the sample gives its fields distinct values.
TEST_F(PatternLua, EachTableKeyNamesItsOwnField) {
    // Each case pairs a 1-based Lua path with a getter and a setter on the model field of that
    // name; collision[1] in Lua is collision[0] in the model.
    struct Case {
        const char* path;  // below the frame table t
        double (*get)(const Pattern_Tools::Frame&);
        void (*set)(Pattern_Tools::Frame&);
    };
// The getter widens the field to double so it can be compared with lua_tonumber. The setter writes
// 99, the same value the script assigns.
#define FIELD(path, member) \
    Case { path, [](const Pattern_Tools::Frame& f) { return static_cast<double>(f.member); }, [](Pattern_Tools::Frame& f) { f.member = 99; } }
    const Case cases[] = {
        FIELD("tex_index", tex_index), FIELD("tex_x", tex_x), FIELD("tex_y", tex_y), FIELD("tex_w", tex_w),
        FIELD("tex_h", tex_h), FIELD("tex_offset_x", tex_offset_x), FIELD("tex_offset_y", tex_offset_y),
        FIELD("duration", duration), FIELD("blending_mode", blending_mode), FIELD("color_a", color_a),
        FIELD("color_r", color_r), FIELD("color_g", color_g), FIELD("color_b", color_b), FIELD("scale_x", scale_x),
        FIELD("scale_y", scale_y), FIELD("angle_x", angle_x), FIELD("angle_y", angle_y), FIELD("angle_z", angle_z),
        FIELD("damage", damage), FIELD("proration", proration), FIELD("chip_damage", chip_damage),
        FIELD("sp_damage", sp_damage), FIELD("untech", untech), FIELD("unknown_9", unknown_9), FIELD("limit", limit),
        FIELD("hitstop_self", hitstop_self), FIELD("hitstop_enemy", hitstop_enemy),
        FIELD("blockstop_self", blockstop_self), FIELD("blockstop_enemy", blockstop_enemy),
        FIELD("card_gain_hit", card_gain_hit), FIELD("card_gain_block", card_gain_block),
        FIELD("hit_ani_air", hit_ani_air), FIELD("hit_ani_ground", hit_ani_ground),
        FIELD("launch_vector_x", launch_vector_x), FIELD("launch_vector_y", launch_vector_y),
        FIELD("hit_sfx", hit_sfx), FIELD("hit_effect", hit_effect), FIELD("attack_level", attack_level),
        FIELD("combo_correction", combo_correction), FIELD("fflags", fflags), FIELD("aflags", aflags),
        FIELD("collision[1].x1", collision[0].x1), FIELD("collision[1].y1", collision[0].y1),
        FIELD("collision[1].x2", collision[0].x2), FIELD("collision[1].y2", collision[0].y2),
        FIELD("hurtbox[1].x1", hurtbox[0].x1), FIELD("hurtbox[1].y1", hurtbox[0].y1),
        FIELD("hurtbox[1].x2", hurtbox[0].x2), FIELD("hurtbox[1].y2", hurtbox[0].y2),
        FIELD("attackbox[1].x1", attackbox[0].box.x1), FIELD("attackbox[1].y1", attackbox[0].box.y1),
        FIELD("attackbox[1].x2", attackbox[0].box.x2), FIELD("attackbox[1].y2", attackbox[0].box.y2),
        FIELD("attackbox[1].extra.x1", attackbox[0].second.x1), FIELD("attackbox[1].extra.y1", attackbox[0].second.y1),
        FIELD("attackbox[1].extra.x2", attackbox[0].second.x2), FIELD("attackbox[1].extra.y2", attackbox[0].second.y2),
        FIELD("extra1[1]", extra1[0]), FIELD("extra1[2]", extra1[1]), FIELD("extra1[3]", extra1[2]),
        FIELD("extra1[4]", extra1[3]), FIELD("extra1[5]", extra1[4]), FIELD("extra1[6]", extra1[5]),
        FIELD("extra2[1]", extra2[0]), FIELD("extra2[2]", extra2[1]), FIELD("extra2[3]", extra2[2]),
    };
#undef FIELD
    // Taken before any edit; it serves as the base of each expected frame and restores the frame
    // after each case.
    const Pattern_Tools::Frame before = frame(10, 0, 1);
    // The render fields and the second attack box part appear in the table only when these hold;
    // without them, part of the cases would read nil.
    ASSERT_EQ(before.data_format, Pattern_Tools::kRenderBlockFormat);
    ASSERT_EQ(before.attackbox.at(0).has_second, 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // If the field already held 99, the write would change nothing, and a key bound to the
        // wrong field could pass.
        ASSERT_NE(c.get(before), 99);
        // Frame to table.
        const std::string read = std::string("return pd:get_frame(10, 0, 1).") + c.path;
        // luaL_dostring leaves the chunk's return value on the stack, or the error message on
        // failure, which the assertion prints.
        ASSERT_EQ(luaL_dostring(L, read.c_str()), LUA_OK) << lua_tostring(L, -1);
        EXPECT_EQ(lua_tonumber(L, -1), c.get(before));
        lua_pop(L, 1);
        // Table to frame: only that field changes.
        ASSERT_EQ(run(std::string("local t = pd:get_frame(10, 0, 1) t.") + c.path + " = 99 pd:set_frame(10, 0, 1, t)"), "");
        // Expected frame: the snapshot with just this field set to 99. Comparing whole frames
        // catches a key that also writes a neighbour.
        Pattern_Tools::Frame expected = before;
        c.set(expected);
        EXPECT_TRUE(frame(10, 0, 1) == expected);
        // Restoring the frame makes the next case start from the same values.
        frame(10, 0, 1) = before;
    }
}

// Setters truncate toward zero and keep the field's width. 70000 into a 16-bit field gives 70000 -
// 65536 = 4464, and -1.7 gives -1. -1 becomes 0xFFFFFFFF in an unsigned 32-bit field and 65535 in
// hitstop_self. 257.9 cuts to 257, whose low byte is 1. A numeric string is taken as its number.
TEST_F(PatternLua, SetFrameConvertsByTruncationToTheFieldWidth) {
    ASSERT_EQ(run(R"(
        local t = pd:get_frame(10, 0, 0)
        t.damage = 70000
        t.proration = -1.7
        t.tex_index = -1
        t.fflags = 4294967295
        t.hitstop_self = -1
        t.combo_correction = 257.9
        t.tex_x = "12"
        t.hurtbox[1].x1 = -2.9
        pd:set_frame(10, 0, 0, t)
    )"),
              "");
    const auto& f = frame(10, 0, 0);
    EXPECT_EQ(f.damage, 4464);
    EXPECT_EQ(f.proration, -1);
    EXPECT_EQ(f.tex_index, 0xFFFFFFFFu);
    EXPECT_EQ(f.fflags, 0xFFFFFFFFu);
    EXPECT_EQ(f.hitstop_self, 65535);
    EXPECT_EQ(f.combo_correction, 1);
    EXPECT_EQ(f.tex_x, 12);
    EXPECT_EQ(f.hurtbox.at(0).x1, -2);
}

// Writing each frame back unchanged, through both PatternData and Sequence, must leave the
// serialized bytes identical. The second check compares the frames of the first entry field by
// field.
TEST_F(PatternLua, UnchangedTableWritesBackTheSameFrame) {
    const PatternData before = data;
    ASSERT_EQ(run("for i = 0, 2 do pd:set_frame(10, 0, i, pd:get_frame(10, 0, i)) end\n"
                  "local s = pd:get_sequence(10, 1) s:set_frame(0, s:get_frame(0))"),
              "");
    EXPECT_EQ(write(data), write(before));
    EXPECT_EQ(data.sequences[0].frames, before.sequences[0].frames);
}

TEST_F(PatternLua, RenderBlockAndBoxesFollowTheTable) {
    // Switching a frame to the render format makes the render fields required. Frame (10, 0, 0)
    // had none, so the first missing one is reported.
    EXPECT_THAT(run("local t = pd:get_frame(10, 0, 0) t.data_format = 2 pd:set_frame(10, 0, 0, t)"),
                testing::HasSubstr("field 'blending_mode': number expected, got nil"));
    // Boxes, extras and second parts are taken from the table as given, not merged with the old
    // frame.
    ASSERT_EQ(run(R"(
        local t = pd:get_frame(10, 0, 0)
        t.attackbox[1].extra = nil                          -- drops the second box
        t.attackbox[2].extra = {x1 = 1, y1 = 2, x2 = 3, y2 = 4}
        t.hurtbox = {{x1 = 9, y1 = 9, x2 = 9, y2 = 9}}
        t.extra1 = {7, -8}                                  -- only elements 1 and 2
        t.extra2 = {1, 2, 3, 4}
        pd:set_frame(10, 0, 0, t)
    )"),
              "");
    const auto& f = frame(10, 0, 0);
    ASSERT_EQ(f.attackbox.size(), 2u);
    EXPECT_EQ(f.attackbox[0].has_second, 0);
    EXPECT_EQ(f.attackbox[0].second, Pattern_Tools::Box{});
    EXPECT_EQ(f.attackbox[1].has_second, 1);
    EXPECT_EQ(f.attackbox[1].second, (Pattern_Tools::Box{1, 2, 3, 4}));
    ASSERT_EQ(f.hurtbox.size(), 1u);
    // A shorter extra1 list is padded with zeros, and the fourth element of extra2 is ignored.
    EXPECT_EQ(f.extra1, (std::array<int32_t, 6>{7, -8, 0, 0, 0, 0}));
    EXPECT_EQ(f.extra2, (std::array<uint16_t, 3>{1, 2, 3}));

    // A second box kept through get/set; elements that are not tables, and too many boxes.
    EXPECT_EQ(run("local t = pd:get_frame(10, 0, 0) pd:set_frame(10, 0, 0, t)"), "");
    // A second part set from Lua survives a read and a write back.
    EXPECT_EQ(frame(10, 0, 0).attackbox[1].has_second, 1);
    // A non-table element and a missing list are both reported with the field path, 1-based as in
    // Lua.
    EXPECT_THAT(run("local t = pd:get_frame(10, 0, 0) t.collision = {1} pd:set_frame(10, 0, 0, t)"),
                testing::HasSubstr("field 'collision[1]': table expected, got number"));
    EXPECT_THAT(run("local t = pd:get_frame(10, 0, 0) t.attackbox[1].extra = 5 pd:set_frame(10, 0, 0, t)"),
                testing::HasSubstr("field 'attackbox[1].extra': table expected, got number"));
    EXPECT_THAT(run("local t = pd:get_frame(10, 0, 0) t.hurtbox = nil pd:set_frame(10, 0, 0, t)"),
                testing::HasSubstr("field 'hurtbox': table expected, got nil"));
    // 255 boxes, the most a frame's one-byte count holds, go in; one more does not.
    ASSERT_EQ(run("local t = pd:get_frame(10, 0, 0) boxes = {}\n"
                  "for k = 1, 255 do boxes[k] = {x1 = 0, y1 = 0, x2 = 0, y2 = 0} end\n"
                  "t.hurtbox = boxes pd:set_frame(10, 0, 0, t)"),
              "");
    EXPECT_EQ(frame(10, 0, 0).hurtbox.size(), 255u);
    // The previous chunk made boxes a global, so this chunk only adds a 256th element to the same
    // list.
    EXPECT_THAT(run("local t = pd:get_frame(10, 0, 0) boxes[256] = boxes[1]\n"
                    "t.hurtbox = boxes pd:set_frame(10, 0, 0, t)"),
                testing::HasSubstr("field 'hurtbox': 256 boxes, a frame holds at most 255"));
}

// set_frame writes each field into the model as it reads it, so an error part way leaves the
// earlier fields changed and the rest as they were.
TEST_F(PatternLua, FailurePartWayKeepsTheFieldsReadSoFar) {
    const auto tex_y = frame(10, 0, 0).tex_y;
    EXPECT_THAT(run("pd:set_frame(10, 0, 0, {tex_index = 5, tex_x = 6})"),
                testing::HasSubstr("field 'tex_y': number expected, got nil"));
    EXPECT_EQ(frame(10, 0, 0).tex_index, 5u);
    EXPECT_EQ(frame(10, 0, 0).tex_x, 6);
    EXPECT_EQ(frame(10, 0, 0).tex_y, tex_y);
}

// The proxy's __index clears the sequence and refills it with 50 frames on every field read, while
// set_frame is filling frame 2. The test passes if this ends without a crash or error and the
// sequence keeps more than two frames.
TEST_F(PatternLua, TableThatEditsTheFrameListWhileBeingReadIsSafe) {
    // Reading the table runs script code that empties the very frame list being written.
    EXPECT_EQ(run(R"(
        local s = pd:get_sequence(10, 0)
        local t = pd:get_frame(10, 0, 2)
        local proxy = setmetatable({}, {__index = function(_, k)
            s:remove_all_frames()
            for _ = 1, 50 do s:add_frame(-1, t) end
            return t[k]
        end})
        pd:set_frame(10, 0, 2, proxy)
        assert(s:get_frame_count() > 2)
    )"),
              "");
}

// Traced durations: after the three adds the list is 111, the three original frames, 222 and 333.
// Removing frame 0 leaves the original first frame, duration 3, in front. Inserting 444 at 2 and
// then removing index 3 drops the original frame with duration 5.
TEST_F(PatternLua, SequenceEditing) {
    // An index of 99, or -1 (4294967295 once made unsigned), lies past the end, so add_frame
    // appends and remove_frame ignores it. set_priority truncates: 1.9 gives 1, and -1.2 gives -1,
    // stored as 65535.
    ASSERT_EQ(run(R"(
        local s = pd:get_sequence(10, 0)
        assert(s:get_id() == 10 and pd:get_sequence(10, 1):get_id() == -2)
        assert(s:get_frame_count() == 3)
        local t = pd:get_frame(20, 0, 0)
        t.duration = 111 s:add_frame(0, t)       -- becomes frame 0
        t.duration = 222 s:add_frame(99, t)      -- appended
        t.duration = 333 s:add_frame(-1, t)      -- appended (unsigned)
        assert(s:get_frame_count() == 6)
        assert(s:get_frame(0).duration == 111 and s:get_frame(4).duration == 222 and s:get_frame(5).duration == 333)
        s:remove_frame(6) s:remove_frame(-1)     -- past the end: nothing
        assert(s:get_frame_count() == 6)
        s:remove_frame(0)
        assert(s:get_frame(0).duration == 3)
        t.duration = 444 s:add_frame(2, t)       -- inside the list: becomes frame 2
        assert(s:get_frame(1).duration == 4 and s:get_frame(2).duration == 444 and s:get_frame(3).duration == 5)
        s:remove_frame(3)                        -- inside the list: only that frame goes
        assert(s:get_frame_count() == 5)
        assert(s:get_frame(0).duration == 3 and s:get_frame(2).duration == 444 and s:get_frame(3).duration == 222)
        s:set_looped(0) assert(s:is_looped())    -- a number is a true value
        s:set_looped(nil) assert(not s:is_looped())
        s:set_looped(false) assert(not s:is_looped())
        s:set_priority(1.9, -1.2)
        local a, b = s:get_priority()
        assert(a == 1 and b == 65535)
        local s1 = pd:get_sequence(10, 1) s1:remove_all_frames()
        assert(s1:get_frame_count() == 0)
    )"),
              "");
    // Index 3 after the edits holds the frame appended with duration 222.
    const auto& frames = data.find_sequence(10, 0)->frames;
    // A frame made by add_frame starts from zero: only what the table holds is set.
    EXPECT_EQ(frames.at(3).duration, 222);
    EXPECT_EQ(frames.at(3).extra1, (std::array<int32_t, 6>{}));
}

// add_sequence takes id, subsequence, looped, priority_a and priority_b, and returns false for a
// negative id or subsequence. Priorities keep 16 bits: 65576 becomes 40 and -1 becomes 65535.
// add_mapping fails for an unknown target or a negative id. remove_mapping of an unknown id or of
// a real sequence changes nothing.
TEST_F(PatternLua, AddSequenceAndMappings) {
    ASSERT_EQ(run(R"(
        assert(pd:add_sequence(410, 0, true, 40, 50))
        assert(pd:add_sequence(411, 0, 1, 40, 50))
        assert(pd:add_sequence(412, 0, 0, 40, 50))
        assert(pd:add_sequence(413, 0, false, 40, 50))
        assert(pd:add_sequence(414, 0, nil, 40, 50))
        assert(pd:add_sequence(415, 0, "1", 65576, -1))
        assert(not pd:add_sequence(-4, 0, 1, 0, 0))
        assert(not pd:add_sequence(4, -1, 1, 0, 0))
        assert(pd:get_sequence(410, 0):is_looped())
        assert(pd:get_sequence(411, 0):is_looped())
        assert(not pd:get_sequence(412, 0):is_looped())
        assert(not pd:get_sequence(413, 0):is_looped())
        assert(not pd:get_sequence(414, 0):is_looped())
        assert(pd:get_sequence(415, 0):is_looped())   -- a numeric string counts by its number
        local a, b = pd:get_sequence(415, 0):get_priority()
        assert(a == 40 and b == 65535)
        assert(not pd:is_mapping(-1) and pd:is_mapping(30) and not pd:is_mapping(10) and not pd:is_mapping(31))
        assert(pd:add_mapping(40, 20) and pd:is_mapping(40))
        assert(not pd:add_mapping(41, 999) and not pd:add_mapping(-2, 20))
        pd:remove_mapping(40) pd:remove_mapping(999) pd:remove_mapping(10)
        assert(not pd:is_mapping(40) and pd:get_sequence(10, 0))
    )"),
              "");
    // The Lua true reaches the model as the byte 1.
    EXPECT_EQ(data.find_sequence(410, 0)->looped, 1);
    EXPECT_EQ(data.find_sequence(410, 0)->priority_b, 50);
}

TEST_F(PatternLua, AddSequenceLoopedCountsAsAnInteger) {
    // A boolean by its truth value; a number (or numeric string) by the integer it converts to,
    // rounded to the nearest, halves to even; anything else as false.
    const struct {
        const char* value;
        bool looped;
    } cases[] = {
        {"true", true}, {"false", false}, {"nil", false}, {"1", true},     {"0", false},
        {"-1", true},   {"0.4", false},   {"0.5", false}, {"0.6", true},  {"1.5", true},
        {"-0.4", false}, {"'1'", true},   {"'0'", false}, {"'0.4'", false}, {"'x'", false},
        {"{}", false},
    };
    // Ids from 2000 on do not collide with the sample's sequences, so each case adds a new entry
    // rather than replacing one.
    int32_t id = 2000;
    for (const auto& c : cases) {
        // The value text is pasted into the call unchanged, so '1' arrives as a string and {} as a
        // table.
        const std::string code = "assert(pd:add_sequence(" + std::to_string(id) + ", 0, " + c.value + ", 0, 0))";
        ASSERT_EQ(run(code), "") << c.value;
        // Traced: 0.5 rounds to 0 and 1.5 to 2, halves to even. -1 is non-zero and counts as
        // looped. '0.4' converts to 0.4 and rounds to 0.
        EXPECT_EQ(data.find_sequence(id, 0)->looped, c.looped ? 1 : 0) << c.value;
        ++id;
    }
}

// The Sequence handle for (20, 0) is taken before 200 new sequences grow the model's list, and the
// edit made afterwards must still land on (20, 0).
TEST_F(PatternLua, SequenceHandleKeepsItsEntryWhenTheModelGrows) {
    ASSERT_EQ(run(R"(
        local s = pd:get_sequence(20, 0)
        for i = 1, 200 do pd:add_sequence(1000 + i, 0, 0, 0, 0) end
        s:set_priority(9, 9)
        assert(s:get_frame_count() == 1)
    )"),
              "");
    EXPECT_EQ(data.find_sequence(20, 0)->priority_a, 9);
}

// Handles work only while their ScopedPatternDataHandle lives. Once it ends, any method on the
// PatternData, or on a Sequence taken from it, raises kStaleHandleError, and a later handle does
// not bring them back.
TEST_F(PatternLua, HandlesKeptPastTheirGeneratorCallRaiseErrors) {
    ASSERT_EQ(run("kept = pd kept_seq = pd:get_sequence(10, 0)"), "");
    handle.reset();  // the generator call is over; the model may be freed now
    EXPECT_EQ(run("kept:get_frame(10, 0, 0)"), nextvesk::kStaleHandleError);
    EXPECT_EQ(run("kept:add_sequence(1, 0, 1, 0, 0)"), nextvesk::kStaleHandleError);
    EXPECT_EQ(run("kept_seq:get_frame_count()"), nextvesk::kStaleHandleError);
    // A new handle for another run works while the old ones stay dead.
    PatternData other = sample_data();
    {
        ScopedPatternDataHandle fresh(L, other);
        lua_setglobal(L, "pd2");
        EXPECT_EQ(run("assert(pd2:get_sequence(10, 0):get_frame_count() == 3)"), "");
        EXPECT_EQ(run("kept_seq:get_id()"), nextvesk::kStaleHandleError);
    }
    // fresh has left its scope, so pd2, which still names its userdata, is stale as well.
    EXPECT_EQ(run("pd2:get_frame(10, 0, 0)"), nextvesk::kStaleHandleError);
}

using PatternLuaDeathTest = PatternLua;

TEST_F(PatternLuaDeathTest, FatalScriptErrorEndsTheProcessWithMinusOne) {
    // A process exit status is taken modulo 256, so -1 reads as 255.
    EXPECT_EXIT(nextvesk::fatal_script_error("frame (1, 2, 3) not found"), testing::ExitedWithCode(255), "");
}

}  // namespace
