/*
 * Defines the features' patch groups as globals: four KRMemPatcher2 groups and seven KRMemPatcher
 * groups.
 */
#include "vesk2/patch/patch_groups.h"

namespace vesk2 {

KRMemPatcher2 rollback_mod_group;
KRMemPatcher2 match_start_group;
KRMemPatcher2 session_group;
KRMemPatcher2 replay_group;
KRMemPatcher title_group;
KRMemPatcher roster_group;
KRMemPatcher deck_choice_group;
KRMemPatcher deck_list_group;
KRMemPatcher select_screen_group;
KRMemPatcher profile_deck_group_1;
KRMemPatcher profile_deck_group_2;

}  // namespace vesk2
