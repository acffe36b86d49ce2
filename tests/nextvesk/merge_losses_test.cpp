// What vorna's merge leaves out of her generator's copy: every change the data the game reads does
// not hold is named, and none that it holds.
#include <algorithm>
#include <set>
#include <sstream>

#include "nextvesk/pattern/apply_generator.h"
#include "nextvesk/pattern/merge_losses.h"
#include "nextvesk/pattern/pattern_merge.h"
#include "tests/nextvesk/generator_test_support.h"

namespace {

using namespace nextvesk_test;
using nextvesk::changes_not_kept;
using Pattern_Tools::Box;
using Pattern_Tools::Frame;
using Pattern_Tools::PatternData;

class MergeLosses : public GeneratorState {};

TEST_F(MergeLosses, VornasGeneratorsChangesThatTheMergeLeftOutAreRecordedOneByOne) {
    lua(R"(register_pattern_generator('vorna', function(d)
        local f = d:get_frame(5, 0, 0)
        f.damage = 80           -- the larger is kept: dropped
        f.hitstop_self = 3      -- the smaller is kept: taken
        f.hit_sfx = 9           -- never taken
        d:set_frame(5, 0, 0, f)
        d:get_sequence(5, 0):add_frame(1, f)       -- a frame base lacks
        d:get_sequence(62, 0):add_frame(1, f)      -- sequence 62 is taken whole
        d:add_sequence(700, 0, 0, 1, 1)            -- a sequence base lacks
        d:add_mapping(428, 5)
    end))");
    PatternData data = parsed(small_pattern_file({5, 62}));
    ASSERT_TRUE(nextvesk::apply_generator("vorna", data));
    EXPECT_EQ(nextvesk::changes_not_kept_by_name()["vorna"],
              (std::vector<std::string>{"(5, 0) frame count: 2, kept 1", "(5, 0) frame 0 damage: 80, kept 100",
                                        "(5, 0) frame 0 hit_sfx: 9, kept " + std::to_string(data.find_frame(5, 0, 0)->hit_sfx),
                                        "(700, 0): added, dropped", "alias 428 -> 5: added, dropped"}));
    EXPECT_EQ(data.find_frame(5, 0, 0)->hitstop_self, 3);
}

