#include "sim/demo/image_changes.h"

#include <algorithm>

namespace demo {

ImageChanges::ImageChanges() : last_(sim::host().snapshot()) {}

std::vector<sim::ByteDiff> ImageChanges::take(const std::string& step) {
    auto diffs = sim::host().diff_from(last_);
    for (const auto& d : diffs)
        for (size_t i = 0; i < d.after.size(); ++i)
            if (d.after[i] != d.before[i]) writer_[d.address + static_cast<uint32_t>(i)] = step;
    last_ = sim::host().snapshot();
    return diffs;
}

std::vector<ImageChanges::Left> ImageChanges::left_from_pristine() const {
    std::vector<Left> out;
    for (auto& d : sim::host().diff()) {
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
