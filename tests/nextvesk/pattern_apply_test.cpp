// Applying a character's generator: vorna's generator works on a copy that is merged back under
// the merge rules, nadro's option adds a sequence first, other characters are edited directly.
#include "nextvesk/options/balance_settings.h"
#include "nextvesk/pattern/apply_generator.h"
#include "nextvesk/pattern/pattern_merge.h"
#include "tests/nextvesk/generator_test_support.h"

namespace {

using namespace nextvesk_test;
using nextvesk::apply_generator;
using Pattern_Tools::AttackBox;
using Pattern_Tools::Box;
using Pattern_Tools::Frame;
using Pattern_Tools::PatternData;

// Adds nothing to GeneratorState; it gives the apply_generator tests a fixture name of their own.
class ApplyGenerator : public GeneratorState {};

// The base frame (5, 0, 0) starts with damage 100 and hitstop_self 10. Merged back, max(100, 120)
// gives 120 and min(10, 12) gives 10. Sequence 5 merges frame by frame, so the added frame 99 is
// lost. Sequence 62 is one of the sequences replaced outright, so its added frame survives.
TEST_F(ApplyGenerator, VornasGeneratorOnlyChangesWhatTheMergePermits) {
    // seen_damage is read inside the generator, after its own set_frame. It shows the generator
    // reads back its own edit before any merge happens.
    lua(R"(register_pattern_generator('vorna', function(d)
        local f = d:get_frame(5, 0, 0)
        f.damage = 120          -- larger kept
        f.hitstop_self = 12     -- smaller kept
        d:set_frame(5, 0, 0, f)
        d:get_sequence(5, 0):add_frame(99, f)      -- a frame base lacks: dropped
        d:get_sequence(62, 0):add_frame(99, f)     -- sequence 62 is taken whole
        d:add_sequence(700, 0, 0, 1, 1)            -- a sequence base lacks: dropped
        seen_damage = d:get_frame(5, 0, 0).damage
    end))");
    PatternData data = parsed(small_pattern_file({5, 62}));
    // A copy taken before the call. Sequence 62 is replaced by the generator's version, and that
    // version left frame 0 alone, so frame 0 must still match this copy.
    const Frame before62 = *data.find_frame(62, 0, 0);
    ASSERT_TRUE(apply_generator("vorna", data));
    // number() reads the Lua global that the generator assigned while it ran.
    EXPECT_EQ(number("seen_damage"), 120);
    EXPECT_EQ(data.find_frame(5, 0, 0)->damage, 120);
    EXPECT_EQ(data.find_frame(5, 0, 0)->hitstop_self, 10);
    EXPECT_EQ(data.find_sequence(5, 0)->frames.size(), 1u);
    ASSERT_EQ(data.find_sequence(62, 0)->frames.size(), 2u);
    EXPECT_EQ(data.find_frame(62, 0, 0)->damage, before62.damage);
    // add_sequence made 700 in the generator's copy only. The merge keeps only sequences the base
    // already has, so the base still lacks it.
    EXPECT_EQ(data.find_sequence(700, 0), nullptr);
}

// nillo's edits are not merged. The lowered hitstop_self of 3 stays even though it is smaller, and
// the added frame 9 stays too.
TEST_F(ApplyGenerator, OtherCharactersAreEditedDirectlyAndUnknownNamesFail) {
    lua("register_pattern_generator('nillo', function(d) local f = d:get_frame(5, 0, 0); f.hitstop_self = 3; "
        "d:set_frame(5, 0, 0, f); d:get_sequence(5, 0):add_frame(9, f) end)\n"
        "register_pattern_generator('stranger', function(d) error('must not run') end)\n");
    PatternData data = parsed(small_pattern_file({5}));
    ASSERT_TRUE(apply_generator("nillo", data));
    EXPECT_EQ(data.find_frame(5, 0, 0)->hitstop_self, 3);
    EXPECT_EQ(data.find_sequence(5, 0)->frames.size(), 2u);
    // 'stranger' has a registered generator but no character id. The call returns false without
    // running it; otherwise its error() would fire.
    EXPECT_FALSE(apply_generator("stranger", data)) << "a name without an id";
    // pelvo has an id but nothing is registered under it. That is not a failure, and data is left
    // as it was.
    EXPECT_TRUE(apply_generator("pelvo", data)) << "an id without a generator";
}

