#pragma once
// The character name table: the host's 22 characters by name and id, extended by the ids that
// added characters register with their generators, and the names no added character may take.
#include <cstdint>
#include <map>
#include <string>

namespace nextvesk {

// Ids 0-21 belong to the host; an added character's id starts here.
inline constexpr int32_t kFirstAddedCharacterId = 22;

// name -> id, and its mirror id -> name. Filled with the host's pairs before any other code of
// the module runs.
std::map<std::string, int32_t>& character_ids();
std::map<int32_t, std::string>& character_names();

// The id of the name, or -1.
int32_t find_character_id(const std::string& name);
// False, and nothing changes, when the name or the id is taken already.
bool register_character_id(const std::string& name, int32_t id);
// The host's playable characters and one reserved name: exact, case-sensitive comparison.
bool is_protected_name(const std::string& name);

}  // namespace nextvesk
