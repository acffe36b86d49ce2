// Replay version labels, run in the simulated host: the version value a saved replay gets, the
// playback check, the header read through ReadFile, and the menu entry's label and colour.
#include <gtest/gtest.h>

#include <cstring>

#include "hook/code_writer.h"
#include "host/replay_sites.h"
#include "host/roster_sites.h"
#include "sim/host/host_image.h"
#include "sim/host/host_replay.h"
#include "vesk2/netplay/replay_labels.h"
#include "vesk2_test_support.h"

namespace sites = host::replay_sites;

namespace {

uint32_t record(uint8_t major, uint8_t minor, char letter = 0) {
    return 0xD3u | major << 8 | minor << 16 | static_cast<uint32_t>(static_cast<uint8_t>(letter)) << 24;
}

class ReplayLabels : public ::testing::Test {
protected:
    void SetUp() override {
        sim::reset_host();
        vesk2_test::reset_vesk2_globals();
        sim::host_replay_version() = sim::kDefaultHostReplayVersion;
        vesk2::read_file_function = reinterpret_cast<FARPROC>(&sim::fake_read_file);
        vesk2::own_version = {0xD3, 1, 10, 0};
        vesk2::install_replay_hooks();
    }
    void TearDown() override {
        vesk2::replay_group.restore_all();
        vesk2::read_file_function = nullptr;
    }
    void sides(uint32_t p1, uint32_t p2) {
        *host::at<uint32_t>(host::roster_sites::p1_character_id) = p1;
        *host::at<uint32_t>(host::roster_sites::p2_character_id) = p2;
    }
    // Reads a header with the two sides' ids, as the menu does before listing an entry.
    void read_header(int8_t p1, int8_t p2) {
        std::vector<uint8_t> header(64, 0);
        header[14] = static_cast<uint8_t>(p1);
        header[63] = static_cast<uint8_t>(p2);
        uint8_t buffer[4];
        ASSERT_TRUE(sim::run_header_read(sim::open_replay_file(header), buffer, 4).reached);
    }
};

TEST_F(ReplayLabels, SavedReplaysWithAnIdAbove19CarryTheOwnRecord) {
    vesk2::own_version = {0xD3, 1, 10, 'b'};  // every byte of the record shows in the stamp
    struct Case {
        uint32_t p1, p2, stamp;
    } cases[] = {{3, 25, record(1, 10, 'b')}, {3, 7, sim::kDefaultHostReplayVersion}, {20, 3, record(1, 10, 'b')},
                 {3, 20, record(1, 10, 'b')}, {19, 19, sim::kDefaultHostReplayVersion},
                 {0xFFFFFFFF, 3, sim::kDefaultHostReplayVersion}};  // no side chosen yet: -1 is not above 19
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.p1 << " vs " << c.p2);
        sides(c.p1, c.p2);
        EXPECT_EQ(sim::run_replay_stamp(), c.stamp);
    }
}

TEST_F(ReplayLabels, PlaybackAcceptsTheHostsValueAndEveryStampedRecord) {
    struct Case {
        uint32_t stored;
        bool accepted;
    } cases[] = {{sim::kDefaultHostReplayVersion, true}, {record(9, 99, 'z'), true}, {0x000110D1, false}, {0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.stored);
        sim::SiteRun run;
        run.entry = sites::playback_site;
        run.resume = sites::playback_resume;
        run.stack.assign(9, 0);
        run.stack[8] = c.stored;
        sim::SiteResult r = sim::run_site(run);
        ASSERT_TRUE(r.reached) << r.describe();
        EXPECT_EQ((r.regs.eflags >> 6) & 1, c.accepted ? 1u : 0u);
        EXPECT_EQ(r.regs.eax, sim::kDefaultHostReplayVersion);
        EXPECT_EQ(r.regs.esp, r.entry_esp);
    }
}

TEST_F(ReplayLabels, HeaderReadKeepsTheIdsAndHandsTheCallerOnlyWhatItAskedFor) {
    std::vector<uint8_t> header(64, 0x11);
    header[0] = 0xD3;
    header[1] = 1;
    header[2] = 0;
    header[3] = 'a';
    header[14] = 30;
    header[63] = 0xFE;  // -2
    uint8_t buffer[64];  // room for whatever a count lets through, so an overrun shows as bytes
    std::memset(buffer, 0x77, sizeof buffer);
    sim::HeaderRead r = sim::run_header_read(sim::open_replay_file(header), buffer, 4);
    ASSERT_TRUE(r.reached);
    EXPECT_EQ(r.result, TRUE);
    EXPECT_EQ(r.bytes_read, 4u);
    EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + 8), (std::vector<uint8_t>{0xD3, 1, 0, 'a', 0x77, 0x77, 0x77, 0x77}));
    EXPECT_EQ(vesk2::replay_p1_id, 30);
    EXPECT_EQ(vesk2::replay_p2_id, -2);

    // A caller that asks for 2 bytes gets 2; one that asks for 8 gets the 4 of the record.
    struct Case {
        uint32_t count, copied;
    } counts[] = {{2, 2}, {8, 4}, {64, 4}};
    for (const Case& c : counts) {
        SCOPED_TRACE(c.count);
        std::memset(buffer, 0x77, sizeof buffer);
        r = sim::run_header_read(sim::open_replay_file(header), buffer, c.count);
        EXPECT_EQ(r.bytes_read, c.copied);
        for (uint32_t i = 0; i < sizeof buffer; ++i) EXPECT_EQ(buffer[i], i < c.copied ? header[i] : 0x77) << i;
    }

    // A header of 10 bytes leaves no id of the earlier one behind.
    r = sim::run_header_read(sim::open_replay_file(std::vector<uint8_t>(header.begin(), header.begin() + 10)), buffer, 4);
    EXPECT_EQ(r.bytes_read, 4u);
    EXPECT_EQ(vesk2::replay_p1_id, 0);
    EXPECT_EQ(vesk2::replay_p2_id, 0);
    // Three bytes: only those are reported.
    r = sim::run_header_read(sim::open_replay_file({0xD3, 1, 2}), buffer, 4);
    EXPECT_EQ(r.bytes_read, 3u);
}

