// Only the Linux build, which the simulator's demo runs, records what a merge left out; the game's
// library has no one to tell.
#ifndef _WIN32
#include "nextvesk/pattern/merge_losses.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <set>
#include <utility>

#include "nextvesk/pattern/frame_fields.h"

namespace nextvesk {

namespace {

using Pattern_Tools::Frame;
using Pattern_Tools::PatternData;
using Pattern_Tools::SequenceEntry;

// Formats a subsequence position as the prefix of a report line, e.g. id 849, sub 16 gives "(849,
// 16)".
std::string place(int32_t id, uint32_t sub) { return "(" + std::to_string(id) + ", " + std::to_string(sub) + ")"; }

// The generator's value comes first and the served one after "kept": changed("x damage", 80, 100)
// gives "x damage: 80, kept 100".
std::string changed(const std::string& what, int64_t generated, int64_t kept) {
    return what + ": " + std::to_string(generated) + ", kept " + std::to_string(kept);
}

// Appends one line per differing number field, then one per differing box or extra list; lists are
// compared whole, naming no element.
void frame_losses(const std::string& where, const Frame& served, const Frame& generated, std::vector<std::string>& out) {
    // Every number, the render block's too, whatever data_format says.
    for_each_frame_number([&](const char* key, auto member, FrameBlock) {
        // Widening both sides to int64_t lets unsigned 32-bit flags and signed 16-bit fields
        // compare and print by their own signedness.
        const int64_t kept = served.*member, given = generated.*member;
        if (kept != given) out.push_back(changed(where + " " + key, given, kept));
    });
    const struct {
        const char* name;
        bool same;
    } lists[] = {{"collision", served.collision == generated.collision},
                 {"hurtbox", served.hurtbox == generated.hurtbox},
                 {"attackbox", served.attackbox == generated.attackbox},
                 {"extra1", served.extra1 == generated.extra1},
                 {"extra2", served.extra2 == generated.extra2}};
    for (const auto& list : lists)
        if (!list.same) out.push_back(where + " " + list.name + ": not kept");
}

// Reports the header fields first, then each frame both sides have, prefixed with its frame index.
void sequence_losses(const std::string& where, const SequenceEntry& served, const SequenceEntry& generated,
                     std::vector<std::string>& out) {
    if (served.priority_a != generated.priority_a)
        out.push_back(changed(where + " priority_a", generated.priority_a, served.priority_a));
    if (served.priority_b != generated.priority_b)
        out.push_back(changed(where + " priority_b", generated.priority_b, served.priority_b));
    if (served.looped != generated.looped) out.push_back(changed(where + " looped", generated.looped, served.looped));
    if (served.frames.size() != generated.frames.size())
        out.push_back(changed(where + " frame count", static_cast<int64_t>(generated.frames.size()),
                              static_cast<int64_t>(served.frames.size())));
    // Frames past the shorter list show only in the count line: 5 served and 7 generated give
    // "frame count: 7, kept 5" and frames 0 to 4 compared.
    const size_t both = std::min(served.frames.size(), generated.frames.size());
    for (size_t i = 0; i < both; ++i)
        frame_losses(where + " frame " + std::to_string(i), served.frames[i], generated.frames[i], out);
}

// The alias's target, or nothing when the id is no alias.
std::optional<int32_t> alias_target(const PatternData& data, int32_t id) {
    auto it = data.index.find(id);
    if (it == data.index.end() || !it->second.is_mapping) return std::nullopt;
    return data.mappings[it->second.slot].target;
}

}  // namespace

// Collects every (id, sub) either side reaches, then every alias id either side has; set order
// sorts lines by id and sub, aliases last.
std::vector<std::string> changes_not_kept(const PatternData& served, const PatternData& generated) {
    std::vector<std::string> out;
    // Every subsequence either side reaches by its sequence id.
    std::set<std::pair<int32_t, uint32_t>> places;
    for (const PatternData* data : {&served, &generated})
        for (const auto& [id, entry] : data->index)
            if (!entry.is_mapping)
                for (uint32_t sub = 0, n = data->run_length(entry.first_sequence); sub < n; ++sub) places.insert({id, sub});
    for (const auto& [id, sub] : places) {
        const SequenceEntry* g = generated.find_sequence(id, sub);
        const SequenceEntry* s = served.find_sequence(id, sub);
        // Only in the served data means the generator removed it and the merge kept it; only in
        // the copy, it was added and dropped.
        if (g == nullptr) out.push_back(place(id, sub) + ": removed, kept");
        else if (s == nullptr) out.push_back(place(id, sub) + ": added, dropped");
        else sequence_losses(place(id, sub), *s, *g, out);
    }
    std::set<int32_t> ids;
    for (const PatternData* data : {&served, &generated})
        for (const auto& [id, entry] : data->index)
            if (entry.is_mapping) ids.insert(id);
    for (int32_t id : ids) {
        const auto g = alias_target(generated, id), s = alias_target(served, id);
        // Equal optionals are both empty or name one target, so only differing aliases are
        // reported.
        if (g == s) continue;
        const std::string alias = "alias " + std::to_string(id);
        // Here the optionals differ and g is empty, so s holds a value.
        if (!g) out.push_back(alias + " -> " + std::to_string(*s) + ": removed, kept");
        else out.push_back(alias + " -> " + std::to_string(*g) + (s ? ": re-pointed, dropped" : ": added, dropped"));
    }
    return out;
}

std::map<std::string, std::vector<std::string>>& changes_not_kept_by_name() {
    // Created on first use and kept for the whole run; this file only hands it out.
    static std::map<std::string, std::vector<std::string>> record;
    return record;
}

}  // namespace nextvesk
#endif
