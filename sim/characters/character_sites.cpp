#include "sim/characters/character_sites.h"

namespace sim {

// In the balance installer's block order, so a site two sets share holds the later set's code.
void place_character_sites() {
    place_vorna_movement_sites();
    place_vorna_c_series_sites();
    place_vorna_c_doll_sites();
    place_vorna_doll_skills_sites();
    place_vorna_attacks_sites();
    place_vorna_b_series_sites();
    place_vorna_special_moves_sites();
    place_nadro_sites();
    place_pelvo_sites();
    place_lumeri_sites();
    place_bessa_sites();
    place_ostrel_sites();
    place_gilmo_sites();
    place_hobra_sites();
    place_mabrun_sites();
    place_wistel_sites();
    place_sotka_sites();
    place_kembo_sites();
    place_dervil_sites();
    place_nillo_sites();
    place_opik_sites();
    place_korrish_sites();
    place_zandu_balance_sites();
    place_jorvi_sites();
}

}  // namespace sim
