// vorna's and nillo's pattern-data option edits, row by row: each row runs with its gate off and
// on over a fixture that holds every target, and the two results may differ only by the row's
// change. A second file without the targets shows every row skipped.
#include <functional>
#include <map>

#include "nextvesk/options/balance_settings.h"
#include "nextvesk/options/settings_readers.h"
#include "nextvesk/pattern/pattern_option_edits.h"
#include "tests/nextvesk/pattern_test_support.h"

namespace {

using namespace pat_test;
using nextvesk::BalanceSettings;
using Pattern_Tools::Box;
using Pattern_Tools::Frame;
using Pattern_Tools::PatternData;
using Pattern_Tools::SequenceEntry;

// ---- fixtures

struct Target {
    // A sequence id and the last subsequence to build for it; the fixture builds subsequences 0
    // through last_sub.
    int32_t seq;
    uint32_t last_sub;
};

// Frames per subsequence, unless frame_count names another count.
constexpr uint32_t kFrames = 16;

// Every sequence the vorna rows reach, each with last_sub high enough to hold the subsequence a
// row edits; for example, 849 runs to 26 for row 5.
const std::vector<Target> kVornaTargets = {
    {1, 0},   {2, 0},   {3, 0},   {201, 2}, {300, 0}, {301, 0}, {302, 0}, {305, 0}, {307, 0}, {308, 1}, {320, 0},
    {322, 1}, {400, 0}, {404, 0}, {405, 0}, {408, 0}, {410, 0}, {411, 0}, {412, 0}, {414, 0}, {415, 0}, {416, 0},
    {417, 0}, {418, 0}, {419, 0}, {520, 6}, {521, 6}, {522, 6}, {523, 6}, {540, 2}, {541, 2}, {542, 2}, {543, 2},
    {545, 3}, {546, 2}, {550, 1}, {551, 2}, {568, 0}, {602, 3}, {604, 0}, {606, 1}, {609, 0}, {652, 3}, {659, 0},
    {696, 0}, {800, 6}, {804, 6}, {806, 0}, {812, 12}, {815, 0}, {849, 26}, {850, 2}, {851, 1}, {852, 6}, {853, 2},
    {854, 1}, {855, 6}, {857, 2}, {860, 1}, {861, 2},
};
// The same for nillo's rows. 404, 606 and 800 appear in both lists, but each file is built on its
// own.
const std::vector<Target> kNilloTargets = {{306, 0}, {321, 1}, {404, 0}, {550, 4}, {605, 0}, {606, 0}, {800, 0}, {989, 8}};

// Frame counts that rows depend on.
uint32_t frame_count(int32_t seq, uint32_t sub) {
    // Subsequences whose length a row's result depends on. Row 16 trims (308, 0) of 9 frames, and
    // row 19 trims (322, 1) of 9. Row 20 copies a 12-frame (301, 0) over 10-frame targets, and row
    // 25 edits frames 0-24 of (853, 2).
    static const std::map<std::pair<int32_t, uint32_t>, uint32_t> counts = {
        {{308, 0}, 9}, {{322, 1}, 9}, {{301, 0}, 12}, {{300, 0}, 10}, {{320, 0}, 10},
        {{852, 6}, 26}, {{853, 2}, 26}, {{855, 6}, 26}};
    auto it = counts.find({seq, sub});
    // Any pair not listed gets kFrames.
    return it == counts.end() ? kFrames : it->second;
}

// Every frame distinct (so a moved or lost frame shows), three boxes in each list, the render
// block on every other frame; a few fields set where a row's arithmetic needs them.
std::vector<uint8_t> fixture(const std::vector<Target>& targets, bool thin = false) {
    PatBuilder b;
    // The header states the entry count, so it is summed before building. No mappings are added,
    // so the count is last_sub + 1 per target; 201 with last_sub 2 adds three.
    uint32_t entries = 0;
    for (const Target& t : targets) entries += t.last_sub + 1;
    b.header(4, {"img.bmp"}).entry_count(entries);
    // seed rises by one per frame across the whole file, so no two frames are equal, and a frame
    // moved elsewhere differs from what was there.
    uint32_t seed = 1;
    for (const Target& t : targets) {
        for (uint32_t sub = 0; sub <= t.last_sub; ++sub) {
            std::vector<FrameValues> frames;
            // A thin file gives every subsequence one frame, so rows that edit later frames or
            // delete frames find nothing.
            const uint32_t n = thin ? 1 : frame_count(t.seq, sub);
            for (uint32_t i = 0; i < n; ++i) {
                // i % 2 puts the render block on odd frames; thin frames are asked for no boxes.
                FrameValues f = sample_frame(seed++, i % 2 ? 2 : 0, thin ? 0 : 3, true);
                if (!thin && !f.attackbox.empty()) {
                    // Only the attack list is adjusted. Boxes 1 and 2 give nillo row 5 one
                    // negative y2 (factor 3) and one zero y2 (factor 2).
                    f.attackbox[1].box[3] = -5;  // a box whose y2 is negative
                    f.attackbox[1].box[2] = -7;  // an odd negative x2: halving rounds toward zero
                    f.attackbox[2].box[3] = 0;   // y2 zero, which is not negative
                }
                // No bit a row sets, the bits rows clear (0x8, 0x40) set, the high byte distinct.
                f.fflags = 0x41u | seed << 24;
                f.aflags = 0x08u | seed << 24;
                // The bits row 29 clears, where no other row sets them (row 28 sets 0x200000 on
                // (520, 2)).
                if (t.seq == 520 && sub == 2) f.fflags |= 0x20u;
                if (t.seq == 520 && sub == 3) f.fflags |= 0x200020u;
                // For 853 the first hit value is the one row 25's expectation reads back as
                // damage. Frames 1 and 2 get 4000 and -4000, which no longer fit 16 bits once
                // multiplied by ten; the other frames get 100 + i.
                if (t.seq == 853) f.hit[0] = static_cast<uint16_t>(i == 1 ? 4000 : i == 2 ? -4000 : 100 + i);
                frames.push_back(f);
            }
            // Priorities are drawn from id and subsequence so each entry's differ. (201, 2) gets
            // 201 % 100 + 2 = 3 and 201 % 97 + 4 + 1 = 12.
            const auto pa = static_cast<uint16_t>(t.seq % 100 + sub), pb = static_cast<uint16_t>(t.seq % 97 + 2 * sub + 1);
            // Only subsequence 0 carries the id; -2 makes the later ones continue it. The looped
            // byte alternates with the subsequence number.
            b.subsequence(sub == 0 ? t.seq : -2, pa, pb, static_cast<uint8_t>(sub % 2), frames, 4);
        }
    }
    return b.bytes;
}

// Parses each fixture once and hands out the cached model, which callers copy before editing. The
// cache is keyed by the vector's address, which stays the same because vorna_file and nillo_file
// return function statics.
const PatternData& parsed(const std::vector<uint8_t>& bytes) {
    static std::map<const void*, PatternData> cache;
    auto it = cache.find(&bytes);
    if (it == cache.end()) {
        PatternData d;
        EXPECT_TRUE(parse(bytes, d));
        it = cache.emplace(&bytes, std::move(d)).first;
    }
    return it->second;
}
// Built on first use and kept for the whole run, so parsed finds it at the same address each time.
const std::vector<uint8_t>& vorna_file() {
    static const auto bytes = fixture(kVornaTargets);
    return bytes;
}
const std::vector<uint8_t>& nillo_file() {
    static const auto bytes = fixture(kNilloTargets);
    return bytes;
}

// ---- expectations written from the options' rows, independent of the editors' own helpers

void frames(PatternData& d, int32_t seq, uint32_t sub, uint32_t first, uint32_t last, const std::function<void(Frame&)>& f) {
    // A missing subsequence stops the expectation: ASSERT_NE records a failure and returns from
    // this helper.
    SequenceEntry* e = d.find_sequence(seq, sub);
    ASSERT_NE(e, nullptr) << seq << "," << sub;
    // The range is inclusive and clipped to the list, so a last index past the end, as every
    // passes, means to the end.
    for (uint32_t i = first; i <= last && i < e->frames.size(); ++i) f(e->frames[i]);
}
void every(PatternData& d, int32_t seq, uint32_t sub, const std::function<void(Frame&)>& f) {
    frames(d, seq, sub, 0, 0xFFFFFFFFu, f);
}
std::function<void(Frame&)> or_f(uint32_t bits) {
    return [bits](Frame& f) { f.fflags |= bits; };
}
std::function<void(Frame&)> duration(uint16_t v) {
    return [v](Frame& f) { f.duration = v; };
}

// The settings every case starts from: every gate off, every value 0; the one value whose 0
// would turn its row on is out of its range.
BalanceSettings off_settings() {
    BalanceSettings s{};
    s.vorna_volatile_doll_motion_cancel_frame = 5;
    return s;
}

// One parameter: which editor runs, how the settings turn the row on, and the change the row
// should make.
struct EditCase {
    const char* name;
    bool nillo;
    void (*on)(BalanceSettings&);
    void (*expect)(PatternData&);  // the row's change, applied to the result with the gate off
    friend void PrintTo(const EditCase& c, std::ostream* os) { *os << c.name; }
};

// The editors read their options from the global balance_settings, so the settings are installed
// first, and OptionEdit's TearDown restores the old ones. The vorna editor's return must be true.
void apply(PatternData& d, bool nillo, const BalanceSettings& s) {
    nextvesk::balance_settings = s;
    if (nillo) nextvesk::apply_nillo_pattern_options(d);
    else EXPECT_TRUE(nextvesk::apply_vorna_pattern_options(d));
}

// The first difference between two models, by sequence, subsequence and frame.
std::string difference(PatternData& got, PatternData& want) {
    // Returns an empty string when the models match, else a short description of the first
    // mismatch. Each id in want is visited, and its subsequences are walked from 0 until both
    // sides lack one.
    if (got.index.size() != want.index.size()) return "different ids";
    for (const auto& [id, at] : want.index) {
        if (!got.index.count(id)) return "id " + std::to_string(id) + " missing";
        // An alias in one model and a sequence in the other count as different, even if they
        // resolve to equal entries.
        if (got.index.at(id).is_mapping != at.is_mapping) return "id " + std::to_string(id) + " kind";
        // find_sequence resolves aliases, so an alias's entries are compared through its target's.
        for (uint32_t sub = 0;; ++sub) {
            SequenceEntry* g = got.find_sequence(id, sub);
            SequenceEntry* w = want.find_sequence(id, sub);
            const std::string where = "(" + std::to_string(id) + ", " + std::to_string(sub) + ")";
            // The walk ends when both models lack this subsequence; one of them having it is a
            // difference.
            if (!g || !w) {
                if (g != w) return where + " present in one only";
                break;
            }
            if (g->priority_a != w->priority_a || g->priority_b != w->priority_b) return where + " priorities";
            if (g->looped != w->looped) return where + " looped";
            // Per entry, only priorities, looped and the frames are compared, the frames by
            // Frame's operator==.
            if (g->frames.size() != w->frames.size())
                return where + " has " + std::to_string(g->frames.size()) + " frames, expected " + std::to_string(w->frames.size());
            for (size_t i = 0; i < g->frames.size(); ++i)
                if (!(g->frames[i] == w->frames[i])) return where + " frame " + std::to_string(i);
        }
    }
    return "";
}

class OptionEdit : public ::testing::TestWithParam<EditCase> {
protected:
    void TearDown() override { nextvesk::balance_settings = saved_; }
    // Copied at construction, before the test body installs settings, and put back in TearDown so
    // later tests see the original settings.
    BalanceSettings saved_ = nextvesk::balance_settings;
};

// Runs the editor twice on copies of the same parsed file: with everything off, and with this row
// on. The off result plus the row's expected change must equal the on result exactly. On must also
// differ from off, so a case whose gate did nothing fails.
TEST_P(OptionEdit, ChangesOnlyItsTargetsAndOnlyWithItsGate) {
    const EditCase& c = GetParam();
    const PatternData& file = parsed(c.nillo ? nillo_file() : vorna_file());
    PatternData off = file;
    apply(off, c.nillo, off_settings());
    BalanceSettings on_settings = off_settings();
    c.on(on_settings);
    PatternData on = file;
    apply(on, c.nillo, on_settings);
    // Built from off, not from the file, so edits the editor makes even with everything off appear
    // on both sides.
    PatternData expected = off;
    c.expect(expected);
    EXPECT_EQ(difference(on, expected), "");
    EXPECT_NE(difference(on, off), "") << "the case changes nothing";
}

using S = BalanceSettings;
using D = PatternData;

// Row 20's result: a 12-frame source over a 10-frame target, positions 7, 8 and 9 removed one
// after the other, leave source frames 0-6, 8 and 10.
void dial_a_rebuilt(D& d) {
    const auto& src = d.find_sequence(301, 0)->frames;
    std::vector<Frame> rebuilt;
    for (size_t i : {0, 1, 2, 3, 4, 5, 6, 8, 10}) {
        Frame f = src[i];
        // Timing follows the source position, before the removals: 0-3 last 2, 4-6 last 3, 10
        // lasts 4, and 8 keeps its own duration.
        f.duration = i < 4 ? 2 : i < 7 ? 3 : i == 10 ? 4 : f.duration;
        f.fflags &= ~0x40u;
        rebuilt.push_back(f);
    }
    // Both targets get the same list.
    d.find_sequence(300, 0)->frames = rebuilt;
    d.find_sequence(320, 0)->frames = rebuilt;
}

// Each EditCase names a row, the settings that switch it on and the exact change it must make to
// the all-off result.
INSTANTIATE_TEST_SUITE_P(
    Vorna, OptionEdit,
    ::testing::Values(
        EditCase{"row1", false, [](S& s) { s.vorna_backdash_motion_cancelable = true; },
                 [](D& d) { frames(d, 201, 2, 0, 1, or_f(0x200000)); }},
        EditCase{"row2", false, [](S& s) { s.vorna_backdash_attack_cancelable = true; },
                 [](D& d) {
                     // Row 2 also sets (201, 2)'s priorities, which the fixture made 3 and 12.
                     d.find_sequence(201, 2)->priority_a = 5;
                     d.find_sequence(201, 2)->priority_b = 10;
                     frames(d, 201, 2, 0, 1, or_f(0x20));
                 }},
        EditCase{"row3", false,
                 [](S& s) {
                     s.vorna_fa_untech = 7;
                     s.vorna_fa_hit_vector_y = -300;
                     s.vorna_fa_card_gain = 9;
                 },
                 [](D& d) {
                     frames(d, 849, 2, 1, 6, [](Frame& f) {
                         f.untech = 7;
                         f.launch_vector_y = -300;
                         f.card_gain_hit = 9;
                         // Block gain is half the option: 9 / 2 = 4.
                         f.card_gain_block = 4;
                     });
                 }},
        EditCase{"row3_negative_gain_rounds_down", false, [](S& s) { s.vorna_fa_card_gain = -9; },
                 [](D& d) {
                     frames(d, 849, 2, 1, 6, [](Frame& f) {
                         f.card_gain_hit = static_cast<uint16_t>(-9);
                         // Halving -9 rounds down to -5, not toward zero as C++ -9 / 2 = -4 would.
                         // The unsigned fields store the 16-bit patterns.
                         f.card_gain_block = static_cast<uint16_t>(-5);
                     });
                 }},
        EditCase{"row4", false, [](S& s) { s.vorna_crouch_adjust_hurtbox = true; },
                 [](D& d) {
                     // y1 of the first hurtbox rises by one: frames 1-3 of (1, 0), 0-3 of (3, 0),
                     // and only frame 0 of (2, 0).
                     auto up = [](Frame& f) { f.hurtbox[0].y1 += 1; };
                     frames(d, 1, 0, 1, 3, up);
                     frames(d, 3, 0, 0, 3, up);
                     frames(d, 2, 0, 0, 0, up);
                 }},
        EditCase{"row5", false, [](S& s) { s.vorna_6a_charge_air_unblockable = true; },
                 [](D& d) { frames(d, 849, 26, 1, 1, [](Frame& f) { f.aflags &= ~0x8u; }); }},
        EditCase{"row6", false, [](S& s) { s.vorna_6a_series_blockstop = 10; },
                 [](D& d) {
                     // Frame 1 of two subsequences; a value of 0 leaves the row off, as the gates
                     // test checks.
                     frames(d, 849, 8, 1, 1, [](Frame& f) { f.blockstop_enemy = 10; });
                     frames(d, 849, 16, 1, 1, [](Frame& f) { f.blockstop_enemy = 10; });
                 }},
        EditCase{"row7", false, [](S& s) { s.vorna_3a_air_unblockable = true; },
                 [](D& d) { frames(d, 849, 12, 0, 1, [](Frame& f) { f.aflags &= ~0x8u; }); }},
        EditCase{"row8", false, [](S& s) { s.vorna_da_graze = true; }, [](D& d) { frames(d, 305, 0, 1, 2, or_f(0x400)); }},
        EditCase{"row9", false, [](S& s) { s.vorna_da_bullet_cancelable = true; },
                 [](D& d) { d.find_sequence(305, 0)->priority_b = d.find_sequence(302, 0)->priority_b; }},
        EditCase{"row10", false,
                 [](S& s) {
                     s.vorna_db_untech = 12;
                     s.vorna_db_hit_vector_y = 900;
                 },
                 [](D& d) {
                     frames(d, 849, 20, 1, 6, [](Frame& f) {
                         f.untech = 12;
                         f.launch_vector_y = 900;
                     });
                 }},
        EditCase{"row11", false, [](S& s) { s.vorna_db_graze = true; }, [](D& d) { frames(d, 408, 0, 1, 3, or_f(0x400)); }},
        EditCase{"row12", false, [](S& s) { s.vorna_j6a_qel_height = true; },
                 [](D& d) {
                     frames(d, 849, 16, 1, 1, [](Frame& f) {
                         // Fixed values for the first two attack boxes, not scaled from the old
                         // ones.
                         f.attackbox[0].box.y1 = -80;
                         f.attackbox[0].box.y2 = 80;
                         f.attackbox[1].box.y1 = -110;
                         f.attackbox[1].box.y2 = 110;
                     });
                 }},
        EditCase{"row13", false, [](S& s) { s.vorna_j6a_reduce_startup = true; },
                 [](D& d) { frames(d, 307, 0, 0, 1, duration(2)); }},
        EditCase{"row14", false,
                 [](S& s) {
                     s.vorna_j6a_untech = 30;
                     s.vorna_j6a_damage = 70000;  // kept to the field's 16 bits
                 },
                 [](D& d) {
                     frames(d, 849, 16, 1, 1, [](Frame& f) {
                         f.untech = 30;
                         // 70000 - 65536.
                         f.damage = 4464;
                     });
                 }},
        EditCase{"row15", false, [](S& s) { s.vorna_j6a_disable_wall_bounce = true; },
                 [](D& d) {
                     frames(d, 849, 16, 1, 1, [](Frame& f) { f.hit_ani_air = f.hit_ani_ground = 77; });
                 }},
        EditCase{"row16", false, [](S& s) { s.vorna_j2a_reduce_startup = true; },
                 [](D& d) {
                     auto& fr = d.find_sequence(308, 0)->frames;  // 9 frames
                     // Frame 8 goes before frame 7, so the second erase still reaches the frame
                     // meant.
                     fr.erase(fr.begin() + 8);
                     fr.erase(fr.begin() + 7);
                     // After the trim, frames 5 and 6 are the last two, and each lasts 3.
                     fr[5].duration = fr[6].duration = 3;
                 }},
        EditCase{"row17", false, [](S& s) { s.vorna_j2a_alt_method = true; },
                 [](D& d) {
                     frames(d, 308, 1, 0, 3, [](Frame& f) { f.attackbox.clear(); });
                     // Copied after (308, 1) lost its attack boxes; only these five hit fields go
                     // to frames 0 and 1 of (849, 18).
                     const Frame from = *d.find_frame(308, 1, 0);
                     frames(d, 849, 18, 0, 1, [&](Frame& f) {
                         f.hit_ani_air = from.hit_ani_air;
                         f.hit_ani_ground = from.hit_ani_ground;
                         f.launch_vector_x = from.launch_vector_x;
                         f.launch_vector_y = from.launch_vector_y;
                         f.limit = from.limit;
                     });
                 }},
        EditCase{"row18", false, [](S& s) { s.vorna_j2a_retain_momentum = true; },
                 [](D& d) {
                     auto drop = [](Frame& f) { f.hurtbox.pop_back(); };  // three hurtboxes each
                     // Frames 7 and 8 of (308, 0) and frames 0-3 of (308, 1) lose their last
                     // hurtbox; the (308, 1) attack boxes also move by -60 in x1 and y1.
                     frames(d, 308, 0, 7, 8, drop);
                     frames(d, 308, 1, 0, 3, drop);
                     frames(d, 308, 1, 0, 3, [](Frame& f) {
                         f.attackbox[0].box.x1 -= 60;
                         f.attackbox[0].box.y1 -= 60;
                     });
                 }},
        EditCase{"row16_before_row18", false,
                 [](S& s) { s.vorna_j2a_reduce_startup = s.vorna_j2a_retain_momentum = true; },
                 [](D& d) {
                     auto& fr = d.find_sequence(308, 0)->frames;
                     fr.erase(fr.begin() + 8);
                     fr.erase(fr.begin() + 7);  // frames 7-8 are gone before row 18 looks
                     fr[5].duration = fr[6].duration = 3;
                     // Only (308, 1) takes row 18's change, which holds only if the editor runs
                     // row 16 first.
                     frames(d, 308, 1, 0, 3, [](Frame& f) {
                         f.hurtbox.pop_back();
                         f.attackbox[0].box.x1 -= 60;
                         f.attackbox[0].box.y1 -= 60;
                     });
                 }},
        EditCase{"row19", false, [](S& s) { s.vorna_dial_a_charge_reduce_startup = true; },
                 [](D& d) {
                     auto& fr = d.find_sequence(322, 1)->frames;  // 9 frames: 7 and 8 go, then it stops
                     // Everything from index 7 on goes, so 9 frames become 7.
                     fr.erase(fr.begin() + 7, fr.end());
                 }},
        // Either of the two options rebuilds both targets.
        EditCase{"row20_alt_4a", false, [](S& s) { s.vorna_dial_a_enable_alt_4a = true; }, dial_a_rebuilt},
        EditCase{"row20_alt_5a", false, [](S& s) { s.vorna_dial_a_enable_alt_5a = true; }, dial_a_rebuilt},
        EditCase{"row21", false,
                 [](S& s) {
                     s.vorna_alt_3c_enable = true;
                     s.vorna_alt_3c_cprior_in = 61;
                     s.vorna_alt_3c_cprior_out = 62;
                 },
                 [](D& d) {
                     d.find_sequence(418, 0)->priority_a = 61;
                     d.find_sequence(418, 0)->priority_b = 62;
                     // Row 21 also makes 428 an alias of 418, which difference checks as a
                     // mapping.
                     d.add_mapping(428, 418);
                 }},
        EditCase{"row22", false, [](S& s) { s.vorna_b_series_enable_fast_5b = true; },
                 [](D& d) { frames(d, 400, 0, 3, 3, duration(2)); }},
        EditCase{"row23", false, [](S& s) { s.vorna_b_series_faster_jb_j6b = true; },
                 [](D& d) {
                     // Same timing on 404 and 405: frames 0-1 last 2, frames 2-3 last 3.
                     for (int32_t seq : {404, 405}) {
                         frames(d, seq, 0, 0, 1, duration(2));
                         frames(d, seq, 0, 2, 3, duration(3));
                     }
                 }},
        EditCase{"row24", false,
                 [](S& s) {
                     s.vorna_b_series_proration = 85;
                     s.vorna_b_series_damage = 150;
                 },
                 [](D& d) {
                     // Only frame 0 of each of subsequences 0-6.
                     for (int32_t seq : {800, 804})
                         for (uint32_t u = 0; u <= 6; ++u)
                             frames(d, seq, u, 0, 0, [](Frame& f) {
                                 f.proration = 85;
                                 f.damage = 150;
                             });
                 }},
        EditCase{"row25", false, [](S& s) { s.vorna_simulator_mode = true; },
                 [](D& d) {
                     // The two groups get opposite priority pairs, 40/39 and 39/40.
                     for (int32_t seq : {410, 411, 416, 419}) {
                         d.find_sequence(seq, 0)->priority_a = 40;
                         d.find_sequence(seq, 0)->priority_b = 39;
                     }
                     for (int32_t seq : {412, 414, 415, 417}) {
                         d.find_sequence(seq, 0)->priority_a = 39;
                         d.find_sequence(seq, 0)->priority_b = 40;
                     }
                     frames(d, 806, 0, 0, 1, [](Frame& f) { f.proration = 1000; });
                     frames(d, 849, 16, 1, 1, [](Frame& f) {
                         // Worked for the fixture's second attack box, x2 = -7: -7 * 5 = -35, and
                         // -35 / 2 = -17, toward zero.
                         for (int k = 0; k < 2; ++k) {
                             Box& b = f.attackbox[k].box;
                             b.y1 *= 2;
                             b.x2 = b.x2 * 5 / 2;
                             b.y2 *= 2;
                         }
                         f.aflags |= 0x10;
                     });
                     // Ten times, held at the field's limits: 4000 and -4000 would wrap.
                     frames(d, 853, 2, 0, 24, [](Frame& f) {
                         // Frames 0-24 of (853, 2)'s 26. 100 + i stays in range (103 becomes
                         // 1030), while 4000 and -4000 clamp to the int16 limits.
                         f.damage = f.damage == 4000 ? 32767 : f.damage == -4000 ? -32768 : static_cast<int16_t>(f.damage * 10);
                     });
                 }},
        EditCase{"row26", false, [](S& s) { s.vorna_doll_ambush_remove_limit = true; },
                 [](D& d) {
                     for (uint32_t sub : {8u, 12u})
                         frames(d, 812, sub, 0, 1, [](Frame& f) {
                             f.damage = 250;
                             f.proration = 1000;
                             f.limit = 0;
                         });
                 }},
        EditCase{"row27", false, [](S& s) { s.vorna_doll_ambush_inv_hidden = true; },
                 [](D& d) { frames(d, 812, 2, 0, 0, [](Frame& f) { f.hurtbox.clear(); }); }},
        EditCase{"row28_from_0", false, [](S& s) { s.vorna_volatile_doll_motion_cancel_frame = 0; },
                 [](D& d) {
                     // A start of 0 sets the bit on frames 0-4 of subsequences 2 and 6, for each
                     // of 520-523.
                     for (int32_t seq = 520; seq <= 523; ++seq)
                         for (uint32_t sub : {2u, 6u}) frames(d, seq, sub, 0, 4, or_f(0x200000));
                 }},
        EditCase{"row28_from_3", false, [](S& s) { s.vorna_volatile_doll_motion_cancel_frame = 3; },
                 [](D& d) {
                     // A start of 3 covers only frames 3 and 4; 5 or -1 leave the row off.
                     for (int32_t seq = 520; seq <= 523; ++seq)
                         for (uint32_t sub : {2u, 6u}) frames(d, seq, sub, 3, 4, or_f(0x200000));
                 }},
        EditCase{"row29", false, [](S& s) { s.vorna_volatile_doll_b_invincible = true; },
                 [](D& d) {
                     every(d, 520, 0, or_f(0x2000));
                     every(d, 520, 1, or_f(0x2000));
                     // The fixture set 0x20 on (520, 2) and 0x200020 on (520, 3), so the clear has
                     // bits to take away.
                     every(d, 520, 2, [](Frame& f) { f.fflags &= ~0x200020u; });
                     every(d, 520, 3, [](Frame& f) { f.fflags &= ~0x200020u; });
                 }},
        EditCase{"row28_then_row29", false,
                 [](S& s) {
                     s.vorna_volatile_doll_motion_cancel_frame = 0;
                     s.vorna_volatile_doll_b_invincible = true;
                 },
                 [](D& d) {
                     for (int32_t seq = 520; seq <= 523; ++seq)
                         for (uint32_t sub : {2u, 6u}) frames(d, seq, sub, 0, 4, or_f(0x200000));
                     every(d, 520, 0, or_f(0x2000));
                     every(d, 520, 1, or_f(0x2000));
                     every(d, 520, 2, [](Frame& f) { f.fflags &= ~0x200020u; });  // takes row 28's bit back
                     every(d, 520, 3, [](Frame& f) { f.fflags &= ~0x200020u; });
                 }},
        EditCase{"row30", false, [](S& s) { s.vorna_volatile_doll_sticky_unblockable = true; },
                 [](D& d) { frames(d, 815, 0, 0, 1, [](Frame& f) { f.aflags |= 0x10; }); }},
        EditCase{"row31", false, [](S& s) { s.vorna_doll_arrangement_guard_cancel = true; },
                 [](D& d) {
                     // Subsequence 2, frames 0 and 1, of each of 540-543.
                     for (int32_t seq = 540; seq <= 543; ++seq) frames(d, seq, 2, 0, 1, or_f(0x10));
                 }},
        EditCase{"row32", false, [](S& s) { s.vorna_1000_spear_dolls_reduce_b_recovery = true; },
                 [](D& d) { frames(d, 545, 3, 0, 3, duration(4)); }},
        EditCase{"row33", false, [](S& s) { s.vorna_1000_spear_dolls_reduce_c_recovery = true; },
                 [](D& d) { frames(d, 546, 2, 0, 5, duration(4)); }},
        EditCase{"row34", false, [](S& s) { s.vorna_doll_archers_faster_motion_cancel = true; },
                 [](D& d) {
                     frames(d, 550, 1, 1, 3, or_f(0x200000));
                     frames(d, 551, 2, 0, 2, or_f(0x200000));
                 }},
        EditCase{"row35_negative_onset", false, [](S& s) { s.vorna_sp_dolls_attack_cancel_onset = -3; },
                 [](D& d) { frames(d, 568, 0, 0, 12, or_f(0x20)); }},
        EditCase{"row35_onset_12", false, [](S& s) { s.vorna_sp_dolls_attack_cancel_onset = 12; },
                 [](D& d) { frames(d, 568, 0, 12, 12, or_f(0x20)); }},
        EditCase{"row36", false, [](S& s) { s.vorna_sp_dolls_motion_cancel_onset = 5; },
                 [](D& d) { frames(d, 568, 0, 5, 12, or_f(0x200000)); }},
        EditCase{"row37", false, [](S& s) { s.vorna_artful_sacrifice_damage = 1800; },
                 [](D& d) { frames(d, 850, 2, 0, 0, [](Frame& f) { f.damage = 1800; }); }},
        EditCase{"row38", false, [](S& s) { s.vorna_tillup_doll_motion_cancelable = true; },
                 [](D& d) {
                     frames(d, 602, 3, 0, 3, or_f(0x200000));
                     frames(d, 652, 3, 0, 3, or_f(0x200000));
                 }},
        EditCase{"row39", false,
                 [](S& s) {
                     s.vorna_tillup_doll_sp_damage = 300;
                     s.vorna_tillup_doll_untech = 20;
                 },
                 [](D& d) {
                     frames(d, 852, 6, 0, 14, [](Frame& f) {
                         f.sp_damage = 300;
                         f.untech = 20;
                     });
                 }},
        EditCase{"row40", false,
                 [](S& s) {
                     s.vorna_little_legion_sp_damage_1 = 11;
                     s.vorna_little_legion_sp_damage_2 = 22;
                 },
                 [](D& d) {
                     frames(d, 851, 0, 0, 3, [](Frame& f) { f.sp_damage = 11; });
                     frames(d, 851, 1, 0, 3, [](Frame& f) { f.sp_damage = 22; });
                 }},
        EditCase{"row41_level_1", false, [](S& s) { s.vorna_trip_wire_reduce_startup = 1; },
                 [](D& d) {
                     frames(d, 609, 0, 2, 2, duration(36));
                     frames(d, 659, 0, 2, 2, duration(36));
                 }},
        EditCase{"row41_level_2", false, [](S& s) { s.vorna_trip_wire_reduce_startup = 2; },
                 [](D& d) {
                     frames(d, 609, 0, 2, 2, duration(36));
                     frames(d, 659, 0, 2, 2, duration(36));
                     // Level 2 does what level 1 does and also shortens frames 5-6 of 659.
                     frames(d, 659, 0, 5, 6, duration(2));
                 }},
        EditCase{"row42", false, [](S& s) { s.vorna_seeker_dolls_super_armor = true; },
                 [](D& d) { frames(d, 606, 1, 0, 1, or_f(0x80)); }},
        EditCase{"row43", false, [](S& s) { s.vorna_fremmet_doll_sp_damage = 450; },
                 [](D& d) { frames(d, 857, 2, 0, 1, [](Frame& f) { f.sp_damage = 450; }); }},
        EditCase{"row44", false,
                 [](S& s) {
                     s.vorna_cutie_phalanx_damage = 500;
                     s.vorna_cutie_phalanx_proration = 80;
                 },
                 [](D& d) {
                     frames(d, 860, 1, 0, 1, [](Frame& f) {
                         f.damage = 500;
                         f.proration = 80;
                     });
                 }},
        EditCase{"row45", false,
                 [](S& s) {
                     s.vorna_dolls_war_damage = 600;
                     s.vorna_dolls_war_proration = 70;
                     s.vorna_dolls_war_limit = 40;
                 },
                 [](D& d) {
                     frames(d, 854, 1, 0, 3, [](Frame& f) {
                         f.damage = 600;
                         f.proration = 70;
                         f.limit = 40;
                     });
                 }},
        EditCase{"row46", false, [](S& s) { s.vorna_dolls_war_reduce_startup = 1; },
                 [](D& d) {
                     // Frames 1 and 2 of (604, 0) become 4 and 26.
                     frames(d, 604, 0, 1, 1, duration(4));
                     frames(d, 604, 0, 2, 2, duration(26));
                 }},
        EditCase{"row47", false, [](S& s) { s.vorna_dolls_war_extended_recovery = true; },
                 [](D& d) { frames(d, 604, 0, 10, 10, duration(60)); }},
        EditCase{"row48", false,
                 [](S& s) {
                     s.vorna_bennel_doll_sp_damage = 350;
                     s.vorna_bennel_doll_untech = 25;
                 },
                 [](D& d) {
                     frames(d, 855, 6, 0, 14, [](Frame& f) {
                         f.sp_damage = 350;
                         f.untech = 25;
                     });
                 }},
        EditCase{"row49", false,
                 [](S& s) {
                     s.vorna_lemmings_parade_damage = 220;
                     s.vorna_lemmings_parade_proration = 90;
                 },
                 [](D& d) {
                     frames(d, 861, 2, 0, 0, [](Frame& f) {
                         f.damage = 220;
                         f.proration = 90;
                     });
                 }},
        EditCase{"row50", false, [](S& s) { s.vorna_hangeki_forward_launch = true; },
                 [](D& d) {
                     frames(d, 696, 0, 11, 11, [](Frame& f) {
                         f.hit_ani_air = f.hit_ani_ground = 74;
                         f.combo_correction = 2;
                         f.launch_vector_x = 2450;
                         f.launch_vector_y = 1250;
                     });
                 }}));

INSTANTIATE_TEST_SUITE_P(
    Nillo, OptionEdit,
    ::testing::Values(
        EditCase{"row1", true, [](S& s) { s.nillo_stone_frog_god_cancelable_recovery = true; },
                 [](D& d) {
                     // Every frame of subsequences 2-4 of 550.
                     for (uint32_t sub : {2u, 3u, 4u}) every(d, 550, sub, or_f(0x20));
                 }},
        EditCase{"row2", true, [](S& s) { s.nillo_stone_frog_god_motion_cancelable = true; },
                 [](D& d) { frames(d, 550, 3, 0, 0, or_f(0x200000)); }},
        EditCase{"row3", true, [](S& s) { s.nillo_horrid_river_jade_grab_on_startup = true; },
                 [](D& d) { frames(d, 605, 0, 6, 6, [](Frame& f) { f.aflags |= 0x80; }); }},
        EditCase{"row4", true, [](S& s) { s.nillo_snake_hears_and_eats_frog_ground_startup_delay = true; },
                 [](D& d) { frames(d, 606, 0, 3, 3, duration(1)); }},
        EditCase{"row5", true, [](S& s) { s.nillo_simulator_mode = true; },
                 [](D& d) {
                     frames(d, 989, 8, 0, 14, [](Frame& f) {
                         f.aflags |= 0x10;
                         f.scale_x = f.scale_y = 250;
                         for (auto& a : f.attackbox) {
                             // Factor 3 for a box whose y2 is negative, else 2; the fixture's
                             // boxes 1 and 2, with y2 of -5 and 0, take each branch.
                             const int32_t k = a.box.y2 < 0 ? 3 : 2;
                             a.box.x2 *= k;
                             a.box.x1 *= k;
                             // y1 grows by half, with integer division toward zero.
                             a.box.y1 = a.box.y1 * 3 / 2;
                         }
                     });
                     // Hitstop on frames 4-10 of two sequences, then timing on 404 and the hitstop
                     // of frame 0 of 800.
                     frames(d, 306, 0, 4, 10, [](Frame& f) { f.hitstop_enemy = 10; });
                     frames(d, 321, 1, 4, 10, [](Frame& f) { f.hitstop_enemy = 10; });
                     frames(d, 404, 0, 3, 3, duration(3));
                     frames(d, 404, 0, 6, 6, duration(5));
                     frames(d, 800, 0, 0, 0, [](Frame& f) { f.hitstop_enemy = 15; });
                 }}));

// Gates that hold their row back: the result equals the all-off one.
TEST(OptionEditGates, ValuesOutsideARowsRangeDoNothing) {
    // Saved by hand, since this plain TEST has no OptionEdit TearDown.
    const BalanceSettings saved = nextvesk::balance_settings;
    // Each setting holds a value just outside its row's range, or sets a side value while the
    // damage that gates the row stays 0, as row44 and row45 do.
    struct Case {
        const char* name;
        void (*set)(BalanceSettings&);
    } cases[] = {
        {"row28 v=5", [](S& s) { s.vorna_volatile_doll_motion_cancel_frame = 5; }},
        {"row28 v=-1", [](S& s) { s.vorna_volatile_doll_motion_cancel_frame = -1; }},
        {"row35 v=13", [](S& s) { s.vorna_sp_dolls_attack_cancel_onset = 13; }},
        {"row36 v=0", [](S& s) { s.vorna_sp_dolls_motion_cancel_onset = 0; }},
        {"row41 v=0", [](S& s) { s.vorna_trip_wire_reduce_startup = 0; }},
        {"row44 damage 0", [](S& s) { s.vorna_cutie_phalanx_proration = 50; }},
        {"row45 damage 0", [](S& s) { s.vorna_dolls_war_limit = 50; }},
        {"row6 0", [](S& s) { s.vorna_6a_series_blockstop = 0; }},
    };
    // The baseline is the same file run with all-off settings.
    PatternData off = parsed(vorna_file());
    apply(off, false, off_settings());
    for (const Case& c : cases) {
        BalanceSettings s = off_settings();
        c.set(s);
        // A fresh copy per case, so one case's edits cannot leak into the next.
        PatternData got = parsed(vorna_file());
        apply(got, false, s);
        EXPECT_EQ(difference(got, off), "") << c.name;
    }
    nextvesk::balance_settings = saved;
}

// Turns on every boolean option of both editors and puts each valued option listed below inside
// its range.
void everything_on(BalanceSettings& s) {
    for (bool* flag : {&s.vorna_backdash_motion_cancelable, &s.vorna_backdash_attack_cancelable,
                       &s.vorna_crouch_adjust_hurtbox, &s.vorna_6a_charge_air_unblockable, &s.vorna_3a_air_unblockable,
                       &s.vorna_da_graze, &s.vorna_da_bullet_cancelable, &s.vorna_db_graze, &s.vorna_j6a_qel_height,
                       &s.vorna_j6a_reduce_startup, &s.vorna_j6a_disable_wall_bounce, &s.vorna_j2a_reduce_startup,
                       &s.vorna_j2a_alt_method, &s.vorna_j2a_retain_momentum, &s.vorna_dial_a_charge_reduce_startup,
                       &s.vorna_dial_a_enable_alt_5a, &s.vorna_alt_3c_enable, &s.vorna_b_series_enable_fast_5b,
                       &s.vorna_b_series_faster_jb_j6b, &s.vorna_simulator_mode, &s.vorna_doll_ambush_remove_limit,
                       &s.vorna_doll_ambush_inv_hidden, &s.vorna_volatile_doll_b_invincible,
                       &s.vorna_volatile_doll_sticky_unblockable, &s.vorna_doll_arrangement_guard_cancel,
                       &s.vorna_1000_spear_dolls_reduce_b_recovery, &s.vorna_1000_spear_dolls_reduce_c_recovery,
                       &s.vorna_doll_archers_faster_motion_cancel, &s.vorna_tillup_doll_motion_cancelable,
                       &s.vorna_seeker_dolls_super_armor, &s.vorna_dolls_war_extended_recovery,
                       &s.vorna_hangeki_forward_launch, &s.nillo_stone_frog_god_cancelable_recovery,
                       &s.nillo_stone_frog_god_motion_cancelable, &s.nillo_horrid_river_jade_grab_on_startup,
                       &s.nillo_snake_hears_and_eats_frog_ground_startup_delay, &s.nillo_simulator_mode})
        *flag = true;
    // Values the gate cases show to be inside their ranges: 0 is a valid start for row 28, 1 for
    // rows 35 and 36, 2 for row 41.
    s.vorna_6a_series_blockstop = 10;
    s.vorna_volatile_doll_motion_cancel_frame = 0;
    s.vorna_sp_dolls_attack_cancel_onset = 1;
    s.vorna_sp_dolls_motion_cancel_onset = 1;
    s.vorna_trip_wire_reduce_startup = 2;
    s.vorna_cutie_phalanx_damage = 500;
    s.vorna_dolls_war_damage = 600;
    s.vorna_dolls_war_reduce_startup = 1;
}

TEST(OptionEditGates, AFileWithoutTheTargetsIsLeftAsItIs) {
    const BalanceSettings saved = nextvesk::balance_settings;
    BalanceSettings s = off_settings();
    everything_on(s);
    // Sequences none of the rows touch.
    const auto unrelated = fixture({{7000, 1}, {7001, 0}});
    for (bool nillo : {false, true}) {
        PatternData d;
        ASSERT_TRUE(parse(unrelated, d));
        apply(d, nillo, s);
        // With unrelated ids, the written bytes equal the input bytes, so nothing in the model
        // moved.
        EXPECT_EQ(write(d), unrelated) << (nillo ? "nillo" : "vorna");
    }
    // Every target there, but each with one frame without boxes: frame and box edits are skipped.
    for (bool nillo : {false, true}) {
        // Parsed directly rather than through parsed, since this vector is local and its address
        // is no lasting cache key.
        const auto thin = fixture(nillo ? kNilloTargets : kVornaTargets, true);
        PatternData d;
        ASSERT_TRUE(parse(thin, d));
        apply(d, nillo, s);
        // Every entry, targets included, still has exactly one frame with no boxes after all rows
        // ran.
        for (const SequenceEntry& e : d.sequences) {
            ASSERT_EQ(e.frames.size(), 1u) << e.id;
            EXPECT_TRUE(e.frames[0].hurtbox.empty() && e.frames[0].attackbox.empty() && e.frames[0].collision.empty());
        }
    }
    nextvesk::balance_settings = saved;
}

// A frame of the data, or a failed test and an empty frame when the data lacks it.
const Frame& frame_of(PatternData& d, int32_t seq, uint32_t sub, uint32_t i) {
    // Returned on a miss, so the caller's comparison goes on against a blank frame after the
    // failure is recorded.
    static const Frame missing;
    const Frame* f = d.find_frame(seq, sub, i);
    if (f == nullptr) ADD_FAILURE() << "no frame (" << seq << ", " << sub << ", " << i << ")";
    return f ? *f : missing;
}

// With set_default_settings, the rows that write regardless of a gate, and row 4's hurtbox, are
// checked field by field. The expected values are the options narrowed to the 16 bits the model
// stores.
TEST(OptionEditGates, AtTheirDefaultsTheAlwaysRowsAndTheCrouchHurtboxStillWrite) {
    const BalanceSettings saved = nextvesk::balance_settings;
    BalanceSettings s{};
    nextvesk::set_default_settings(s);
    // A copy, so the cached model stays untouched.
    PatternData d = parsed(vorna_file());
    apply(d, false, s);
    PatternData file = parsed(vorna_file());
    auto at = [&](int32_t seq, uint32_t sub, uint32_t i) -> const Frame& { return frame_of(d, seq, sub, i); };
    // Each option as the 16-bit field it is stored in.
    auto i16 = [](int32_t v) { return static_cast<int64_t>(static_cast<int16_t>(v)); };
    // Unsigned fields compare against the option's low 16 bits, so -1 would be 65535.
    auto u16 = [](int32_t v) { return static_cast<int64_t>(static_cast<uint16_t>(v)); };
    const struct {
        const char* row;
        int64_t got, want;
    } fields[] = {
        {"3 untech", at(849, 2, 6).untech, i16(s.vorna_fa_untech)},
        {"3 launch_vector_y", at(849, 2, 1).launch_vector_y, i16(s.vorna_fa_hit_vector_y)},
        {"3 card_gain_hit", at(849, 2, 1).card_gain_hit, u16(s.vorna_fa_card_gain)},
        {"3 card_gain_block", at(849, 2, 1).card_gain_block, u16(s.vorna_fa_card_gain / 2)},
        {"4 hurtbox", at(1, 0, 1).hurtbox[0].y1, frame_of(file, 1, 0, 1).hurtbox[0].y1 + 1},
        {"10 untech", at(849, 20, 1).untech, i16(s.vorna_db_untech)},
        {"10 launch_vector_y", at(849, 20, 6).launch_vector_y, i16(s.vorna_db_hit_vector_y)},
        {"14 untech", at(849, 16, 1).untech, i16(s.vorna_j6a_untech)},
        {"14 damage", at(849, 16, 1).damage, i16(s.vorna_j6a_damage)},
        {"24 proration", at(800, 0, 0).proration, i16(s.vorna_b_series_proration)},
        {"24 damage", at(804, 6, 0).damage, i16(s.vorna_b_series_damage)},
        {"37 damage", at(850, 2, 0).damage, i16(s.vorna_artful_sacrifice_damage)},
        {"39 sp_damage", at(852, 6, 0).sp_damage, u16(s.vorna_tillup_doll_sp_damage)},
        {"39 untech", at(852, 6, 14).untech, i16(s.vorna_tillup_doll_untech)},
        {"40 sp_damage 1", at(851, 0, 3).sp_damage, u16(s.vorna_little_legion_sp_damage_1)},
        {"40 sp_damage 2", at(851, 1, 0).sp_damage, u16(s.vorna_little_legion_sp_damage_2)},
        {"43 sp_damage", at(857, 2, 1).sp_damage, u16(s.vorna_fremmet_doll_sp_damage)},
        {"48 sp_damage", at(855, 6, 14).sp_damage, u16(s.vorna_bennel_doll_sp_damage)},
        {"48 untech", at(855, 6, 0).untech, i16(s.vorna_bennel_doll_untech)},
        {"49 damage", at(861, 2, 0).damage, i16(s.vorna_lemmings_parade_damage)},
        {"49 proration", at(861, 2, 0).proration, i16(s.vorna_lemmings_parade_proration)},
    };
    for (const auto& f : fields) EXPECT_EQ(f.got, f.want) << "row " << f.row;

    // nillo's row 4 has no gate: its option chooses the duration, 0 included.
    for (bool delay : {true, false}) {
        // Other settings stay at their defaults; only the delay flag varies, and the stored
        // duration is the flag as 1 or 0.
        BalanceSettings n = s;
        n.nillo_snake_hears_and_eats_frog_ground_startup_delay = delay;
        PatternData nd = parsed(nillo_file());
        apply(nd, true, n);
        EXPECT_EQ(frame_of(nd, 606, 0, 3).duration, delay ? 1 : 0);
    }
    nextvesk::balance_settings = saved;
}

// Row 16 on (308, 0) of 9, 8 and 7 frames, told apart by their texture.
TEST(OptionEditGates, Row16TrimsOnlyASubsequenceLongerThanSevenFrames) {
    const BalanceSettings saved = nextvesk::balance_settings;
    BalanceSettings s = off_settings();
    s.vorna_j2a_reduce_startup = true;
    // Frames 0-6 stay in each case; only a subsequence that had more than 7 gets its new timing.
    struct Case {
        uint32_t frames;
        bool timed;  // frames 5 and 6 last 3
    } cases[] = {{9, true}, {8, true}, {7, false}};
    // Each case builds a one-entry file holding (308, 0) of that length.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.frames << " frames");
        std::vector<FrameValues> frames;
        for (uint32_t i = 0; i < c.frames; ++i) {
            frames.push_back(sample_frame(i));
            // tex_index = i marks each frame's original position for the kept check.
            frames.back().tex_index = i;
        }
        PatBuilder b;
        b.header(4, {}).entry_count(1).subsequence(308, 1, 1, 0, frames, 4);
        PatternData d;
        ASSERT_TRUE(parse(b.bytes, d));
        apply(d, false, s);
        std::vector<uint32_t> kept;
        for (const Frame& f : d.find_sequence(308, 0)->frames) kept.push_back(f.tex_index);
        // Frames 7 and 8 go where they exist; a 7-frame list already ends at 6.
        EXPECT_EQ(kept, (std::vector<uint32_t>{0, 1, 2, 3, 4, 5, 6}));
        // The durations of frames 5 and 6 change only when something was trimmed.
        EXPECT_EQ(frame_of(d, 308, 0, 5).duration, c.timed ? 3 : sample_frame(5).duration);
        EXPECT_EQ(frame_of(d, 308, 0, 6).duration, c.timed ? 3 : sample_frame(6).duration);
    }
    nextvesk::balance_settings = saved;
}

