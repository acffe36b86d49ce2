#include "vesk2/roster/select_order.h"

namespace vesk2 {

const std::vector<Character> vanilla_select_order = {9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 15, 16, 17, 18, 19, 10, 11, 12, 13, 14, 20};
std::vector<Character> select_order = vanilla_select_order;
std::vector<Character> saved_select_order = select_order;

void set_select_order(const std::vector<Character>& ids) {
    if (ids.empty()) return;
    select_order.assign(ids.begin(), ids.end());
    if (select_order.back() != kSelectOrderEnd) select_order.push_back(kSelectOrderEnd);
}

}  // namespace vesk2