TEST_F(ApplyGenerator, NillosOptionEditsComeBeforeItsGenerator) {
    // The global balance settings are copied here and restored below, so the option does not carry
    // into later tests.
    const nextvesk::BalanceSettings saved = nextvesk::balance_settings;
    // Row 4 of nillo's edits sets frame 3 of (606, 0) to last 1 frame with this option.
    nextvesk::balance_settings.nillo_snake_hears_and_eats_frog_ground_startup_delay = true;
    // The generator only records the duration it finds. seen being 1 proves the option's edit was
    // already applied when the generator ran.
    lua("register_pattern_generator('nillo', function(d) seen = d:get_frame(606, 0, 3).duration end)\n");
    pat_test::PatBuilder b;
    // Four frames made from sample_frame(7) give sequence 606 a frame at index 3 for the option to
    // change.
    b.header(4, {}).entry_count(1).subsequence(606, 1, 1, 0, std::vector<pat_test::FrameValues>(4, pat_test::sample_frame(7)), 4);
    PatternData data = parsed(b.bytes);
    ASSERT_TRUE(apply_generator("nillo", data));
    // The settings are restored before the expectations, which need only the recorded value and
    // the edited data.
    nextvesk::balance_settings = saved;
    EXPECT_EQ(number("seen"), 1);
    EXPECT_EQ(data.find_frame(606, 0, 3)->duration, 1);
}

// Sequence 401 with `subs` subsequences of one frame each (the frame's duration tells them apart).
std::vector<uint8_t> nadro_file(int subs) {
    pat_test::PatBuilder b;
    b.header(4, {}).entry_count(static_cast<uint32_t>(subs));
    for (int sub = 0; sub < subs; ++sub) {
        pat_test::FrameValues f = pat_test::sample_frame(static_cast<uint32_t>(sub));
        f.duration = static_cast<uint16_t>(50 + sub);
        // Passing -2 in place of an id makes the entry a further subsequence of the sequence
        // before it. So subsequence k of 401 has duration 50 + k, and only the odd ones are
        // looped.
        b.subsequence(sub == 0 ? 401 : -2, 1, 2, sub % 2 ? 1 : 0, {f}, 4);
    }
    return b.bytes;
}

// The generator counts subsequences of 411 by calling get_sequence under pcall with 0, 1, 2, …
// until a call raises. The count it leaves in subs_seen is the number of copies that existed
// before it ran.
TEST_F(ApplyGenerator, Nadros6cOptionCopies401To411BeforeTheGenerator) {
    // The generator sees the added sequence already.
    lua("register_pattern_generator('nadro', function(d) "
        "local ok, s = pcall(d.get_sequence, d, 411, 0); subs_seen = 0; "
        "while ok do subs_seen = subs_seen + 1; ok, s = pcall(d.get_sequence, d, 411, subs_seen) end end)");
    struct Case {
        bool option;
        int subs;
        int copied;
    } cases[] = {{false, 8, 0}, {true, 8, 8}, {true, 3, 3}, {true, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "option " << c.option << ", " << c.subs << " subsequences");
        nextvesk::balance_settings.nadro_c_series_enable_6c_j6c = c.option;
        PatternData data = parsed(nadro_file(c.subs));
        ASSERT_TRUE(apply_generator("nadro", data));
        EXPECT_EQ(number("subs_seen"), c.copied);
        // Indices 0 to 7 are all checked, so any copy past the source's last subsequence would
        // show as a non-null pointer.
        for (int sub = 0; sub < 8; ++sub) {
            const auto* added = data.find_sequence(411, static_cast<uint32_t>(sub));
            if (sub >= c.copied) {
                EXPECT_EQ(added, nullptr) << sub;
                continue;
            }
            ASSERT_NE(added, nullptr) << sub;
            const auto* source = data.find_sequence(401, static_cast<uint32_t>(sub));
            // The copies get priorities 40 and 50, not the source's 1 and 2, while looped and the
            // frames come from the source.
            EXPECT_EQ(added->priority_a, 40);
            EXPECT_EQ(added->priority_b, 50);
            EXPECT_EQ(added->looped, source->looped);
            EXPECT_EQ(added->frames, source->frames);
        }
    }
    // Switched back off so later tests see the option cleared.
    nextvesk::balance_settings.nadro_c_series_enable_6c_j6c = false;
}

