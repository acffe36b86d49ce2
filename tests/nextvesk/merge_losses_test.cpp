// What vorna's merge leaves out of her generator's copy: every change the data the game reads does
// not hold is named, and none that it holds.
#include <algorithm>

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

// Every field of a frame is compared: a copy that differs from the frame in each field, merged,
// names exactly the fields where the merged frame is not the copy.
TEST(MergeLossesOfAFrame, EveryFieldTheMergeDidNotTakeIsNamedAndNoOther) {
    PatternData base = parsed(small_pattern_file({5}));
    PatternData generated = base;
    Frame& g = generated.find_sequence(5, 0)->frames[0];
    const Frame o = g;
    for (int16_t* field : {&g.tex_x, &g.tex_y, &g.tex_w, &g.tex_h, &g.tex_offset_x, &g.tex_offset_y, &g.blending_mode,
                           &g.scale_x, &g.scale_y, &g.angle_x, &g.angle_y, &g.angle_z, &g.damage, &g.proration, &g.untech,
                           &g.limit, &g.launch_vector_x, &g.launch_vector_y, &g.attack_level})
        *field = static_cast<int16_t>(*field - 1);
    for (uint16_t* field : {&g.duration, &g.chip_damage, &g.sp_damage, &g.unknown_9, &g.hitstop_self, &g.hitstop_enemy,
                            &g.blockstop_self, &g.blockstop_enemy, &g.card_gain_hit, &g.card_gain_block, &g.hit_ani_air,
                            &g.hit_ani_ground, &g.hit_sfx, &g.hit_effect})
        *field = static_cast<uint16_t>(*field + 1);
    for (uint8_t* field : {&g.color_a, &g.color_r, &g.color_g, &g.color_b, &g.combo_correction}) ++*field;
    g.tex_index += 1;
    g.data_format = 2;
    g.fflags = ~o.fflags;
    g.aflags = ~o.aflags;
    g.collision.push_back(Box{1, 2, 3, 4});
    g.hurtbox[0].x2 += 1;  // grows: not taken
    g.attackbox[0].box.x2 -= 1;  // shrinks: not taken
    g.extra1[0] += 1;
    g.extra2[0] += 1;
    nextvesk::merge_pattern_data(base, generated);
    const std::vector<std::string> losses = changes_not_kept(base, generated);
    const Frame& m = base.find_sequence(5, 0)->frames[0];

    // The fields by the name the report gives them, and whether the merged frame differs there.
    const std::pair<const char*, bool> fields[] = {
        {"tex_index", m.tex_index != g.tex_index}, {"tex_x", m.tex_x != g.tex_x}, {"tex_y", m.tex_y != g.tex_y},
        {"tex_w", m.tex_w != g.tex_w}, {"tex_h", m.tex_h != g.tex_h}, {"tex_offset_x", m.tex_offset_x != g.tex_offset_x},
        {"tex_offset_y", m.tex_offset_y != g.tex_offset_y}, {"duration", m.duration != g.duration},
        {"data_format", m.data_format != g.data_format}, {"blending_mode", m.blending_mode != g.blending_mode},
        {"color_a", m.color_a != g.color_a}, {"color_r", m.color_r != g.color_r}, {"color_g", m.color_g != g.color_g},
        {"color_b", m.color_b != g.color_b}, {"scale_x", m.scale_x != g.scale_x}, {"scale_y", m.scale_y != g.scale_y},
        {"angle_x", m.angle_x != g.angle_x}, {"angle_y", m.angle_y != g.angle_y}, {"angle_z", m.angle_z != g.angle_z},
        {"damage", m.damage != g.damage}, {"proration", m.proration != g.proration},
        {"chip_damage", m.chip_damage != g.chip_damage}, {"sp_damage", m.sp_damage != g.sp_damage},
        {"untech", m.untech != g.untech}, {"unknown_9", m.unknown_9 != g.unknown_9}, {"limit", m.limit != g.limit},
        {"hitstop_self", m.hitstop_self != g.hitstop_self}, {"hitstop_enemy", m.hitstop_enemy != g.hitstop_enemy},
        {"blockstop_self", m.blockstop_self != g.blockstop_self},
        {"blockstop_enemy", m.blockstop_enemy != g.blockstop_enemy},
        {"card_gain_hit", m.card_gain_hit != g.card_gain_hit}, {"card_gain_block", m.card_gain_block != g.card_gain_block},
        {"hit_ani_air", m.hit_ani_air != g.hit_ani_air}, {"hit_ani_ground", m.hit_ani_ground != g.hit_ani_ground},
        {"launch_vector_x", m.launch_vector_x != g.launch_vector_x},
        {"launch_vector_y", m.launch_vector_y != g.launch_vector_y}, {"hit_sfx", m.hit_sfx != g.hit_sfx},
        {"hit_effect", m.hit_effect != g.hit_effect}, {"attack_level", m.attack_level != g.attack_level},
        {"combo_correction", m.combo_correction != g.combo_correction}, {"fflags", m.fflags != g.fflags},
        {"aflags", m.aflags != g.aflags}, {"collision", m.collision != g.collision}, {"hurtbox", m.hurtbox != g.hurtbox},
        {"attackbox", m.attackbox != g.attackbox}, {"extra1", m.extra1 != g.extra1}, {"extra2", m.extra2 != g.extra2}};
    size_t differing = 0;
    for (const auto& [name, differs] : fields) {
        const std::string prefix = std::string("(5, 0) frame 0 ") + name + ":";
        const bool named = std::any_of(losses.begin(), losses.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
        EXPECT_EQ(named, differs) << name;
        differing += differs;
    }
    EXPECT_EQ(losses.size(), differing) << "one line per field";
    EXPECT_GE(differing, 20u) << "the copy must differ in most fields for the test to tell anything";
    EXPECT_TRUE(changes_not_kept(base, base).empty());
}

}  // namespace
