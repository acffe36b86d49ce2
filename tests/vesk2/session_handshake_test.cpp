// The session version handshake against a peer on a real UDP socket over the loopback interface:
// the simulated host sends through its game_sendto and receives into its frame, and the test
// plays the other machine, checking every datagram byte for byte.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

#include <sys/socket.h>

#include "host/session_sites.h"
#include "sim/host/fake_host.h"
#include "sim/host/host_content.h"
#include "sim/host/host_image.h"
#include "sim/host/host_session.h"
#include "vesk2/netplay/session_handshake.h"
#include "vesk2_test_support.h"

namespace sites = host::session_sites;
using Bytes = std::vector<uint8_t>;

namespace {

// Ends in id 20, and the tests expect select_order to equal it exactly once it is brought back.
const std::vector<vesk2::Character> kConfigured = {22, 3, 20};

class Handshake : public ::testing::Test {
protected:
    // Each test starts with a reset host and globals, no message boxes, an own version 1.05a of
    // kind 0xD3 and the configured order set before the session hooks go in.
    void SetUp() override {
        sim::reset_host();
        vesk2_test::reset_vesk2_globals();
        kr::winsim::clear_message_boxes();
        vesk2::own_version = {0xD3, 1, 5, 'a'};
        vesk2::set_select_order(kConfigured);
        vesk2::install_session_hooks();
    }
    void TearDown() override {
        vesk2::session_group.restore_all();
        // Boxes run on their own threads; waiting keeps one open box from reaching into the next
        // test's checks.
        wait_for_boxes_to_close();
    }
    // A box's thread ends on its own; the next test starts without one open.
    static void wait_for_boxes_to_close() {
        // Polls at most 500 times 10 ms, five seconds in all.
        for (int i = 0; i < 500 && vesk2::version_box_open(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }

    // The connect hook, as the host runs it when a connection starts.
    void connect() {
        sim::SiteRun run;
        run.entry = sites::connect_site;
        run.resume = sites::connect_resume;
        run.stack.assign(0x40 / 4, 0);
        // Runs the connect site over a zeroed frame of sixteen words; after it the vanilla order
        // is in place and the handshake is undecided.
        ASSERT_TRUE(sim::run_site(run).reached);
    }
    // The peer sends `datagram`; the host receives it.
    void deliver(const Bytes& datagram) {
        // The datagram crosses the loopback socket first, then the host's receive site runs and
        // reads it from self.
        peer.send_to(self, datagram);
        ASSERT_TRUE(sim::run_receive(self).has_value());
    }
    // The four bytes of a version record, in the order kind, major, minor, letter.
    static Bytes record(uint8_t kind, uint8_t major, uint8_t minor, char letter) {
        return {kind, major, minor, static_cast<uint8_t>(letter)};
    }
    // Drains every datagram the peer received since the last call, in arrival order.
    std::vector<Bytes> sent_to_peer() { return peer.drain(); }

    sim::UdpEndpoint self, peer;
};

// The play record carrying the own version.
const Bytes kOwnPlay = {0xD3, 1, 5, 'a'};

// A play request is preceded by three play records of the own version and a watch request by one
// 0xD4 record; the send returns the host packet's length alone, so the records are not counted in
// it.
TEST_F(Handshake, RequestSendPutsTheRecordsBeforeTheHostsPacket) {
    struct Case {
        Bytes packet;
        std::vector<Bytes> before;
    } cases[] = {
        {sim::init_request(false), {kOwnPlay, kOwnPlay, kOwnPlay}},
        {sim::init_request(true), {{0xD4, 1, 5, 'a'}}},
        {Bytes(64, 0x00), {kOwnPlay, kOwnPlay, kOwnPlay}},  // byte 25 is 0, but only 65 bytes ask to watch
        {Bytes(66, 0x00), {kOwnPlay, kOwnPlay, kOwnPlay}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.packet.size());
        EXPECT_EQ(sim::run_request_send(self, peer.address(), c.packet), static_cast<int32_t>(c.packet.size()));
        std::vector<Bytes> want = c.before;
        want.push_back(c.packet);
        EXPECT_EQ(sent_to_peer(), want);
    }
}

// After connect, three matching records decide the same version and bring the configured order
// back; a later different record changes nothing, and an accept sends three play records before
// the 6-byte INIT_SUCCESS with no box opened.
TEST_F(Handshake, SameVersionOnBothSidesConfirmsAndRestoresTheConfiguredOrder) {
    connect();
    EXPECT_EQ(vesk2::select_order, vesk2::vanilla_select_order);
    for (int i = 0; i < 3; ++i) deliver(kOwnPlay);
    EXPECT_EQ(vesk2::handshake_state, vesk2::kSameVersion);
    EXPECT_EQ(vesk2::select_order, kConfigured);
    deliver(record(0xD3, 9, 9, 'z'));
    EXPECT_EQ(vesk2::handshake_state, vesk2::kSameVersion) << "only the first record counts";
    EXPECT_EQ(vesk2::select_order, kConfigured);

    EXPECT_EQ(sim::run_accept_send(self, peer.address(), sim::init_success()), 6);
    EXPECT_EQ(sent_to_peer(), (std::vector<Bytes>{kOwnPlay, kOwnPlay, kOwnPlay, sim::init_success()}));
    EXPECT_TRUE(kr::winsim::message_boxes().empty());
}

// A difference only in the letter already counts as another version: the vanilla order stays, the
// mismatch is printed and shown in a box of type 0, and the accept sends INIT_SUCCESS alone.
TEST_F(Handshake, ALetterOnlyDifferenceKeepsTheVanillaOrderAndShowsTheMismatch) {
    connect();
    testing::internal::CaptureStdout();
    deliver(record(0xD3, 1, 5, 'b'));
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(vesk2::handshake_state, vesk2::kOtherVersion);
    EXPECT_EQ(vesk2::select_order, vesk2::vanilla_select_order);
    // The version prints as the major, the minor in two digits and the letter: 1, 5, 'a' gives
    // 1.05a.
    EXPECT_EQ(out, "Vesk2 version do not match: your version: 1.05a\tOpponent version:1.05b\n");
    ASSERT_TRUE(kr::winsim::wait_for_message_boxes(1, std::chrono::seconds(5)));
    auto box = kr::winsim::message_boxes()[0];
    EXPECT_EQ(box.caption, "Vesk2 version do not match");
    EXPECT_EQ(box.text, "Your version:\t1.05a\nOpponent version:\t1.05b");
    EXPECT_EQ(box.type, 0u);

    EXPECT_EQ(sim::run_accept_send(self, peer.address(), sim::init_success()), 6);
    EXPECT_EQ(sent_to_peer(), std::vector<Bytes>{sim::init_success()}) << "no play record to a peer of another version";
}

// A record of kind 0x00 is ignored and leaves the state undecided; with the own kind changed to
// 0x77 the peer's 0xD3 record still matches, so the own kind byte is not compared.
TEST_F(Handshake, AKindByteAloneIsNoDifference) {
    connect();
    deliver(record(0x00, 1, 5, 'a'));  // not a record at all: ignored
    EXPECT_EQ(vesk2::handshake_state, vesk2::kUndecided);
    vesk2::own_version.kind = 0x77;
    deliver(kOwnPlay);
    EXPECT_EQ(vesk2::handshake_state, vesk2::kSameVersion);
}

// Accepting with no record received decides another version, keeps the vanilla order and sends
// INIT_SUCCESS with no play records before it.
TEST_F(Handshake, APeerWithoutVesk2LeavesTheAcceptingSideOnTheVanillaOrder) {
    connect();
    EXPECT_EQ(sim::run_accept_send(self, peer.address(), sim::init_success()), 6);
    EXPECT_EQ(vesk2::handshake_state, vesk2::kOtherVersion);
    EXPECT_EQ(vesk2::select_order, vesk2::vanilla_select_order);
    EXPECT_EQ(sent_to_peer(), std::vector<Bytes>{sim::init_success()});
}

// A watch record of 1.04 sets spectate_refused; the next accept sends a 0xD5 record of the own
// version and a 5-byte INIT_ERROR in place of INIT_SUCCESS, returns 5 and clears the flag, so the
// following accept goes out as usual.
TEST_F(Handshake, ASpectatorOfAnotherVersionIsRefusedAndTheNextSuccessGoesOutNormally) {
    connect();
    deliver(record(0xD4, 1, 4, 0));
    EXPECT_TRUE(vesk2::spectate_refused);
    EXPECT_EQ(sim::run_accept_send(self, peer.address(), sim::init_success()), 5);
    EXPECT_EQ(sent_to_peer(), (std::vector<Bytes>{{0xD5, 1, 5, 'a'}, {0x07, 0x00, 0x00, 0x00, 0x00}}));
    EXPECT_FALSE(vesk2::spectate_refused);

    EXPECT_EQ(sim::run_accept_send(self, peer.address(), sim::init_success()), 6);
    EXPECT_EQ(sent_to_peer(), std::vector<Bytes>{sim::init_success()});

    // The same version as the own 1.05a, so no refusal follows.
    deliver({0xD4, 1, 5, 'a'});
    EXPECT_FALSE(vesk2::spectate_refused) << "a spectator of the same version is admitted";
}

TEST_F(Handshake, ARefusalIsTakenOnlyAfterThisSideAskedToWatch) {
    // Delivered before any watch request was sent, so no box may open.
    deliver({0xD5, 1, 6, 0});
    EXPECT_TRUE(kr::winsim::message_boxes().empty()) << "a forged refusal shows nothing";

    sim::run_request_send(self, peer.address(), sim::init_request(true));
    // Drains the watch request's datagrams so they are not counted later.
    sent_to_peer();
    testing::internal::CaptureStdout();
    deliver({0xD5, 1, 6, 0});
    // The refusal's printed line is captured only to keep it out of the test output.
    testing::internal::GetCapturedStdout();
    ASSERT_TRUE(kr::winsim::wait_for_message_boxes(1, std::chrono::seconds(5)));
    auto box = kr::winsim::message_boxes()[0];
    EXPECT_EQ(box.caption, "Update vesk2 version for spectate the game");
    // A letter byte of 0 prints no letter, giving 1.06.
    EXPECT_EQ(box.text, "Your version:\t1.05a\nOpponent version:\t1.06");
    deliver({0xD5, 1, 6, 0});
    // A second refusal for the same request opens no second box.
    EXPECT_FALSE(kr::winsim::wait_for_message_boxes(2, std::chrono::milliseconds(200))) << "one refusal per request";
}

// The refusal is ignored once INIT_SUCCESS answered the watch request, and again when a play
// request was sent after a new watch request.
TEST_F(Handshake, ARefusalIsIgnoredOnceTheWatchRequestWasAdmittedOrAPlayRequestFollowed) {
    sim::run_request_send(self, peer.address(), sim::init_request(true));
    deliver(sim::init_success());
    deliver({0xD5, 1, 6, 0});
    sim::run_request_send(self, peer.address(), sim::init_request(true));
    sim::run_request_send(self, peer.address(), sim::init_request(false));
    deliver({0xD5, 1, 6, 0});
    sent_to_peer();
    EXPECT_FALSE(kr::winsim::wait_for_message_boxes(1, std::chrono::milliseconds(200)));
}

// Twelve sends in all: three records and the packet for the play request, one record and the
// packet for the watch request, three records and INIT_SUCCESS for the accept after a matching
// record, and the refusal record with INIT_ERROR for the accept after the 1.04 spectator.
TEST_F(Handshake, EveryDatagramGoesThroughTheHostsSocketWithItsFlags) {
    const int32_t flags = MSG_DONTWAIT;
    const size_t before = sim::fake_host().calls.size();
    sim::run_request_send(self, peer.address(), sim::init_request(false), flags);
    sim::run_request_send(self, peer.address(), sim::init_request(true), flags);
    deliver(kOwnPlay);
    sim::run_accept_send(self, peer.address(), sim::init_success(), flags);
    deliver({0xD4, 1, 4, 0});
    sim::run_accept_send(self, peer.address(), sim::init_success(), flags);
    std::vector<sim::HostCall> sends;
    for (size_t i = before; i < sim::fake_host().calls.size(); ++i)
        if (sim::fake_host().calls[i].routine == "game_sendto") sends.push_back(sim::fake_host().calls[i]);
    ASSERT_EQ(sends.size(), 12u);
    for (const sim::HostCall& c : sends) {
        // Each call is expected to carry the host socket's descriptor in args[0] and the caller's
        // flags in args[2].
        EXPECT_EQ(c.args[0], static_cast<uint32_t>(self.fd()));
        EXPECT_EQ(c.args[2], static_cast<uint32_t>(flags));
    }
    EXPECT_EQ(sent_to_peer().size(), 12u) << "every one to the host's address";
}

TEST_F(Handshake, DebugModeNamesEveryDatagramAndOrderSwitch) {
    vesk2::debug_mode = true;
    testing::internal::CaptureStdout();
    connect();
    sim::run_request_send(self, peer.address(), sim::init_request(false));
    sim::run_request_send(self, peer.address(), sim::init_request(true));
    deliver(kOwnPlay);
    sim::run_accept_send(self, peer.address(), sim::init_success());
    // The state is put back to undecided before the spectator record is delivered.
    vesk2::handshake_state = vesk2::kUndecided;
    deliver({0xD4, 1, 4, 0});
    sim::run_accept_send(self, peer.address(), sim::init_success());
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Vanilla vesk init\n"
              "[send] 0xD3: vesk2 play request\n[send] 0x05: INIT_REQUEST\n"
              "[send] 0xD4: vesk2 spec request\n[send] 0x05: INIT_REQUEST\n"
              "Vesk2 init\n"
              "[send] 0xD3: vesk2 play confirmed\n[send] 0x06: INIT_SUCCESS\n"
              "[INIT_SUCCESS] Game type: none\n[send] 0xD5: quit session\n[send] 0x07: INIT_ERROR\n");
    sent_to_peer();
}

// The observer keeps the first box's thread busy until release is set, so the records for 'c' and
// 'd' arrive while a box is still open; all three mismatches are printed, but only the box for 'b'
// is shown.
TEST_F(Handshake, OneVersionBoxAtATime) {
    std::atomic<bool> release{false};
    kr::winsim::set_message_box_observer([&](const kr::winsim::MessageBoxRecord&) {
        while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    });
    testing::internal::CaptureStdout();
    for (char letter : {'b', 'c', 'd'}) {
        // Reset each time, since only the first record of a session decides the state.
        vesk2::handshake_state = vesk2::kUndecided;
        deliver(record(0xD3, 1, 5, letter));
    }
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Opponent version:1.05d"), std::string::npos) << "each mismatch is still printed";
    release = true;
    wait_for_boxes_to_close();
    kr::winsim::set_message_box_observer(nullptr);
    ASSERT_EQ(kr::winsim::message_boxes().size(), 1u);
    EXPECT_EQ(kr::winsim::message_boxes()[0].text, "Your version:\t1.05a\nOpponent version:\t1.05b");
}

TEST_F(Handshake, TheDatagramsLengthIsNotLookedAt) {
    // The host's buffer keeps an older datagram's bytes past a shorter one: those are the record.
    struct Case {
        Bytes before, datagram;
        uint32_t state;
    } cases[] = {
        {{0x06, 1, 5, 'a'}, {0xD3}, vesk2::kSameVersion},
        {{0x06, 1, 5, 'b'}, {0xD3, 1, 5}, vesk2::kOtherVersion},
        {{}, {0xD3, 1, 5, 'a', 0x77}, vesk2::kSameVersion},
    };
    // Each case connects again, so the state starts undecided; in the second case the bytes D3 1 5
    // over an older 06 1 5 'b' read as D3 1 5 'b', another version, and the 5-byte case is judged
    // on its first four bytes.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.datagram.size());
        connect();
        if (!c.before.empty()) {
            // Puts the older bytes in the host's receive buffer first; the case with none skips
            // this.
            ASSERT_TRUE(sim::run_receive_bytes(c.before).reached);
        }
        deliver(c.datagram);
        EXPECT_EQ(vesk2::handshake_state, c.state);
        // The second case opens a mismatch box, which must close before the next case runs.
        wait_for_boxes_to_close();
    }
}

TEST_F(Handshake, ReceiveSiteHandsTheHostTheTypeAndKeepsItsRegisters) {
    sim::SiteRun run;
    run.entry = sites::receive_site;
    run.resume = sites::receive_resume;
    run.regs = {.ebx = 0x11, .ebp = 0x44, .esi = 0x22, .edi = 0x33};
    // Every other frame word is 0xFFFFFFFF, so only the packet word seeded at the hook's offset
    // holds a record.
    run.stack.assign(0x80 / 4, 0xFFFFFFFF);
    run.stack[sites::receive_packet_esp_offset / 4] = 0x610105D4;  // D4 01 05 61: a watch request
    sim::SiteResult r = sim::run_site(run);
    ASSERT_TRUE(r.reached) << r.describe();
    // The hook hands the packet type byte back in ecx, keeps ebx, esi, edi and ebp, and leaves esp
    // as it was.
    EXPECT_EQ(r.regs.ecx, 0xD4u);
    EXPECT_EQ(r.regs.ebx, 0x11u);
    EXPECT_EQ(r.regs.esi, 0x22u);
    EXPECT_EQ(r.regs.edi, 0x33u);
    EXPECT_EQ(r.regs.ebp, 0x44u);
    EXPECT_EQ(r.regs.esp, r.entry_esp);
    EXPECT_TRUE(vesk2::spectate_refused) << "1.05 against the own 1.05a";
}

TEST_F(Handshake, ConnectingTwiceSavesTheConfiguredOrderOnceAndConnectEndRestoresIt) {
    sim::SiteRun run;
    run.entry = sites::connect_site;
    run.resume = sites::connect_resume;
    run.stack.assign(0x40 / 4, 0);
    // 0x8D7 is checked after the run in the flag bits the simulator can observe.
    run.regs.eflags = 0x8D7;
    vesk2::handshake_state = vesk2::kSameVersion;  // the last session's
    sim::SiteResult r = sim::run_site(run);
    ASSERT_TRUE(r.reached);
    EXPECT_EQ(vesk2::handshake_state, vesk2::kUndecided) << "a new session starts undecided";
    // The frame word at 0x30 is expected to hold 0x10 after the hook.
    EXPECT_EQ(r.stack_word(0x30 / 4), 0x10u);
    EXPECT_EQ(r.flags(), 0x8D7u & sim::kObservableFlags);
    EXPECT_EQ(vesk2::saved_select_order, kConfigured);
    // A different order set between the two connects must not replace the saved one.
    vesk2::set_select_order({5, 6});
    ASSERT_TRUE(sim::run_site(run).reached);
    EXPECT_EQ(vesk2::saved_select_order, kConfigured) << "only the first connect saves";
    EXPECT_EQ(vesk2::select_order, vesk2::vanilla_select_order);

    vesk2::handshake_state = vesk2::kSameVersion;
    sim::SiteRun end;
    end.entry = sites::connect_end_site;
    end.resume = sites::connect_end_resume;
    // A frame of 0x8A4 bytes, so the word seeded at 0x8A0 is its last; the end hook hands it back
    // in ecx.
    end.stack.assign(0x8A4 / 4, 0);
    end.stack[0x8A0 / 4] = 0xC0FFEE;
    r = sim::run_site(end);
    ASSERT_TRUE(r.reached);
    EXPECT_EQ(r.regs.ecx, 0xC0FFEEu);
    EXPECT_EQ(vesk2::handshake_state, vesk2::kUndecided);
    EXPECT_EQ(vesk2::select_order, kConfigured);
}

}  // namespace

namespace {

TEST(SessionHooks, ACallSiteWithoutItsCallOpcodeIsNotRetargeted) {
    sim::reset_host();
    vesk2_test::reset_vesk2_globals();
    // 0x90 is a NOP, so request_send_call no longer starts with a call; install skips that site
    // and queues the rest in the order shown, with accept_send_call + 1 being the call's operand
    // after its opcode byte.
    sim::place_bytes(sites::request_send_call, {0x90});
    vesk2::install_session_hooks();
    std::vector<uint32_t> queued;
    for (const auto& p : vesk2::session_group.patches()) queued.push_back(p->address);
    EXPECT_EQ(queued, (std::vector<uint32_t>{sites::accept_send_call + 1, sites::receive_site, sites::connect_site,
                                             sites::connect_end_site}));
    vesk2::session_group.restore_all();
    // Reset so the next test starts from the image without the NOP.
    sim::reset_host();
}

}  // namespace
