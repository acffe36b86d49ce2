#pragma once
// The per-character hook sets the balance installer runs, each once, in its block order. A set is
// an installer of its own or an inline block of the balance installer; both take nothing. Each is
// defined in its set's own file under characters/.
#include <span>

namespace nextvesk::balance {

// Installers of their own.
void install_nadro_patches();
void install_lumeri_patches();
void install_gilmo_patches();
void install_wistel_patches();
void install_nillo_patches();
void install_jorvi_patches();
void install_vorna_c_series_patches();
void install_vorna_b_series_patches();

// Inline blocks (pelvo's override object is installed by the block itself, before these).
void install_pelvo_block_patches();
void install_bessa_block_patches();
void install_ostrel_block_patches();
void install_hobra_block_patches();
void install_mabrun_block_patches();
void install_sotka_block_patches();
void install_kembo_block_patches();
void install_dervil_block_patches();
void install_opik_block_patches();
void install_korrish_block_patches();
void install_zandu_block_patches();

// The vorna block's own patch groups around the shared steps, each in a file of its own under
// characters/vorna/, called by the block in this order after the shared steps.
void install_vorna_movement_patches();
void install_vorna_doll_skill_patches();
void install_vorna_attack_patches();
// The B-series group; its j2B and j8B rows run install_vorna_b_series_patches, at most once.
void install_vorna_b_series_group_patches();
void install_vorna_special_move_patches();

// The vorna block's steps in the order it runs them (shared steps and vorna's own groups).
using VornaStep = void (*)();
std::span<const VornaStep> vorna_block_steps();

}  // namespace nextvesk::balance
