// The dial-A rebuild that vorna's alternative 5A and 4A use: the target takes over the source's
// frames and is cut to the timing those options want.
#include "nextvesk/pattern/pattern_option_edits.h"

namespace nextvesk {

namespace {

constexpr uint32_t kUnsetOnRebuild = 0x40;

void set_durations(std::vector<Pattern_Tools::Frame>& frames, uint32_t first, uint32_t last, uint16_t duration) {
    for (uint32_t i = first; i <= last && i < frames.size(); ++i) frames[i].duration = duration;
}

}  // namespace

void rebuild_dial_frames(const Pattern_Tools::SequenceEntry& source, Pattern_Tools::SequenceEntry& target) {
    auto& frames = target.frames;
    const size_t target_count = frames.size();  // counted at the start
    for (size_t i = 0; i < source.frames.size(); ++i) {
        if (i < target_count) frames[i] = source.frames[i];
        else frames.insert(frames.begin() + static_cast<std::ptrdiff_t>(i), source.frames[i]);
    }
    set_durations(frames, 0, 3, 2);
    set_durations(frames, 4, 6, 3);
    set_durations(frames, 10, 13, 4);
    // Each position counted after the removal before it.
    for (size_t position : {7u, 8u, 9u})
        if (frames.size() > position) frames.erase(frames.begin() + static_cast<std::ptrdiff_t>(position));
    for (auto& f : frames) f.fflags &= ~kUnsetOnRebuild;
}

}  // namespace nextvesk
