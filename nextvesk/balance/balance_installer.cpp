// The balance installer: the host ranges made writable, the blocks in their fixed order, the
// protections put back, and the rows that could not be written reported.
#include <string>
#include <vector>

#include "host/writable_ranges.h"
#include "nextvesk/balance/character_installers.h"
#include "nextvesk/balance/dispatch_tables.h"
#include "nextvesk/balance/override_objects.h"
#include "nextvesk/balance/patch_rows.h"
#include "nextvesk/balance/system_hooks.h"
#include "nextvesk/module_seams.h"
#include "platform/win.h"

namespace nextvesk {

namespace balance {

namespace {

// The vorna block's steps, in their order: the shared steps around vorna's own patch groups.
constexpr VornaStep kVornaBlock[] = {
    install_dispatchers,                   // 1, 2: dispatch stubs, the wrapper slot
    install_vorna_override,                // 3
    install_vorna_movement_patches,        // 4
    install_vorna_c_series_patches,
    install_sequence_wrappers,             // 5
    install_spirit_usage_handler,          // 6
    install_vorna_doll_skill_patches,      // 7
    install_vorna_attack_patches,          // 8
    install_vorna_b_series_group_patches,  // 9
    install_vorna_special_move_patches,    // 10
};

// Skipped whole when no patch level is chosen: no dispatcher, wrapper, override, vorna patch or
// spirit handler.
void install_vorna_block() {
    if (balance_settings.vorna_patch_level.empty()) return;
    for (VornaStep step : kVornaBlock) step();
}

void install_pelvo_block() {
    install_pelvo_override();
    install_pelvo_block_patches();
}

using Block = void (*)();
constexpr Block kBlocks[] = {
    install_vorna_block,          // 1
    install_nadro_patches,        // 2
    install_pelvo_block,          // 3
    install_lumeri_patches,       // 4
    install_bessa_block_patches,  // 5
    install_ostrel_block_patches, // 6
    install_gilmo_patches,        // 7
    install_hobra_block_patches,  // 8
    install_mabrun_block_patches, // 9
    install_wistel_patches,       // 10
    install_sotka_block_patches,  // 11
    install_kembo_block_patches,  // 12
    install_dervil_block_patches, // 13
    install_nillo_patches,        // 14
    install_opik_block_patches,   // 15
    install_korrish_block_patches,// 16
    install_zandu_block_patches,  // 17
    install_jorvi_patches,        // 18
    install_system_patches,       // 19
};

// A set the writer had to leave out is a fault of this module, not of the game: say which set and
// which row, so it is not lost as a silently missing hook.
void report_install_faults() {
    const std::vector<std::string>& faults = install_faults();
    if (faults.empty()) return;
    std::string text = "Some balance hook sets could not be installed; each keeps the game's code whole:";
    for (const std::string& f : faults) text += "\n" + f;
    MessageBoxA(nullptr, text.c_str(), "Error", MB_ICONERROR);
}

}  // namespace

std::span<const VornaStep> vorna_block_steps() { return kVornaBlock; }

}  // namespace balance

void install_balance_patches() {
    // Code, data, read-only data, in this order; each range's own protections come back when the
    // guard ends, also after a failure.
    host::WritableRanges writable({host::kCode, host::kData, host::kReadOnlyData});
    if (!writable.ok()) {
        // Nothing is written into a range that could not be opened: the game runs unbalanced
        // rather than half-patched.
        MessageBoxA(nullptr, "The game's code could not be made writable; the balance patches were not installed.",
                    "Error", MB_ICONERROR);
        return;
    }
    balance::clear_install_faults();
    for (balance::Block block : balance::kBlocks) block();
    balance::report_install_faults();
    FlushInstructionCache(GetCurrentProcess(), reinterpret_cast<LPCVOID>(static_cast<uintptr_t>(host::kCode.start)),
                          host::kCode.length);
}

}  // namespace nextvesk
