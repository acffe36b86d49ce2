#include "nextvesk/pattern/character_names.h"

#include <algorithm>
#include <iterator>

namespace nextvesk {

namespace {

// The host's characters in id order. "tobrak" and "common" are not playable and not protected.
constexpr const char* kHostCharacters[] = {
    "nadro",  "pelvo", "lumeri", "vorna", "korrish", "bessa",  "ostrel", "fenwa", "gilmo", "hobra",  "opik",
    "zandu",  "dervil", "uvan",  "mabrun", "wistel", "sotka", "jorvi",  "nillo", "kembo", "tobrak", "common",
};
static_assert(std::size(kHostCharacters) == kFirstAddedCharacterId);

// Ids 0-19, then one name the host reserves.
constexpr int32_t kProtectedHostIds = 20;
constexpr const char* kReservedName = "vissel";

struct NameTable {
    std::map<std::string, int32_t> ids;
    std::map<int32_t, std::string> names;
    NameTable() {
        for (int32_t id = 0; id < kFirstAddedCharacterId; ++id) {
            ids.emplace(kHostCharacters[id], id);
            names.emplace(id, kHostCharacters[id]);
        }
    }
};

NameTable& table() {
    static NameTable t;
    return t;
}

// Built at load time, before any other code of the module runs.
[[maybe_unused]] const NameTable& built_at_load = table();

}  // namespace

std::map<std::string, int32_t>& character_ids() { return table().ids; }
std::map<int32_t, std::string>& character_names() { return table().names; }

int32_t find_character_id(const std::string& name) {
    auto it = character_ids().find(name);
    return it == character_ids().end() ? -1 : it->second;
}

bool register_character_id(const std::string& name, int32_t id) {
    if (character_ids().count(name) || character_names().count(id)) return false;
    character_ids().emplace(name, id);
    character_names().emplace(id, name);
    return true;
}

bool is_protected_name(const std::string& name) {
    if (name == kReservedName) return true;
    auto it = std::find(std::begin(kHostCharacters), std::begin(kHostCharacters) + kProtectedHostIds, name);
    return it != std::begin(kHostCharacters) + kProtectedHostIds;
}

}  // namespace nextvesk
