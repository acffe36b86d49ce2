#pragma once
// The order of the character-select screen. The host is handed the address of the first element
// once, at start-up, so the storage never shrinks or moves afterwards.
#include <vector>

#include "vesk2/roster/character.h"

namespace vesk2 {

inline constexpr Character kSelectOrderEnd = 20;

extern const std::vector<Character> vanilla_select_order;
extern std::vector<Character> select_order;
extern std::vector<Character> saved_select_order;

// An empty list changes nothing; otherwise the ids, followed by 20 unless they end in it.
void set_select_order(const std::vector<Character>& ids);

}  // namespace vesk2