TEST(PatternMerge, FlagRules) {
    struct Case {
        const char* rule;
        uint32_t bit;
        bool aflags;
        // o is the frame's own flag word and g is the copy's. Each case sets at most the one bit,
        // so any other bit the merge produced would break the equality.
        uint32_t o, g, expected;  // as multiples of bit
    } cases[] = {
        {"copied", 1u << 0, true, 0, 1, 1},        {"copied", 1u << 16, true, 1, 0, 0},
        {"only set", 1u << 4, true, 0, 1, 1},      {"only set", 1u << 24, true, 1, 0, 1},
        {"unchanged", 1u << 17, true, 0, 1, 0},    {"unchanged", 1u << 31, true, 1, 0, 1},
        {"copied", 1u << 2, false, 0, 1, 1},       {"copied", 1u << 2, false, 1, 0, 0},
        {"only set", 1u << 3, false, 1, 0, 1},     {"only set", 1u << 24, false, 0, 1, 1},
        {"only cleared", 1u << 6, false, 1, 0, 0}, {"only cleared", 1u << 6, false, 0, 1, 0},
        {"only cleared", 1u << 6, false, 1, 1, 1}, {"unchanged", 1u << 25, false, 0, 1, 0},
    };
    for (const Case& c : cases) {
        // The two words follow separate tables. Bit 24 is "only set" in both, while bit 2 is
        // copied in fflags.
        const uint32_t got = c.aflags ? nextvesk::merge_aflags(c.o * c.bit, c.g * c.bit)
                                      : nextvesk::merge_fflags(c.o * c.bit, c.g * c.bit);
        EXPECT_EQ(got, c.expected * c.bit) << (c.aflags ? "aflags " : "fflags ") << c.rule << " bit 0x" << std::hex << c.bit;
    }
}

// How a field merges: the copy's value taken, the larger or smaller of the two kept, or the
// frame's own value left.
enum class Rule { copied, kept, unchanged };

// One field of a frame, read and written as a wide integer.
struct FieldRule {
    const char* field;
    void (*set)(Frame&, int64_t);
    int64_t (*get)(const Frame&);
    Rule rule;
    // o is the frame's own value, g the copy's, and merged the expected result when
    // merge_frame(o-frame, g-frame) runs.
    int64_t o, g, merged;
};
// Expands to the first four initializers of a FieldRule. The setter casts through the field's
// declared type, so a value such as 0x90000000 is stored as that field's type holds it; the getter
// widens it back.
#define FIELD(name, rule)                                                       \
    #name, [](Frame& f, int64_t v) { f.name = static_cast<decltype(f.name)>(v); }, \
        [](const Frame& f) -> int64_t { return f.name; }, Rule::rule

