#pragma once
// vesk2's patch groups: each feature keeps the host bytes it replaced in its own group, so that
// shut-down can take every change back in a fixed order (title group excepted).
#include "vesk2/patch/mem_patcher.h"

namespace vesk2 {

extern KRMemPatcher2 rollback_mod_group;
extern KRMemPatcher2 match_start_group;
extern KRMemPatcher2 session_group;
extern KRMemPatcher2 replay_group;
extern KRMemPatcher title_group;
extern KRMemPatcher roster_group;
extern KRMemPatcher deck_choice_group;
extern KRMemPatcher deck_list_group;
extern KRMemPatcher select_screen_group;
extern KRMemPatcher profile_deck_group_1;
extern KRMemPatcher profile_deck_group_2;  // also holds every nop_fill record

}  // namespace vesk2