TEST_F(ReplayLabels, HeaderReadWithoutReadFileReadsNothingAndFails) {
    vesk2::read_file_function = nullptr;
    uint8_t buffer[4] = {9, 9, 9, 9};
    sim::HeaderRead r = sim::run_header_read(sim::open_replay_file(std::vector<uint8_t>(64, 1)), buffer, 4);
    ASSERT_TRUE(r.reached);
    EXPECT_EQ(r.result, FALSE);
    EXPECT_EQ(r.bytes_read, 0u);
}

TEST_F(ReplayLabels, MenuEntriesArePrefixedAndColouredAgainstTheChangelogs) {
    vesk2::changelogs[30] = {{0xD3, 0, 0, 0}, {0xD3, 1, 2, 0}, {0xD3, 1, 8, 0}};
    vesk2::changelogs[40] = {{0xD3, 0, 0, 0}, {0xD3, 1, 6, 0}};
    vesk2::changelogs[50] = {{0xD3, 0, 0, 0}, {0xD3, 1, 2, 0}, {0xD3, 1, 8, 0}, {0xD3, 1, 12, 0}};
    struct Case {
        int8_t p1, p2;
        uint32_t stored;
        const char* line;
    } cases[] = {
        {30, 3, record(1, 9), "[VESK2 v1.9] game 1"},
        {50, 3, record(1, 9), "[VESK2 v1.9] game 1"},  // 1.12 is newer than the own 1.10: not counted
        {3, 30, record(1, 5), "<color ff0066>[VESK2 v1.5] game 1</color>"},
        {30, 3, record(1, 11), "<color ffffff>[VESK2 v1.11] game 1</color>"},
        {30, 40, record(1, 10), "[VESK2 v1.10] game 1"},  // exactly the own version: always plain
        {30, 40, record(1, 8), "[VESK2 v1.8] game 1"},    // exactly 30's last change: still compatible
        {25, 40, record(1, 5), "<color ff0066>[VESK2 v1.5] game 1</color>"},
        {40, 25, record(1, 5), "<color ff0066>[VESK2 v1.5] game 1</color>"},
        {3, 7, record(1, 0, 'a'), "[VESK2 v1.0a] game 1"},
        {3, 7, sim::kDefaultHostReplayVersion, "[VESK] game 1"},  // first byte 0xD2: never coloured
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        read_header(c.p1, c.p2);
        sim::MenuEntry e = sim::run_menu_entry("game 1", c.stored);
        ASSERT_TRUE(e.reached);
        EXPECT_TRUE(e.listed);
        EXPECT_EQ(e.line, c.line);
    }
}

TEST_F(ReplayLabels, AHostValueNotOfThisBuildIsLeftUnlabelledAndUnlisted) {
    read_header(3, 7);
    sim::MenuEntry e = sim::run_menu_entry("old", 0x000105D2);
    ASSERT_TRUE(e.reached);
    EXPECT_FALSE(e.listed);
    EXPECT_EQ(e.eax, 0x000105D2u) << "the host is handed the stored value";
    EXPECT_EQ(e.line, "old");

    // The host's masking test: a value whose low 16 bits are the host's is its own.
    sim::host_replay_version() = 0x10D2;
    e = sim::run_menu_entry("masked", 0xABCD10D2, true);
    EXPECT_TRUE(e.listed);
    EXPECT_EQ(e.line, "[VESK] masked");
}

TEST_F(ReplayLabels, ALabelLongerThanTheBufferIsCut) {
    read_header(3, 7);
    sim::MenuEntry e = sim::run_menu_entry(std::string(3000, 'x'), record(1, 10));
    EXPECT_EQ(e.line.size(), vesk2::kLabelBufferSize - 1);
    EXPECT_EQ(e.line.substr(0, 14), "[VESK2 v1.10] ");
}

TEST_F(ReplayLabels, ShutDownPutsEveryReplayByteBack) {
    vesk2::replay_group.restore_all();
    for (const auto& d : sim::host().diff()) EXPECT_TRUE(host::kData.contains(d.address)) << std::hex << d.address;
}

}  // namespace