TEST(PatternMerge, EachFieldFollowsItsRule) {
    // Values chosen so that comparing with the wrong signedness picks the other one.
    const FieldRule rules[] = {
        {FIELD(tex_index, copied), 1, 0x90000000, 0x90000000}, {FIELD(tex_x, copied), 5, -5, -5},
        {FIELD(tex_y, copied), 5, 6, 6},                       {FIELD(tex_w, copied), 5, 7, 7},
        {FIELD(tex_h, copied), 5, 8, 8},                       {FIELD(tex_offset_x, copied), 5, -9, -9},
        {FIELD(tex_offset_y, copied), 5, 10, 10},
        // smaller kept, unsigned
        {FIELD(hitstop_self, kept), 0x8000, 1, 1},             {FIELD(blockstop_self, kept), 2, 0xFFFF, 2},
        // larger kept, signed
        {FIELD(damage, kept), -5, 3, 3},                       {FIELD(proration, kept), 10, -1, 10},
        {FIELD(untech, kept), -2, -1, -1},                     {FIELD(attack_level, kept), 4, -4, 4},
        // larger kept, unsigned
        {FIELD(chip_damage, kept), 1, 0x8000, 0x8000},         {FIELD(sp_damage, kept), 0x9000, 2, 0x9000},
        {FIELD(hitstop_enemy, kept), 1, 0xFFFF, 0xFFFF},       {FIELD(blockstop_enemy, kept), 0xFFFF, 1, 0xFFFF},
        {FIELD(card_gain_hit, kept), 1, 0x8001, 0x8001},       {FIELD(card_gain_block, kept), 0x8001, 1, 0x8001},
        // not changed
        {FIELD(limit, unchanged), 1, 2, 1},                    {FIELD(unknown_9, unchanged), 1, 2, 1},
        {FIELD(hit_ani_air, unchanged), 1, 2, 1},              {FIELD(hit_ani_ground, unchanged), 1, 2, 1},
        {FIELD(launch_vector_x, unchanged), 1, 2, 1},          {FIELD(launch_vector_y, unchanged), 1, 2, 1},
        {FIELD(hit_sfx, unchanged), 1, 2, 1},                  {FIELD(hit_effect, unchanged), 1, 2, 1},
        {FIELD(combo_correction, unchanged), 1, 2, 1},
    };
    // Then with the two frames swapped: a kept field keeps the same value, a copied one the other
    // frame's, so a rule that left the field alone or took the copy's value blindly shows.
    for (bool swapped : {false, true}) {
        SCOPED_TRACE(swapped ? "swapped" : "as listed");
        Frame o, g;
        for (const FieldRule& r : rules) {
            r.set(o, swapped ? r.g : r.o);
            r.set(g, swapped ? r.o : r.g);
        }
        // The copy's larger collision box and its nonzero extra1/extra2 bytes must all be ignored.
        // The frame's own collision box and zero bytes remain in both passes.
        o.collision = {Box{1, 1, 2, 2}};
        g.collision = {Box{0, 0, 3, 3}};
        g.extra1[0] = 7;
        g.extra2[0] = 7;
        nextvesk::merge_frame(o, g);
        for (const FieldRule& r : rules) {
            const int64_t own = swapped ? r.g : r.o, copy = swapped ? r.o : r.g;
            // As listed, merged is always expected. Swapped, a kept field still expects merged, a
            // copied one expects the copy's value, and an unchanged one keeps its own.
            const int64_t expected = !swapped || r.rule == Rule::kept ? r.merged : r.rule == Rule::copied ? copy : own;
            EXPECT_EQ(r.get(o), expected) << r.field;
        }
        EXPECT_EQ(o.collision, (std::vector<Box>{Box{1, 1, 2, 2}}));
        EXPECT_EQ(o.extra1[0], 0);
        EXPECT_EQ(o.extra2[0], 0);
    }
}
#undef FIELD

