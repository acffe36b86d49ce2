#include "nextvesk/pattern/pattern_data.h"

#include <utility>

namespace Pattern_Tools {

uint32_t PatternData::run_length(uint32_t first) const {
    const size_t n = sequences.size();
    if (first >= n) return 0;
    uint32_t length = 1;
    while (first + length < n && sequences[first + length].continues_run) ++length;
    return length;
}

SequenceEntry* PatternData::sequence_at(uint32_t i) { return i < sequences.size() ? &sequences[i] : nullptr; }

std::optional<uint32_t> PatternData::resolve_first(int32_t id) const {
    auto it = index.find(id);
    // An alias follows its target as the target is now: a target added again after the alias was
    // made is reached through it, not the old entries the writer no longer writes. A chain that
    // loops or ends at an id the index lacks resolves to nothing.
    for (size_t hops = 0; it != index.end() && it->second.is_mapping; ++hops) {
        if (hops > index.size() || it->second.slot >= mappings.size()) return std::nullopt;
        it = index.find(mappings[it->second.slot].target);
    }
    if (it == index.end()) return std::nullopt;
    return it->second.first_sequence;
}

SequenceEntry* PatternData::find_sequence(int32_t id, uint32_t sub) {
    return const_cast<SequenceEntry*>(std::as_const(*this).find_sequence(id, sub));
}

const SequenceEntry* PatternData::find_sequence(int32_t id, uint32_t sub) const {
    const std::optional<uint32_t> resolved = resolve_first(id);
    if (!resolved) return nullptr;
    const uint32_t first = *resolved;
    if (first >= sequences.size()) return nullptr;
    // Walk the run instead of adding sub blindly: a sub past the last subsequence must not reach
    // the entries of the next move.
    uint32_t k = first;
    for (uint32_t s = 0; s < sub; ++s) {
        ++k;
        if (k >= sequences.size() || !sequences[k].continues_run) return nullptr;
    }
    return &sequences[k];
}

Frame* PatternData::find_frame(int32_t id, uint32_t sub, uint32_t i) {
    SequenceEntry* entry = find_sequence(id, sub);
    if (!entry || i >= entry->frames.size()) return nullptr;
    return &entry->frames[i];
}

bool PatternData::add_sequence(int32_t id, int32_t sub, bool looped, uint16_t priority_a, uint16_t priority_b) {
    if (id < 0 || sub < 0) return false;
    SequenceEntry entry;
    entry.id = sub == 0 ? id : kFollowingSubsequence;
    entry.priority_a = priority_a;
    entry.priority_b = priority_b;
    entry.looped = looped ? 1 : 0;
    if (sub > 0 && !sequences.empty()) {
        // It continues a run only when it is the next subsequence of the sequence that id
        // currently designates and that run ends at the last entry.
        auto it = index.find(id);
        if (it != index.end() && !it->second.is_mapping) {
            const uint32_t first = it->second.first_sequence;
            const uint32_t length = run_length(first);
            entry.continues_run = length != 0 && first + length == sequences.size() && length == static_cast<uint32_t>(sub);
        }
    }
    sequences.push_back(std::move(entry));
    if (sub == 0) {
        const auto p = static_cast<uint32_t>(sequences.size() - 1);
        index[id] = SequenceIndexEntry{false, p, p};
    }
    return true;
}

bool PatternData::add_mapping(int32_t id, int32_t target) {
    if (id < 0) return false;
    auto t = index.find(target);
    if (t == index.end()) return false;
    const uint32_t first = t->second.first_sequence;
    mappings.push_back(Mapping{id, target});
    index[id] = SequenceIndexEntry{true, static_cast<uint32_t>(mappings.size() - 1), first};
    return true;
}

bool PatternData::is_mapping(int32_t id) const {
    if (id < 0) return false;
    auto it = index.find(id);
    return it != index.end() && it->second.is_mapping;
}

void PatternData::remove_mapping(int32_t id) {
    auto it = index.find(id);
    if (it != index.end() && it->second.is_mapping) index.erase(it);
}

void PatternData::build_index() {
    index.clear();
    for (uint32_t i = 0; i < sequences.size(); ++i)
        if (sequences[i].id != kFollowingSubsequence) index[sequences[i].id] = SequenceIndexEntry{false, i, i};
    // Mappings after all sequences, in file order: one may target a mapping that stands before it.
    for (uint32_t m = 0; m < mappings.size(); ++m) {
        const Mapping& map = mappings[m];
        if (index.empty() || index.count(map.id)) continue;
        auto t = index.find(map.target);
        if (t == index.end()) continue;
        index[map.id] = SequenceIndexEntry{true, m, t->second.first_sequence};
    }
}

}  // namespace Pattern_Tools
