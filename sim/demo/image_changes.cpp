#include "sim/demo/image_changes.h"

#include <algorithm>

#include "sim/host/host_zandu.h"

namespace demo {

namespace {

// The simulator's counters live inside the image but are no host bytes: what the host methods
// count there is neither a mod's write nor something shut-down should restore.
bool simulator_cell(uint32_t address) {
    return address >= sim::kZanduCounterCells && address < sim::kZanduCounterCells + sim::kZanduCounterBytes;
}

// The ranges with the simulator's cells cut out, each piece trimmed to its changed bytes.
std::vector<sim::ByteDiff> host_bytes_only(const std::vector<sim::ByteDiff>& diffs) {
    std::vector<sim::ByteDiff> out;
    for (const auto& d : diffs) {
        size_t i = 0, n = d.after.size();
        while (i < n) {
            while (i < n && (simulator_cell(d.address + static_cast<uint32_t>(i)) || d.before[i] == d.after[i])) ++i;
            size_t end = i;
            while (end < n && !simulator_cell(d.address + static_cast<uint32_t>(end))) ++end;
            size_t last = end;
            while (last > i && d.before[last - 1] == d.after[last - 1]) --last;
            if (last > i)
                out.push_back({d.address + static_cast<uint32_t>(i), {d.before.begin() + i, d.before.begin() + last},
                               {d.after.begin() + i, d.after.begin() + last}});
            i = end;
        }
    }
    return out;
}

}  // namespace

ImageChanges::ImageChanges() : last_(sim::host().snapshot()) {}

std::vector<sim::ByteDiff> ImageChanges::take(const std::string& step) {
    auto diffs = host_bytes_only(sim::host().diff_from(last_));
    for (const auto& d : diffs)
        for (size_t i = 0; i < d.after.size(); ++i)
            if (d.after[i] != d.before[i]) writer_[d.address + static_cast<uint32_t>(i)] = step;
    last_ = sim::host().snapshot();
    return diffs;
}

std::vector<ImageChanges::Left> ImageChanges::left_from_pristine() const {
    std::vector<Left> out;
    for (auto& d : host_bytes_only(sim::host().diff())) {
        Left left{d, {}};
        std::vector<std::string> seen;
        for (uint32_t a = d.address; a < d.address + d.after.size(); ++a) {
            auto w = writer_.find(a);
            if (w == writer_.end() || std::find(seen.begin(), seen.end(), w->second) != seen.end()) continue;
            seen.push_back(w->second);
            left.writers += (left.writers.empty() ? "" : ", ") + w->second;
        }
        out.push_back(std::move(left));
    }
    return out;
}

}  // namespace demo