// With data_format 2 on the copy, its blending mode, colour, scale and angles come over, together
// with data_format itself.
TEST(PatternMerge, TheRenderBlockComesOnlyWithDataFormatTwo) {
    Frame o, g;
    g.data_format = 2;
    g.blending_mode = 3;
    g.color_a = 1, g.color_r = 2, g.color_g = 3, g.color_b = 4;
    g.scale_x = 250, g.scale_y = 260, g.angle_x = 5, g.angle_y = 6, g.angle_z = 7;
    Frame merged = o;
    nextvesk::merge_frame(merged, g);
    Frame expected = o;
    expected.data_format = 2;
    expected.blending_mode = 3;
    expected.color_a = 1, expected.color_r = 2, expected.color_g = 3, expected.color_b = 4;
    expected.scale_x = 250, expected.scale_y = 260, expected.angle_x = 5, expected.angle_y = 6, expected.angle_z = 7;
    EXPECT_TRUE(merged == expected);

    // A copy without the block leaves the frame's own, whatever values the copy carries.
    g.data_format = 0;
    merged = o;
    merged.data_format = 2;
    nextvesk::merge_frame(merged, g);
    expected = o;
    expected.data_format = 2;
    EXPECT_TRUE(merged == expected);
}

// A copy of a file of one-frame sequences whose every sequence the generator changed: lower
// priorities, looped set, a second frame, less damage.
TEST(PatternMerge, SixSequencesAreTakenWholeTheOthersMergeFrameByFrame) {
    // Of these eleven ids, six (0, 62, 63, 64, 180, 181) are replaced by the generator's sequence.
    // Each of the other five is merged field by field.
    const std::vector<int32_t> ids = {0, 1, 61, 62, 63, 64, 65, 179, 180, 181, 182};
    PatternData base = parsed(small_pattern_file(ids));  // priorities 5, 6; damage 100
    PatternData generated = base;
    for (int32_t id : ids) {
        auto* s = generated.find_sequence(id, 0);
        s->priority_a = 3;
        s->priority_b = 2;
        s->looped = 1;
        s->frames[0].damage = 40;
        // The duplicate is pushed after damage is set, so both frames of a replaced sequence carry
        // 40.
        s->frames.push_back(s->frames[0]);
    }
    EXPECT_TRUE(nextvesk::merge_pattern_data(base, generated));
    for (int32_t id : ids) {
        SCOPED_TRACE(id);
        const bool whole = id == 0 || id == 62 || id == 63 || id == 64 || id == 180 || id == 181;
        const auto* s = base.find_sequence(id, 0);
        EXPECT_EQ(s->id, id);
        // For merged sequences priority_a keeps max(5, 3) = 5, priority_b keeps min(6, 2) = 2,
        // looped stays 0, the extra frame is dropped, and damage keeps max(100, 40) = 100.
        EXPECT_EQ(s->priority_a, whole ? 3 : 5) << "the larger one";
        EXPECT_EQ(s->priority_b, 2) << "the smaller one";
        EXPECT_EQ(s->looped, whole ? 1 : 0);
        ASSERT_EQ(s->frames.size(), whole ? 2u : 1u);
        EXPECT_EQ(s->frames[0].damage, whole ? 40 : 100);
    }
}

// The subsequences behind the first follow their sequence's rule too.
TEST(PatternMerge, FurtherSubsequencesMergeUnderTheirSequencesRule) {
    pat_test::PatBuilder file;
    pat_test::FrameValues f = pat_test::sample_frame(1, 0, 1, false);
    f.hit[0] = 100;  // damage
    file.header(4, {}).entry_count(4);
    // Each id gets two subsequences with priorities 5 and 6. Only subsequence 1 is changed in the
    // copy, so subsequence 1 alone shows each rule.
    for (int32_t id : {62, 65}) file.subsequence(id, 5, 6, 0, {f}, 4).subsequence(-2, 5, 6, 0, {f}, 4);
    PatternData base = parsed(file.bytes);
    PatternData generated = base;
    for (int32_t id : {62, 65}) {
        auto* s = generated.find_sequence(id, 1);
        s->priority_a = 9;
        s->priority_b = 8;
        s->frames[0].damage = 40;
        s->frames.push_back(s->frames[0]);
    }
    EXPECT_TRUE(nextvesk::merge_pattern_data(base, generated));
    const auto* whole = base.find_sequence(62, 1);
    EXPECT_EQ(whole->priority_a, 9);
    EXPECT_EQ(whole->priority_b, 8);
    ASSERT_EQ(whole->frames.size(), 2u);
    EXPECT_EQ(whole->frames[0].damage, 40);
    const auto* merged = base.find_sequence(65, 1);
    // Traced for sequence 65: priority_a is max(5, 9) = 9, priority_b is min(6, 8) = 6, and damage
    // is max(100, 40) = 100.
    EXPECT_EQ(merged->priority_a, 9) << "the larger one";
    EXPECT_EQ(merged->priority_b, 6) << "the smaller one";
    ASSERT_EQ(merged->frames.size(), 1u);
    EXPECT_EQ(merged->frames[0].damage, 100) << "the larger one";
}

