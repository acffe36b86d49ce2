#pragma once
// Per-match patch code: the patch files of the two characters of a match are in the host only
// while that pair plays. When the pair changes, every installed patch comes out and the new
// pair's go in, guarded by player side when both sides share host code.
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "vesk2/patch/patch_types.h"
#include "vesk2/roster/character.h"

namespace vesk2 {

// The pair on_match_start last ran for; (99999, 99999) at load, so the first match is a change.
inline constexpr std::pair<Character, Character> kNoMatchPair{99999, 99999};
extern std::pair<Character, Character> last_match_pair;
// Installed patch maps in the order of installation; each owns its patches and their code.
extern std::vector<std::shared_ptr<PatchMap>> installed_patch_sets;

// Installs the patch file of `id`; true when at least one patch went in.
bool install_patches(Character id, bool guarded);
// Removes every installed patch, the last installed first, and frees their code; a patch whose
// bytes cannot go back keeps its code and stays listed.
void uninstall_patches();
void on_match_start(Character p1, Character p2);
// The debug self-test: builds every added character's patches without touching the host.
void check_all_patch_files();

}  // namespace vesk2
