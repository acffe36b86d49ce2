#pragma once
// The 4-byte version record peers and replays compare, its text form, and the script functions
// that set this installation's version and the characters' changelogs.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "vesk2/roster/character.h"

namespace vesk2 {

struct version_s {
    uint8_t kind = 0xD3;
    uint8_t major = 0;
    uint8_t minor = 0;
    int8_t letter = 0;  // 0 for none, otherwise a lower-case letter
};
static_assert(sizeof(version_s) == 4);

inline constexpr uint8_t kVersionKind = 0xD3;

extern version_s own_version;
extern std::map<Character, std::vector<version_s>> changelogs;

// Writes major and minor, and the letter only when the text ends in one; the kind byte stays.
void parse_version(std::string_view text, version_s& record);
std::string format_version(const version_s& record);
bool version_equal(const version_s& a, const version_s& b);
bool version_greater(const version_s& a, const version_s& b);

// What the script's optional second argument of set_version says about the title suffix.
enum class TitleSuffix { keep, remove };

// Sets own_version from `text` (a text without a letter keeps the letter already set) and
// installs or removes the title hook.
void set_version(std::string_view text, TitleSuffix suffix);
void set_changelog(Character id, const std::vector<std::string>& texts);

}  // namespace vesk2
