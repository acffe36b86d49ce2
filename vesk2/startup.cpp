#include "vesk2/startup.h"

#include <cstring>
#include <exception>
#include <vector>

#include "hook/detour.h"
#include "host/digest.h"
#include "host/vesk2_sites.h"
#include "vesk2/config/config_script.h"
#include "vesk2/config/debug_console.h"
#include "vesk2/config/mod_paths.h"
#include "vesk2/load_library_detour.h"
#include "vesk2/netplay/replay_labels.h"
#include "vesk2/netplay/rollback_mod.h"
#include "vesk2/netplay/session_handshake.h"
#include "vesk2/patch/match_hooks.h"
#include "vesk2/patch/match_patches.h"
#include "vesk2/patch/patch_groups.h"
#include "vesk2/roster/deck_choice.h"
#include "vesk2/roster/host_registration.h"
#include "vesk2/roster/profile_decks.h"
#include "vesk2/roster/roster.h"
#include "vesk2/roster/select_order.h"
#include "vesk2/roster/select_screen.h"
#include "vesk2/version.h"

namespace vesk2 {

RegisterGeneratorFn nextvesk_register_generator = nullptr;
FARPROC read_file_function = nullptr;

namespace sites = host::vesk2_sites;

namespace {

constexpr DWORD kModulePathCapacity = 1024;
constexpr size_t kLongestModulePath = 32768;

using NextVeskInitializeFn = bool(__cdecl*)(HMODULE, HMODULE);

// Loads NextVesk (or finds the one the mod loader loaded) and binds its generator registration.
// False: start-up stops here.
bool bind_nextvesk() {
    HMODULE module = LoadLibraryExW(nextvesk_path.c_str(), nullptr, 0);
    if (module != nullptr) {
        FARPROC initialize = GetProcAddress(module, "Initialize");
        if (initialize == nullptr) return false;
        nextvesk_register_generator =
            reinterpret_cast<RegisterGeneratorFn>(GetProcAddress(module, "register_pattern_generator_with_id"));
        if (nextvesk_register_generator == nullptr) {
            debug_print("[error] Update NextVesk version\n");
            return false;
        }
        reinterpret_cast<NextVeskInitializeFn>(initialize)(module, module);
        return true;
    }
    // A NextVesk the mod loader loaded itself, under its file name; it is initialised already.
    module = GetModuleHandleA("NextVesk.dat");
    if (module == nullptr) {
        debug_print("[error] NextVesk is not found\n");
        return false;
    }
    nextvesk_register_generator =
        reinterpret_cast<RegisterGeneratorFn>(GetProcAddress(module, "register_pattern_generator_with_id"));
    if (nextvesk_register_generator == nullptr) debug_print("[error] Update NextVesk version\n");
    return true;
}

void attach_load_library_detour() {
    namespace detour = hook::detour;
    detour::restore_after_with();
    detour::transaction_begin();
    detour::update_thread(GetCurrentThread());
    detour::attach(detour::pointer_of(&true_load_library), reinterpret_cast<void*>(&load_library_detour));
    detour::transaction_commit();
}

void detach_load_library_detour() {
    namespace detour = hook::detour;
    detour::transaction_begin();
    detour::update_thread(GetCurrentThread());
    detour::detach(detour::pointer_of(&true_load_library), reinterpret_cast<void*>(&load_library_detour));
    detour::transaction_commit();
}

}  // namespace

bool check_version(const uint8_t* digest) {
    // A loader that hands no digest has not told us the host build: refuse it like a wrong one.
    if (digest == nullptr) return false;
    for (int i = 0; i < 4; ++i) {
        uint32_t got, want;
        std::memcpy(&got, digest + 4 * i, 4);
        std::memcpy(&want, host::kExpectedDigest.data() + 4 * i, 4);
        if (got != want) return false;
    }
    return true;
}

void init_paths(HMODULE module) {
    // A module path that fills the buffer was cut: ask again with more room rather than take a
    // cut path for the mod folder.
    std::vector<wchar_t> buffer(kModulePathCapacity, L'\0');
    for (;;) {
        DWORD n = GetModuleFileNameW(module, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (n < buffer.size() || buffer.size() >= kLongestModulePath) break;
        buffer.assign(buffer.size() * 2, L'\0');
    }
    PathRemoveFileSpecW(buffer.data());
    mod_folder = buffer.data();
    config_path = resolve_mod_relative_path(std::wstring(L".\\config\\vesk2.lua"));
    set_characters_dir(".\\characters");
    try {
        set_nextvesk_path(".\\NextVesk.dat");
    } catch (const std::exception&) {
        // The path is kept; a file-system error there shows when NextVesk is bound.
    }
    set_version("1.0", TitleSuffix::keep);
}

void init_mod(HMODULE module) {
    init_paths(module);
    run_config(config_path);
    if (!bind_nextvesk()) return;

    install_roster_patches();
    if (debug_mode) check_all_patch_files();

    attach_load_library_detour();

    install_match_start_hooks();

    install_session_hooks();

    uint8_t count = roster_count();
    deck_choice_group.write(sites::deck_choice_jump, sites::deck_choice_jump_bytes, sizeof sites::deck_choice_jump_bytes);
    deck_choice_group.write_value(sites::deck_loop_count, count);
    install_deck_choice_hooks();

    install_deck_list_hooks();

    install_profile_deck_patches();

    read_file_function = GetProcAddress(LoadLibraryA("KernelBase.dll"), "ReadFile");
    // Systems without KernelBase.dll (or without the export there) have kernel32's.
    if (read_file_function == nullptr) read_file_function = GetProcAddress(GetModuleHandleA("kernel32.dll"), "ReadFile");

    install_replay_hooks();

    uint32_t order = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(select_order.data()));
    select_screen_group.write_value(sites::select_order_operand, order);
    install_select_screen_hooks();
}

void at_exit() {
    // Groups that write the same host bytes must come out in the reverse of the order they went
    // in. The roster group goes in first (its count byte at 0x441158 is written again by the
    // second profile-deck group), so it comes out last; per-match patches go in last of all (a
    // patch file may cover a fixed group's bytes), so they come out first.
    uninstall_patches();
    match_start_group.restore_all();
    detach_load_library_detour();
    remove_rollback_patches();
    session_group.restore_all();
    deck_choice_group.restore_all();
    deck_list_group.restore_all();
    profile_deck_group_1.restore_all();
    profile_deck_group_2.restore_all();
    replay_group.restore_all();
    select_screen_group.restore_all();
    roster_group.restore_all();
    roster.clear();
    select_order.clear();
}

}  // namespace vesk2
