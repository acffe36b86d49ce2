/*
 * Holds the host's vanilla select order, the live order the host reads, and a saved copy.
 * set_select_order shapes a script's list so that the live order ends in 20 and fits the fixed
 * storage.
 */
#include "vesk2/roster/select_order.h"

#include "vesk2/config/debug_console.h"

namespace vesk2 {

const std::vector<Character> vanilla_select_order = {9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 15, 16, 17, 18, 19, 10, 11, 12, 13, 14, 20};
SelectOrder select_order = vanilla_select_order;
std::vector<Character> saved_select_order = vanilla_select_order;

SelectOrder& SelectOrder::operator=(const std::vector<Character>& ids) {
    // Copies at most kCapacity ids into the same array, so the address handed to the host stays
    // valid.
    count_ = ids.size() < kCapacity ? ids.size() : kCapacity;
    for (size_t i = 0; i < count_; ++i) ids_[i] = ids[i];
    return *this;
}

void set_select_order(const std::vector<Character>& ids) {
    if (ids.empty()) return;
    std::vector<Character> order = ids;
    if (order.back() != kSelectOrderEnd) order.push_back(kSelectOrderEnd);
    if (order.size() > SelectOrder::kCapacity) {
        debug_print("[warning] select order of %u ids is cut to %u\n", static_cast<unsigned>(order.size()),
                    static_cast<unsigned>(SelectOrder::kCapacity));
        // For example, 300 ids (one more with the added 20) become the first 255 followed by 20:
        // exactly kCapacity.
        order.resize(SelectOrder::kCapacity - 1);
        order.push_back(kSelectOrderEnd);
    }
    select_order = order;
}

}  // namespace vesk2