TEST(PatternMerge, HurtboxesOnlyShrinkAndAttackBoxesOnlyGrow) {
    Frame o, g;
    o.hurtbox = {Box{0, 0, 10, 10}, Box{0, 0, 10, 10}, Box{0, 0, 10, 10}};
    // Hurtboxes are taken in order while each copy box lies within the frame's box. The second one
    // reaches outside, so it and the third stay as they were, even though the third would shrink.
    g.hurtbox = {Box{1, 1, 9, 9}, Box{-1, 0, 9, 9}, Box{2, 2, 8, 8}};  // the second one grows: the run stops
    o.attackbox = {AttackBox{Box{0, 0, 10, 10}, 0, {}}, AttackBox{Box{0, 0, 10, 10}, 0, {}}};
    // An attack box is taken only when it contains the frame's own box. The second one's left edge
    // of 1 lies inside 0, so it is refused.
    g.attackbox = {AttackBox{Box{-5, -5, 15, 15}, 0, {}}, AttackBox{Box{1, 0, 20, 20}, 0, {}}};
    o.duration = 9;
    g.duration = 2;
    nextvesk::merge_frame(o, g);
    EXPECT_EQ(o.hurtbox, (std::vector<Box>{Box{1, 1, 9, 9}, Box{0, 0, 10, 10}, Box{0, 0, 10, 10}}));
    EXPECT_EQ(o.attackbox[0].box, (Box{-5, -5, 15, 15}));
    EXPECT_EQ(o.attackbox[1].box, (Box{0, 0, 10, 10})) << "does not contain o's box";
    EXPECT_EQ(o.duration, 9) << "a frame with attack boxes keeps its duration";

    // Different counts change nothing; without attack boxes the shorter duration is kept.
    Frame p, q;
    p.hurtbox = {Box{0, 0, 10, 10}};
    q.hurtbox = {Box{1, 1, 2, 2}, Box{1, 1, 2, 2}};
    p.duration = 9;
    q.duration = 2;
    nextvesk::merge_frame(p, q);
    EXPECT_EQ(p.hurtbox, (std::vector<Box>{Box{0, 0, 10, 10}}));
    EXPECT_EQ(p.duration, 2);

    // An attack box whose second box would shrink stops every later attack box from taking the
    // copy's, although their own boxes grow.
    Frame a, b;
    a.attackbox = {AttackBox{Box{0, 0, 10, 10}, 1, Box{0, 0, 10, 10}}, AttackBox{Box{0, 0, 10, 10}, 1, Box{0, 0, 10, 10}}};
    // The first copy box grows its main box but shrinks its second box, so it is refused. From
    // then on no attack box is taken, and the frame's list stays equal to its earlier copy.
    b.attackbox = {AttackBox{Box{-1, -1, 11, 11}, 1, Box{1, 1, 9, 9}}, AttackBox{Box{-2, -2, 12, 12}, 1, Box{-2, -2, 12, 12}}};
    const auto before = a.attackbox;
    nextvesk::merge_frame(a, b);
    EXPECT_EQ(a.attackbox, before);
}

}  // namespace
