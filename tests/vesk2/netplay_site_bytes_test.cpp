// The bytes the session, replay, select-screen and deck-list groups write at each host site:
// the opcode, the padding up to the site's length, and nothing past it. (Running the hooks proves
// where their jumps lead; these tables prove how much of the host each one covers.)
#include <gtest/gtest.h>

#include <cstring>

#include "hook/code_writer.h"
#include "host/replay_sites.h"
#include "host/select_screen_sites.h"
#include "host/session_sites.h"
#include "sim/host/host_image.h"
#include "vesk2/netplay/replay_labels.h"
#include "vesk2/netplay/session_handshake.h"
#include "vesk2/roster/select_screen.h"
#include "vesk2_test_support.h"

namespace {

// One site's expected cover: the opcode in its first byte and the number of bytes it fills.
struct SiteBytes {
    uint32_t site;
    uint32_t length;
    uint8_t opcode;  // 0xE9 jump, 0xE8 call
};

// Destination of the E8 or E9 at site. The signed displacement counts from the end of the 5-byte
// instruction, and unsigned wrap handles backward targets: rel -0x10 at 0x1000 gives 0xFF5.
uint32_t rel32_target(uint32_t site) {
    int32_t rel;
    std::memcpy(&rel, hook::read_bytes(site + 1, 4).data(), 4);
    return site + 5 + static_cast<uint32_t>(rel);
}

// All four groups go in on a fresh host, and every site is then read with the others in place.
TEST(NetplaySiteBytes, EachSiteIsCoveredExactlyToItsLength) {
    sim::reset_host();
    vesk2_test::reset_vesk2_globals();
    vesk2::install_session_hooks();
    vesk2::install_replay_hooks();
    vesk2::install_deck_list_hooks();
    vesk2::install_select_screen_hooks();

    namespace session = host::session_sites;
    namespace replay = host::replay_sites;
    namespace select = host::select_screen_sites;
    const SiteBytes sites[] = {
        {session::receive_site, 5, 0xE9},        {session::connect_site, 8, 0xE9},
        {session::connect_end_site, 7, 0xE9},    {replay::stamp_site, 5, 0xE9},
        {replay::playback_site, 9, 0xE9},        {replay::label_site, 15, 0xE9},
        {replay::colour_site, 30, 0xE9},         {replay::header_read_call, 6, 0xE8},
        {select::name_item.site, 51, 0xE9},      {select::name_sprite.site, 13, 0xE9},
        {select::slot_sprite.site, 10, 0xE9},    {select::slot_select.site, 5, 0xE9},
        {select::compare.site, 8, 0xE9},         {select::order_length.site, 13, 0xE9},
        {select::spacing.site, 8, 0xE9},         {select::list_place.site, 5, 0xE9},
        {select::cursor_item.site, 16, 0xE9},    {select::list_entry.site, 5, 0xE9},
        {select::list_sprite.site, 6, 0xE9},
    };
    for (const SiteBytes& s : sites) {
        SCOPED_TRACE(testing::Message() << std::hex << s.site);
        // One byte past the length is read, to check that the site's cover stops there.
        std::vector<uint8_t> bytes = hook::read_bytes(s.site, s.length + 1);
        EXPECT_EQ(bytes[0], s.opcode);
        EXPECT_FALSE(host::kCode.contains(rel32_target(s.site))) << "leads out of the host's code";
        // Bytes 5 through length - 1 must all be NOPs; a 5-byte site has none.
        EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 5, bytes.end() - 1), std::vector<uint8_t>(s.length - 5, 0x90));
        EXPECT_EQ(bytes.back(), sim::host().pristine(s.site + s.length)) << "the byte after the site is the host's";
    }
    // The header-read call leads straight into vesk2 code, so its target is checked by address.
    EXPECT_EQ(rel32_target(replay::header_read_call), hook::address_of(&vesk2::replay_header_read));

    // The two send calls keep their opcode and the byte after them; only the displacement changes.
    struct Retarget {
        uint32_t call;
        uint32_t hook;
    } retargets[] = {{session::request_send_call, hook::address_of(&vesk2::request_send_hook)},
                     {session::accept_send_call, hook::address_of(&vesk2::accept_send_hook)}};
    for (const Retarget& r : retargets) {
        SCOPED_TRACE(testing::Message() << std::hex << r.call);
        EXPECT_EQ(hook::read_bytes(r.call, 1)[0], 0xE8);
        EXPECT_EQ(rel32_target(r.call), r.hook);
        EXPECT_EQ(hook::read_bytes(r.call + 5, 1)[0], sim::host().pristine(r.call + 5));
    }

    // Groups come out in the reverse of their install order. Afterwards only host data may differ,
    // and the host is reset so later tests see it as built.
    vesk2::select_screen_group.restore_all();
    vesk2::deck_list_group.restore_all();
    vesk2::replay_group.restore_all();
    vesk2::session_group.restore_all();
    for (const auto& d : sim::host().diff()) EXPECT_TRUE(host::kData.contains(d.address)) << std::hex << d.address;
    sim::reset_host();
}

}  // namespace
