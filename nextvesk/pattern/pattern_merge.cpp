/*
 * Merges a generated copy of pattern data into base, visiting each sequence id that base holds and
 * each of its subsequences that both sides have. A few ids take the copy's priorities, looped flag
 * and frame list outright. For the rest, priorities are merged and each frame present on both
 * sides goes through merge_frame. That copies texture fields, copies render fields only when the
 * copy carries a render block, keeps the smaller or larger of each numeric field, merges flag
 * words through fixed bit masks and lets boxes change in one direction only. No sequence is added
 * to or removed from base.
 */
#include "nextvesk/pattern/pattern_merge.h"

#include <algorithm>
#include <map>

namespace nextvesk {

namespace {

using Pattern_Tools::AttackBox;
using Pattern_Tools::Box;
using Pattern_Tools::Frame;
using Pattern_Tools::PatternData;
using Pattern_Tools::SequenceEntry;

// Sequences the generator replaces whole.
constexpr int32_t kReplacedWhole[] = {0, 62, 63, 64, 180, 181};

// Flag bits by rule (bit 0 = value 1).
constexpr uint32_t kAflagsCopied = 0x0000000Fu | 0x0001F800u;             // 0-3, 11-16
// Bits the copy can set but never clear: base's own bits stay, since they are outside
// kAflagsCopied. Bits in no mask keep base's value.
constexpr uint32_t kAflagsOnlySet = 0x000007F0u | 0x00080000u | 0x01800000u;  // 4-10, 19, 23, 24
constexpr uint32_t kFflagsCopied = 0x00000007u;                          // 0-2
constexpr uint32_t kFflagsOnlySet = 0x00000038u | 0x01FFFF80u;            // 3-5, 7-24
// Bit 6 survives only if both sides have it: base 0x40 with copy 0 gives 0, and base 0 with copy
// 0x40 gives 0.
constexpr uint32_t kFflagsOnlyCleared = 0x00000040u;                     // 6

// Edges are inclusive, so an equal box counts as inside.
bool inside(const Box& inner, const Box& outer) {
    return inner.x1 >= outer.x1 && inner.y1 >= outer.y1 && inner.x2 <= outer.x2 && inner.y2 <= outer.y2;
}

template <class T>
void keep_larger(T& o, T g) { o = std::max(o, g); }
template <class T>
void keep_smaller(T& o, T g) { o = std::min(o, g); }

// Hurtboxes only shrink, and only a leading run of them changes.
void merge_hurtboxes(std::vector<Box>& o, const std::vector<Box>& g) {
    if (o.empty() || o.size() != g.size()) return;
    // Stops at the first generated box that does not fit; later boxes stay as base has them even
    // if they would fit.
    for (size_t k = 0; k < o.size() && inside(g[k], o[k]); ++k) o[k] = g[k];
}

// Attack boxes only grow.
void merge_attackboxes(std::vector<AttackBox>& o, const std::vector<AttackBox>& g) {
    if (o.empty() || o.size() != g.size()) return;
    // a stays true while each base first box fits inside the copy's. Once one fails, no later box
    // changes. b does the same for second boxes.
    bool a = true, b = true;
    for (size_t k = 0; k < o.size(); ++k) {
        if (!(a && inside(o[k].box, g[k].box))) {
            a = false;
            continue;
        }
        // Replaces the whole attack box, has_second included.
        if (b && inside(o[k].second, g[k].second)) o[k] = g[k];
        else b = false;
    }
}

// Entries per sequence id of base, in ascending id order: an id counts its own entry and the
// following-subsequence entries behind it.
std::map<int32_t, uint32_t> entry_counts(const PatternData& base) {
    // Ascending id order comes from std::map. Following-subsequence entries before any id are not
    // counted, and other negative ids neither count nor change the current id.
    std::map<int32_t, uint32_t> counts;
    bool have_current = false;
    int32_t current = 0;
    for (const SequenceEntry& e : base.sequences) {
        if (e.id >= 0) {
            current = e.id;
            have_current = true;
            ++counts[current];
        } else if (e.id == Pattern_Tools::kFollowingSubsequence && have_current) {
            ++counts[current];
        }
    }
    return counts;
}

}  // namespace

uint32_t merge_aflags(uint32_t o, uint32_t g) {
    return (o & ~kAflagsCopied) | (g & kAflagsCopied) | (g & kAflagsOnlySet);
}

uint32_t merge_fflags(uint32_t o, uint32_t g) {
    uint32_t r = (o & ~kFflagsCopied) | (g & kFflagsCopied) | (g & kFflagsOnlySet);
    // Clears bit 6 unless g has it.
    return r & ~(kFflagsOnlyCleared & ~g);
}

void merge_frame(Frame& o, const Frame& g) {
    o.tex_index = g.tex_index;
    o.tex_x = g.tex_x;
    o.tex_y = g.tex_y;
    o.tex_w = g.tex_w;
    o.tex_h = g.tex_h;
    o.tex_offset_x = g.tex_offset_x;
    o.tex_offset_y = g.tex_offset_y;
    if (g.data_format == Pattern_Tools::kRenderBlockFormat) {
        o.data_format = g.data_format;
        o.blending_mode = g.blending_mode;
        o.color_a = g.color_a;
        o.color_r = g.color_r;
        o.color_g = g.color_g;
        o.color_b = g.color_b;
        o.scale_x = g.scale_x;
        o.scale_y = g.scale_y;
        o.angle_x = g.angle_x;
        o.angle_y = g.angle_y;
        o.angle_z = g.angle_z;
    }
    keep_smaller(o.hitstop_self, g.hitstop_self);
    keep_smaller(o.blockstop_self, g.blockstop_self);
    keep_larger(o.damage, g.damage);
    keep_larger(o.proration, g.proration);
    keep_larger(o.untech, g.untech);
    keep_larger(o.attack_level, g.attack_level);
    keep_larger(o.chip_damage, g.chip_damage);
    keep_larger(o.sp_damage, g.sp_damage);
    keep_larger(o.hitstop_enemy, g.hitstop_enemy);
    keep_larger(o.blockstop_enemy, g.blockstop_enemy);
    keep_larger(o.card_gain_hit, g.card_gain_hit);
    keep_larger(o.card_gain_block, g.card_gain_block);
    o.aflags = merge_aflags(o.aflags, g.aflags);
    o.fflags = merge_fflags(o.fflags, g.fflags);
    // Duration only shrinks, and only on frames without attack boxes.
    if (o.attackbox.empty()) keep_smaller(o.duration, g.duration);
    merge_hurtboxes(o.hurtbox, g.hurtbox);
    merge_attackboxes(o.attackbox, g.attackbox);
}

bool merge_pattern_data(PatternData& base, PatternData& generated) {
    for (const auto& [id, count] : entry_counts(base)) {
        const bool whole = std::find(std::begin(kReplacedWhole), std::end(kReplacedWhole), id) != std::end(kReplacedWhole);
        for (uint32_t sub = 0; sub < count; ++sub) {
            SequenceEntry* g = generated.find_sequence(id, sub);
            SequenceEntry* o = base.find_sequence(id, sub);
            // A subsequence missing from either side is skipped.
            if (!g || !o) continue;
            if (whole) {
                // The id word stays base's own: it is what base's index and writer rely on, and
                // the copy's differs only when its generator re-pointed the id to another move
                // through an alias, whose id word would corrupt base's file.
                o->priority_a = g->priority_a;
                o->priority_b = g->priority_b;
                o->looped = g->looped;
                // Here base's frame count can change, unlike in the merged path.
                o->frames = g->frames;
                continue;
            }
            o->priority_a = std::max(o->priority_a, g->priority_a);
            o->priority_b = std::min(o->priority_b, g->priority_b);
            // Frames beyond the shorter list keep base's values.
            const size_t n = std::min(o->frames.size(), g->frames.size());
            for (size_t i = 0; i < n; ++i) merge_frame(o->frames[i], g->frames[i]);
        }
    }
    return true;
}

}  // namespace nextvesk
