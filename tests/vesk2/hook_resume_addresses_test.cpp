// Every hook that takes the place of the host bytes it covers goes on right after them. The tests
// that run a hook stop where its resume address says, and the simulator lays its host code out by
// the same constants, so a resume address one byte off would pass there; here it must agree with
// its site and the length of the site's jump.
#include <gtest/gtest.h>

#include "host/deck_sites.h"
#include "host/profile_deck_sites.h"
#include "host/replay_sites.h"
#include "host/rollback_sites.h"
#include "host/roster_sites.h"
#include "host/select_screen_sites.h"
#include "host/session_sites.h"
#include "host/vesk2_sites.h"

namespace {

// One host site as its header declares it: where the hook's jump goes in, how many host bytes it
// covers, and where the hook returns to.
struct Hook {
    const char* name;
    uint32_t site, length, resume;
};

// The simulator builds its host code from these same constants, so only this arithmetic check ties
// each resume address to its site. A resume one byte off would enter the host's code in the wrong
// place.
TEST(HookResumeAddresses, EachHookGoesOnRightAfterTheBytesItCovers) {
    namespace deck = host::deck_sites;
    namespace profile = host::profile_deck_sites;
    namespace replay = host::replay_sites;
    namespace rollback = host::rollback_sites;  // offsets from the module's base
    namespace roster = host::roster_sites;
    namespace select = host::select_screen_sites;
    namespace session = host::session_sites;
    namespace title = host::vesk2_sites;
    // For example, a site at 0x400000 that covers 7 bytes must resume at 0x400007. The rollback
    // entries are named as offsets and lengths but obey the same rule.
    const Hook hooks[] = {
        {"title", title::title_site, title::title_site_length, title::title_resume},
        {"deck owner", deck::owner_site, deck::owner_site_length, deck::owner_resume},
        {"deck array start", deck::array_start_site, deck::array_start_site_length, deck::array_start_resume},
        {"deck array step", deck::array_step_site, deck::array_step_site_length, deck::array_step_resume},
        {"deck lookup", deck::lookup_site, deck::lookup_site_length, deck::lookup_resume},
        {"deck second lookup", deck::second_lookup_site, deck::second_lookup_site_length, deck::second_lookup_resume},
        {"deck load step", deck::load_step_site, deck::load_step_site_length, deck::load_step_resume},
        {"deck order", profile::deck_order_site, profile::deck_order_site_length, profile::deck_order_resume},
        {"profile loop", profile::profile_loop_site, profile::profile_loop_site_length, profile::profile_loop_resume},
        {"profile copy", profile::profile_copy_site, profile::profile_copy_site_length, profile::profile_copy_resume},
        {"profile entry", profile::entry_site, profile::entry_site_length, profile::entry_resume},
        {"empty profile entry", profile::empty_entry_site, profile::empty_entry_site_length, profile::empty_entry_resume},
        {"base id", roster::base_id_site, roster::base_id_site_length, roster::base_id_resume},
        {"name table", roster::name_table_site, roster::name_table_site_length, roster::name_table_resume},
        {"receive", session::receive_site, session::receive_site_length, session::receive_resume},
        {"connect", session::connect_site, session::connect_site_length, session::connect_resume},
        {"connect end", session::connect_end_site, session::connect_end_site_length, session::connect_end_resume},
        {"replay stamp", replay::stamp_site, replay::stamp_site_length, replay::stamp_resume},
        {"replay playback", replay::playback_site, replay::playback_site_length, replay::playback_resume},
        {"replay label", replay::label_site, replay::label_site_length, replay::label_resume},
        {"replay colour", replay::colour_site, replay::colour_site_length, replay::colour_resume},
        {"rollback character id", rollback::character_id_offset, rollback::character_id_length,
         rollback::character_id_resume},
        {"rollback id compare", rollback::id_compare_offset, rollback::id_compare_length, rollback::id_compare_resume},
        {"rollback capture", rollback::capture_offset, rollback::capture_length, rollback::capture_resume},
    };
    // The name is streamed into the failure message, so a wrong entry shows its label rather than
    // its index.
    for (const Hook& h : hooks) EXPECT_EQ(h.resume, h.site + h.length) << h.name;

    // The select-screen header keeps each hook in a HookSite struct with its own site, length and
    // resume, so these entries are checked from those structs directly.
    const select::HookSite select_hooks[] = {select::name_item,    select::name_sprite, select::slot_sprite,
                                             select::slot_select,  select::compare,     select::order_length,
                                             select::spacing,      select::list_place,  select::cursor_item,
                                             select::list_entry,   select::list_sprite};
    // These entries carry no names, so a failure prints the site address in hex instead.
    for (const select::HookSite& h : select_hooks) EXPECT_EQ(h.resume, h.site + h.length) << std::hex << h.site;
}

}  // namespace
