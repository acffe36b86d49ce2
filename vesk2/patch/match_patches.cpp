#include "vesk2/patch/match_patches.h"

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>

#include "vesk2/config/debug_console.h"
#include "vesk2/patch/console_out.h"
#include "vesk2/patch/current_side.h"
#include "vesk2/patch/patch_code_builder.h"
#include "vesk2/patch/patch_file_parser.h"
#include "vesk2/roster/roster.h"

namespace vesk2 {

std::pair<Character, Character> last_match_pair = kNoMatchPair;
std::vector<std::shared_ptr<PatchMap>> installed_patch_sets;

namespace {

const char* const kInstallRule =
    "###########################################################################################\n\n";
const char* const kBlockRule = "=====================================\n";

void print_progress(const std::string& name, size_t inserted, size_t total) {
    // The floor is taken in single precision, as the percentage has always been shown.
    float percent = total == 0 ? 0.0f : std::floor(100.0f * static_cast<float>(inserted) / static_cast<float>(total));
    std::ostringstream out;
    out << kBlockRule << name << ": " << percent << "% completed (" << inserted << "/" << total << ")\n"
        << kBlockRule << "\n";
    print_text(out.str());
}

// The record of an id; an id the roster does not hold (it comes from the host, a peer or a
// replay) reads as an empty record on base 0, and nothing is added for it.
const CharacterRecord& record_of(Character id) {
    static const CharacterRecord kUnknown{};
    auto it = roster.find(id);
    return it == roster.end() ? kUnknown : it->second;
}

// The installed patch whose replaced bytes hold `address` past their first byte. A jump there
// would cut into that patch's entry jump, or into the host code its block returns to; only a
// patch on the very same site stacks soundly (its displaced code is then the other's jump).
const patch_s* covering_patch(uint32_t address, const PatchMap& current) {
    auto covers = [address](const patch_s& p) {
        return p.installed && address > p.address && address - p.address < p.displaced_length;
    };
    for (const auto& set : installed_patch_sets)
        for (const auto& [key, patch] : *set)
            if (covers(*patch)) return patch.get();
    for (const auto& [key, patch] : current)
        if (covers(*patch)) return patch.get();
    return nullptr;
}

std::string hex_address(uint32_t address) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%x", address);
    return buf;
}

}  // namespace

bool install_patches(Character id, bool guarded) {
    print_text(kInstallRule);
    const CharacterRecord& record = record_of(id);
    auto patches = std::make_shared<PatchMap>();
    if (!parse_file(*patches, record.asm_path)) return false;

    // A patch may cover bytes an installed patch already changed (a host character's file and
    // an added character's on the same base): its displaced code is then that patch's jump, so
    // the side it does not guard runs the other patch. Removal newest first undoes both.
    size_t inserted = 0;
    for (auto& [key, patch] : *patches) {
        if (const patch_s* other = covering_patch(patch->address, *patches)) {
            print_text("[warning] the site lies inside the patch at " + hex_address(other->address) + "\n" +
                       hex_address(patch->address) + " = " + patch->function_name + " : " +
                       std::to_string(patch->space_size) + "\n\n");
            continue;
        }
        if (prepare_patch(patch) && insert_patch(patch, guarded, true)) ++inserted;
    }
    print_progress(record.name, inserted, patches->size());
    if (inserted == 0) return false;
    installed_patch_sets.push_back(std::move(patches));
    return true;
}

void uninstall_patches() {
    // The last installed first: a later patch's kept bytes may hold an earlier patch's jump. A
    // patch whose bytes cannot go back stays, with the code its jump still enters, for the next try.
    std::vector<std::shared_ptr<PatchMap>> stuck;
    for (auto set = installed_patch_sets.rbegin(); set != installed_patch_sets.rend(); ++set) {
        auto kept = std::make_shared<PatchMap>();
        for (auto it = (*set)->rbegin(); it != (*set)->rend(); ++it)
            if (it->second->installed && !remove_patch(it->second)) kept->emplace(it->first, it->second);
        if (!kept->empty()) stuck.insert(stuck.begin(), std::move(kept));
    }
    installed_patch_sets = std::move(stuck);
}

void on_match_start(Character p1, Character p2) {
    if (last_match_pair == std::make_pair(p1, p2)) return;
    last_match_pair = {p1, p2};
    uninstall_patches();
    if (p1 == p2) {
        install_patches(p1, false);
        return;
    }
    int32_t base1 = record_of(p1).base_id;
    int32_t base2 = record_of(p2).base_id;
    if (base1 != base2) {
        install_patches(p1, false);
        install_patches(p2, false);
        return;
    }
    if (p1 >= kHostCharacterCount && p2 >= kHostCharacterCount) {
        if (debug_mode)
            std::printf("Characters based on same character are not supported yet. Wait for the next version!\n");
        return;
    }
    current_side = 0;
    install_patches(p1, true);
    current_side = 1;
    install_patches(p2, true);
}

void check_all_patch_files() {
    for (const auto& [id, record] : roster) {
        if (id < kHostCharacterCount) continue;
        print_text(kInstallRule);
        PatchMap patches;
        if (!parse_file(patches, record.asm_path)) continue;
        size_t built = 0;
        for (auto& [key, patch] : patches)
            if (prepare_patch(patch) && insert_patch(patch, false, false)) ++built;
        print_progress(record.name, built, patches.size());
    }
}

}  // namespace vesk2