// The frame table is the oracle for what a field is called: the keys whose values differ between
// two frames' tables. So neither test below holds a list of the frame's fields of its own.
class MergeLossesOfAFrame : public GeneratorState {
protected:
    void SetUp() override {
        GeneratorState::SetUp();
        // Keys both tables have whose values differ, compared deeply, sorted, blank-separated: a
        // changed data_format takes the render block out of one table, and that is one change.
        lua(R"(
            local function same(a, b)
                if type(a) ~= 'table' or type(b) ~= 'table' then return a == b end
                for k, v in pairs(a) do if not same(v, b[k]) then return false end end
                for k in pairs(b) do if a[k] == nil then return false end end
                return true
            end
            function differing_keys(a, b)
                local keys = {}
                for k, v in pairs(a) do
                    if b[k] ~= nil and not same(v, b[k]) then keys[#keys + 1] = k end
                end
                table.sort(keys)
                return table.concat(keys, ' ')
            end)");
    }

    std::string differing_keys(const Frame& a, const Frame& b) {
        lua_getglobal(L, "differing_keys");
        nextvesk::frame_to_table(L, a);
        nextvesk::frame_to_table(L, b);
        if (lua_pcall(L, 2, 1, 0) != LUA_OK) ADD_FAILURE() << lua_tostring(L, -1);
        std::string keys = lua_isstring(L, -1) ? lua_tostring(L, -1) : "";
        lua_pop(L, 1);
        return keys;
    }

    // Every key of a frame's table.
    std::set<std::string> table_keys(const Frame& f) {
        std::set<std::string> keys;
        nextvesk::frame_to_table(L, f);
        for (lua_pushnil(L); lua_next(L, -2) != 0; lua_pop(L, 1)) keys.insert(lua_tostring(L, -2));
        lua_pop(L, 1);
        return keys;
    }
};

// Calls f on each byte of a frame that is not inside one of its box lists: its numbers, extra1,
// extra2, and the padding between them.
template <class F>
void for_each_plain_byte(Frame& frame, F&& f) {
    auto* const bytes = reinterpret_cast<unsigned char*>(&frame);
    const auto inside = [&](size_t at, const auto& list) {
        const size_t start = static_cast<size_t>(reinterpret_cast<const unsigned char*>(&list) - bytes);
        return at >= start && at < start + sizeof list;
    };
    for (size_t at = 0; at < sizeof(Frame); ++at)
        if (!inside(at, frame.collision) && !inside(at, frame.hurtbox) && !inside(at, frame.attackbox)) f(at, bytes[at]);
}

// Each field of the frame table changed alone, one byte at a time, and each box list alone: the
// report names exactly that field, by its table key, in one line. The fields come from the frame's
// own bytes, so a field the report leaves out, or names after another, shows.
TEST_F(MergeLossesOfAFrame, EachFieldChangedAloneIsNamedAloneByItsTableKey) {
    PatternData served = parsed(small_pattern_file({5}));
    Frame& base = served.find_sequence(5, 0)->frames[0];
    base.data_format = Pattern_Tools::kRenderBlockFormat;  // so the table shows the render block too
    base.attackbox.at(0).has_second = 1;                   // and the attack box's extra box
    PatternData generated = served;
    Frame& g = generated.find_sequence(5, 0)->frames[0];

    std::set<std::string> named;
    const auto expect_named_alone = [&](const std::string& what) {
        SCOPED_TRACE(what);
        const std::vector<std::string> lines = changes_not_kept(served, generated);
        if (g == base) {
            EXPECT_TRUE(lines.empty()) << "padding changes no field: " << lines.front();
            return;
        }
        const std::string key = differing_keys(base, g);
        ASSERT_FALSE(key.empty()) << "the frame changed but its table did not";
        ASSERT_EQ(key.find(' '), std::string::npos) << "more than one key changed: " << key;
        ASSERT_EQ(lines.size(), 1u) << key << ": " << (lines.empty() ? std::string("not named") : lines.back());
        EXPECT_EQ(lines[0].rfind("(5, 0) frame 0 " + key + ": ", 0), 0u) << lines[0];
        named.insert(key);
    };
    const Frame unchanged = g;
    for_each_plain_byte(g, [&](size_t at, unsigned char& byte) {
        byte ^= 1;
        expect_named_alone("byte " + std::to_string(at));
        g = unchanged;
    });
    g.collision.push_back(Box{1, 2, 3, 4});
    expect_named_alone("a collision box added");
    g = unchanged;
    g.hurtbox[0].x2 += 1;
    expect_named_alone("a hurtbox grown");
    g = unchanged;
    g.attackbox[0].second.y1 -= 1;
    expect_named_alone("an attack box's extra box grown");
    g = unchanged;

    EXPECT_EQ(named, table_keys(base)) << "every key of the frame table, each from a change of its own";
}

// A merged copy that differs from the frame in every field: the report names exactly the fields
// where the merged frame is not the copy, one line each.
TEST_F(MergeLossesOfAFrame, EveryFieldTheMergeDidNotTakeIsNamedAndNoOther) {
    PatternData base = parsed(small_pattern_file({5}));
    PatternData generated = base;
    Frame& g = generated.find_sequence(5, 0)->frames[0];
    for_each_plain_byte(g, [](size_t, unsigned char& byte) { byte ^= 1; });
    g.data_format = Pattern_Tools::kRenderBlockFormat;
    g.collision.push_back(Box{1, 2, 3, 4});
    g.hurtbox[0].x2 += 1;        // grows: not taken
    g.attackbox[0].box.x2 -= 1;  // shrinks: not taken
    nextvesk::merge_pattern_data(base, generated);
    const std::vector<std::string> losses = changes_not_kept(base, generated);
    const Frame& m = base.find_sequence(5, 0)->frames[0];

    std::set<std::string> expected;
    std::istringstream keys(differing_keys(m, g));
    for (std::string key; keys >> key;) expected.insert(key);
    std::set<std::string> named;
    for (const std::string& line : losses) {
        const std::string prefix = "(5, 0) frame 0 ";
        ASSERT_EQ(line.rfind(prefix, 0), 0u) << line;
        named.insert(line.substr(prefix.size(), line.find(':') - prefix.size()));
    }
    EXPECT_EQ(named, expected);
    EXPECT_EQ(losses.size(), expected.size()) << "one line per field";
    EXPECT_GE(expected.size(), 20u) << "the copy must differ in most fields for the test to tell anything";
    EXPECT_TRUE(changes_not_kept(base, base).empty());
}

}  // namespace