// rebuild_dial_frames copies source frames over the target's and appends any the target lacks. It
// sets durations by position and clears 0x40, so 0x41 becomes 0x1. It then removes positions 7, 8
// and 9, each counted after the removal before it.
TEST(RebuildDialFrames, CopiesOverThenAppendsAndRemovesPositionsSevenEightNineInTurn) {
    SequenceEntry source, target;
    for (int i = 0; i < 12; ++i) {
        Frame f;
        f.tex_index = static_cast<uint32_t>(100 + i);
        f.fflags = 0x41;
        source.frames.push_back(f);
    }
    for (int i = 0; i < 10; ++i) target.frames.push_back(Frame{});
    // Traced: 12 frames, 100-111, after copying and appending. Removing 7 drops 107, then 8 drops
    // 109, then 9 drops 111.
    nextvesk::rebuild_dial_frames(source, target);
    std::vector<uint32_t> textures;
    std::vector<uint16_t> durations;
    for (const Frame& f : target.frames) {
        textures.push_back(f.tex_index);
        durations.push_back(f.duration);
        EXPECT_EQ(f.fflags, 0x1u);
    }
    // 12 frames before the removals; positions 7, 8, 9 each counted after the removal before it.
    EXPECT_EQ(textures, (std::vector<uint32_t>{100, 101, 102, 103, 104, 105, 106, 108, 110}));
    // 108 sat at position 7 and keeps its duration of 0; 110 was at position 10 and gets 4.
    EXPECT_EQ(durations, (std::vector<uint16_t>{2, 2, 2, 2, 3, 3, 3, 0, 4}));

    // A target longer than the source keeps its own frames behind the copied ones.
    SequenceEntry short_source, long_target;
    short_source.frames.resize(3);
    for (int i = 0; i < 12; ++i) {
        Frame f;
        f.tex_index = static_cast<uint32_t>(200 + i);
        long_target.frames.push_back(f);
    }
    // Only the first three frames are overwritten, by the blank source frames. 203-211 stay, then
    // the same three removals drop 207, 209 and 211.
    nextvesk::rebuild_dial_frames(short_source, long_target);
    textures.clear();
    for (const Frame& f : long_target.frames) textures.push_back(f.tex_index);
    EXPECT_EQ(textures, (std::vector<uint32_t>{0, 0, 0, 203, 204, 205, 206, 208, 210}));

    // 15 frames: frames 10-13 last 4 before the removals, frame 14 keeps its own.
    SequenceEntry long_source, empty_target;
    for (int i = 0; i < 15; ++i) {
        Frame f;
        f.tex_index = static_cast<uint32_t>(300 + i);
        f.duration = static_cast<uint16_t>(50 + i);
        long_source.frames.push_back(f);
    }
    // An empty target takes all 15 frames. Removing 307, 309 and 311 leaves durations set by the
    // old positions: 308 keeps 58, 310, 312 and 313 get 4, and 314 keeps 64.
    nextvesk::rebuild_dial_frames(long_source, empty_target);
    textures.clear();
    durations.clear();
    for (const Frame& f : empty_target.frames) {
        textures.push_back(f.tex_index);
        durations.push_back(f.duration);
    }
    EXPECT_EQ(textures, (std::vector<uint32_t>{300, 301, 302, 303, 304, 305, 306, 308, 310, 312, 313, 314}));
    EXPECT_EQ(durations, (std::vector<uint16_t>{2, 2, 2, 2, 3, 3, 3, 58, 4, 4, 4, 64}));
}

}  // namespace
