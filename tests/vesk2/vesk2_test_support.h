/*
 * Gives vesk2's tests two helpers over the simulated host and the library's globals. code_changes
 * narrows the simulated host's difference from its pristine image to addresses outside
 * host::kData. reset_vesk2_globals puts the configuration, roster, order, handshake and
 * patch-group globals it names back to their load values. A fixture calls it in SetUp after
 * sim::reset_host, so each test starts from the same library state and earlier tests cannot leak
 * into it.
 */
#pragma once
// Shared by vesk2's tests: a scratch folder on disk, the library's globals back at load values, and
// the host code the library changed.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/image.h"
#include "platform/linux/console_control.h"
#include "platform/linux/test_control.h"
#include "sim/host/host_image.h"
#include "tests/support/temp_folder.h"
#include "vesk2/config/debug_console.h"
#include "vesk2/config/mod_paths.h"
#include "vesk2/netplay/rollback_mod.h"
#include "vesk2/netplay/session_handshake.h"
#include "vesk2/patch/current_side.h"
#include "vesk2/patch/match_patches.h"
#include "vesk2/patch/patch_groups.h"
#include "vesk2/roster/deck_choice.h"
#include "vesk2/roster/deck_order.h"
#include "vesk2/roster/default_decks.h"
#include "vesk2/roster/host_registration.h"
#include "vesk2/roster/profile_decks.h"
#include "vesk2/roster/roster.h"
#include "vesk2/roster/select_order.h"
#include "vesk2/startup.h"
#include "vesk2/title_hook.h"
#include "vesk2/version.h"

namespace vesk2_test {

using TempFolder = kr_test::TempFolder;

// Every difference from the pristine image outside the host's writable data.
inline std::vector<sim::ByteDiff> code_changes() {
    std::vector<sim::ByteDiff> out;
    // Any byte that differs inside host::kData is dropped, so what the host writes to its own data
    // does not show up as changed code.
    for (const auto& d : sim::host().diff())
        if (!host::kData.contains(d.address)) out.push_back(d);
    return out;
}

// Every global of the configuration, roster, version and patch groups as at load.
inline void reset_vesk2_globals() {
    using namespace vesk2;
    // Each assignment mirrors a global's initial value. A global added to the library and left out
    // here keeps whatever value the previous test gave it.
    debug_mode = false;
    mod_folder.clear();
    characters_dir.clear();
    nextvesk_path.clear();
    config_path.clear();
    language.clear();
    extra_archives.clear();
    own_version = version_s{};
    changelogs.clear();
    title_text.clear();
    roster = host_roster();
    default_decks.clear();
    deck_order = DeckOrder{};
    // The live select order and the saved copy both go back to vanilla_select_order, so a test
    // that saved an order cannot hand it on to the next test.
    select_order = vanilla_select_order;
    saved_select_order = vanilla_select_order;
    // Each patch group is replaced by a default-constructed one, so any patches it recorded are
    // gone. The title test's count of title_group.patches() starts from this.
    for (KRMemPatcher* g : {&title_group, &roster_group, &deck_choice_group, &deck_list_group, &select_screen_group,
                            &profile_deck_group_1, &profile_deck_group_2})
        *g = KRMemPatcher{};
    // The second kind of group, KRMemPatcher2, is reset the same way.
    for (KRMemPatcher2* g : {&rollback_mod_group, &match_start_group, &session_group, &replay_group}) *g = KRMemPatcher2{};
    uninstall_patches();
    last_match_pair = kNoMatchPair;
    current_side = 0;
    character_count = 0;
    name_table_start = 0;
    deck_owner = deck_array_object = deck_fixed_flag = 0;
    deck_loop_character = 0;
    deck_loop_container = deck_saved_container = 0;
    deck_saved_words = {};
    profile_decks.clear();
    profile_deck_cursor = 0;
    escape_lead_byte_seen = false;
    rollback_base = 0;
    rollback_patched = false;
    rollback_reorder_box_shown = rollback_unsupported_box_shown = false;
    nextvesk_register_generator = nullptr;
    handshake_state = kUndecided;
    spectate_refused = false;
    order_saved = false;
    spectate_requested = false;
    // The simulated console is reset last, after all of the library's own state.
    kr::winsim::reset_console();
}

}  // namespace vesk2_test
