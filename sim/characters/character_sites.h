#pragma once
// The host code at each character hook set's sites, one file per set under sim/characters/, so that
// sets are added side by side. Each placer writes its set's displaced instructions, immediates and
// operands, and routes the host routines only that set calls to their fakes.
#include <cstdint>

namespace sim {

// Called from build_host_content, after the shared balance sites.
void place_character_sites();

void place_vorna_movement_sites();
void place_vorna_c_series_sites();
void place_vorna_c_doll_sites();
void place_vorna_doll_skills_sites();
void place_vorna_attacks_sites();
void place_vorna_b_series_sites();
void place_vorna_b_direct_shots_sites();  // called by place_vorna_b_series_sites
void place_vorna_b_orbits_sites();  // called by place_vorna_b_series_sites
void place_vorna_special_moves_sites();
void place_nadro_sites();
void place_pelvo_sites();
void place_lumeri_sites();
void place_bessa_sites();
void place_ostrel_sites();
void place_gilmo_sites();
void place_hobra_sites();
void place_mabrun_sites();
void place_wistel_sites();
void place_sotka_sites();
void place_kembo_sites();
void place_dervil_sites();
void place_nillo_sites();
void place_opik_sites();
void place_korrish_sites();
void place_zandu_balance_sites();
void place_jorvi_sites();

// mov ax, imm16 with its immediate at `immediate` (the word an immediate row rewrites).
void place_imm16(uint32_t immediate, uint16_t value);

}  // namespace sim
