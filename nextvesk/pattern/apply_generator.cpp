#include "nextvesk/pattern/apply_generator.h"

#include "host/character_ids.h"
#include "nextvesk/options/balance_settings.h"
#include "nextvesk/pattern/character_names.h"
#include "nextvesk/pattern/merge_losses.h"
#include "nextvesk/pattern/pattern_merge.h"
#include "nextvesk/pattern/pattern_option_edits.h"
#include "nextvesk/script/pattern_generators.h"
#include "nextvesk/script/pattern_lua.h"

namespace nextvesk {

namespace {

using Pattern_Tools::PatternData;
using Pattern_Tools::SequenceEntry;

constexpr int32_t kNadroSourceSequence = 401;
constexpr int32_t kNadroAddedSequence = 411;
constexpr uint32_t kNadroSubsequences = 8;
constexpr uint16_t kNadroAddedPriorityA = 40;
constexpr uint16_t kNadroAddedPriorityB = 50;

}  // namespace

void add_nadro_6c_j6c(PatternData& data) {
    for (uint32_t sub = 0; sub < kNadroSubsequences; ++sub) {
        // A missing subsequence ends the copy: the ones behind it could not be reached anyway,
        // since a sequence's subsequences follow one another.
        const SequenceEntry* source = data.find_sequence(kNadroSourceSequence, sub);
        if (source == nullptr) break;
        const bool looped = source->looped != 0;
        data.add_sequence(kNadroAddedSequence, static_cast<int32_t>(sub), looped, kNadroAddedPriorityA,
                          kNadroAddedPriorityB);
        // Adding may move the entries: look both up again.
        SequenceEntry* added = data.find_sequence(kNadroAddedSequence, sub);
        source = data.find_sequence(kNadroSourceSequence, sub);
        if (added != nullptr && source != nullptr) added->frames = source->frames;
    }
}

bool apply_generator(const std::string& name, PatternData& data) {
    if (!metatables_registered && script_state != nullptr) register_pattern_metatables(script_state);
    const int32_t id = find_character_id(name);
    if (id < 0) return false;
    switch (id) {
    case host::character_ids::vorna: {
        // The generator never edits the real data: only what the merge permits comes back.
        apply_vorna_pattern_options(data);
        PatternData copy = data;
        run_generator(name, copy);
        merge_pattern_data(data, copy);
#ifndef _WIN32
        // For the simulator's demo, which tells the author; the game says nothing.
        changes_not_kept_by_name()[name] = changes_not_kept(data, copy);
#endif
        return true;
    }
    case host::character_ids::nillo:
        apply_nillo_pattern_options(data);
        break;
    case host::character_ids::nadro:
        if (balance_settings.nadro_c_series_enable_6c_j6c) add_nadro_6c_j6c(data);
        break;
    default:
        break;
    }
    return run_generator(name, data);
}

}  // namespace nextvesk
