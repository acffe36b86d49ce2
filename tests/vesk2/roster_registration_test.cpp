// Registration of the roster in the host, run in the simulated host: the count bytes, the host's
// id-to-fighter routine seeing base ids (and NextVesk's registration once), the name table the
// host's routine builds in its frame, and the archives added on the way.
#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>

#include "hook/code_writer.h"
#include "host/roster_sites.h"
#include "sim/host/fake_host.h"
#include "sim/host/host_image.h"
#include "sim/host/host_roster.h"
#include "vesk2/roster/deck_choice.h"
#include "vesk2_test_support.h"

namespace sites = host::roster_sites;

namespace {

// Records one call to the registration function, keeping the name, id and script path it was
// given.
struct Offered {
    std::string name;
    int32_t id;
    std::string path;
    bool operator==(const Offered&) const = default;
};
// The callback is a plain function pointer with no context argument, so the calls are collected in
// a global vector that SetUp clears.
std::vector<Offered> registrations;
void __cdecl record_registration(const char* name, int32_t id, const char* path) {
    registrations.push_back({name, id, path});
}

// Each test starts from the pristine host image, reset globals, an empty log of host calls and no
// recorded registrations. Tear-down restores the roster patches.
class HostRegistration : public ::testing::Test {
protected:
    void SetUp() override {
        sim::reset_host();
        vesk2_test::reset_vesk2_globals();
        sim::fake_host().reset();
        registrations.clear();
    }
    void TearDown() override { vesk2::roster_group.restore_all(); }

    // The record is written directly, without add_character's checks. This is how ids 64 and 200
    // get into the roster in the name-table test.
    vesk2::CharacterRecord& add(vesk2::Character id, const std::string& name, int32_t base) {
        vesk2::CharacterRecord& r = vesk2::roster[id];
        r.base_id = base;
        r.name = name;
        return r;
    }
    // Gives the archive paths handed to the host, in the order the host was given them.
    std::vector<std::string> archives() const {
        std::vector<std::string> out;
        for (const auto& c : sim::fake_host().calls_to("game_add_archive")) out.push_back(c.text);
        return out;
    }
    vesk2_test::TempFolder dir;
};

// With nothing added, the count stays 22. Adding ids 22 and 40 gives 41, one past the largest id.
// Adding id 255 gives 256, which cut to eight bits is 0.
TEST_F(HostRegistration, CountBytesFollowTheLargestIdCutToEightBits) {
    struct Case {
        std::vector<vesk2::Character> added;
        uint8_t count;
    } cases[] = {{{}, 22}, {{22, 40}, 41}, {{255}, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        sim::reset_host();
        vesk2_test::reset_vesk2_globals();
        for (vesk2::Character id : c.added) add(id, "N", 3);
        vesk2::install_roster_patches();
        EXPECT_EQ(vesk2::character_count, c.count);
        for (uint32_t site : sites::count_bytes) EXPECT_EQ(hook::read_bytes(site, 1)[0], c.count);
        // 0xB8 is the x86 opcode that moves a 32-bit immediate into eax.
        EXPECT_EQ(hook::read_bytes(sites::startup_opcode, 1)[0], 0xB8);
        EXPECT_EQ(hook::read_bytes(sites::nop_site, 3), std::vector<uint8_t>(3, 0x90));
        vesk2::roster_group.restore_all();
        EXPECT_TRUE(sim::host().equals_pristine());
    }
}

TEST_F(HostRegistration, TheHostSeesBaseIdsAndNextVeskGetsEachGeneratorOnce) {
    // Before the patches are installed, an id the host does not know maps to fighter 0.
    EXPECT_EQ(sim::run_fighter_for_id(30), 0u) << "the host alone falls back to fighter 0";
    add(30, "Zoe", 3).lua_path = "C:\\chars\\Zoe\\gen.lua";
    add(31, "Ula", 7);  // no script
    vesk2::nextvesk_register_generator = &record_registration;
    vesk2::install_roster_patches();

    EXPECT_EQ(sim::run_fighter_for_id(30), 3u);
    // Resolving the same id a second time must not register the character again.
    EXPECT_EQ(sim::run_fighter_for_id(30), 3u);
    EXPECT_EQ(sim::run_fighter_for_id(31), 7u);
    EXPECT_EQ(sim::run_fighter_for_id(5), 5u);
    EXPECT_EQ(registrations, (std::vector<Offered>{{"Zoe", 30, "C:\\chars\\Zoe\\gen.lua"}}));
    EXPECT_TRUE(vesk2::roster.at(30).generator_registered);
    EXPECT_FALSE(vesk2::roster.at(31).generator_registered);
}

// Records the call, then throws.
void __cdecl failing_registration(const char* name, int32_t id, const char* path) {
    record_registration(name, id, path);
    throw std::runtime_error("generator script failed");
}

// A registration that fails is NextVesk's affair: the host still gets the base id, and the
// character is not offered again.
TEST_F(HostRegistration, AFailingRegistrationStillShowsTheBaseIdAndIsNotRetried) {
    add(30, "Zoe", 3).lua_path = "C:\\gen.lua";
    vesk2::nextvesk_register_generator = &failing_registration;
    vesk2::install_roster_patches();
    EXPECT_EQ(sim::run_fighter_for_id(30), 3u);
    EXPECT_EQ(sim::run_fighter_for_id(30), 3u);
    // Two resolutions produce a single offer.
    EXPECT_EQ(registrations.size(), 1u);
}

// None of these ids has a record. Id 22 is not a host id, and no record was added for it here.
TEST_F(HostRegistration, UnknownIdsFromOutsideResolveToZeroWithoutARecord) {
    vesk2::install_roster_patches();
    for (int32_t id : {45, 1000, -1, 22}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(sim::run_fighter_for_id(id), 0u);
    }
    EXPECT_EQ(vesk2::roster.size(), 22u) << "no record is made for an id the roster does not hold";
}

// The registration function stays as reset_vesk2_globals left it, so no script is offered.
TEST_F(HostRegistration, WithoutNextVeskTheBaseIdIsShownAndNothingIsRegistered) {
    add(30, "Zoe", 3).lua_path = "C:\\gen.lua";
    vesk2::install_roster_patches();
    EXPECT_EQ(sim::run_fighter_for_id(30), 3u);
    EXPECT_FALSE(vesk2::roster.at(30).generator_registered);
}

// The hook stands in for `xor esi, esi; mov eax, [edi]; cmp eax, 21`: the flags are the compare's
// on the resolved id, the id in memory stays, and every other register comes back.
TEST_F(HostRegistration, BaseIdSiteLeavesTheRegistersAndFlagsTheCompareWould) {
    add(30, "Zoe", 3);
    add(40, "Big", 19);
    vesk2::install_roster_patches();
    struct Case {
        int32_t id;
        uint32_t eax;
        bool below, zero;
    } cases[] = {{30, 3, true, false}, {21, 21, false, true}, {40, 19, true, false}, {20, 20, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        // The site reads the id through edi, so the static cell's address is passed as a 32-bit
        // value.
        static int32_t cell;
        cell = c.id;
        sim::SiteRun run;
        run.entry = sites::base_id_site;
        run.resume = sites::base_id_resume;
        // The register values are distinct, so any register the site clobbers would show. esi is
        // set to 0x77 so that the expected 0 proves it was cleared.
        run.regs = {.eax = 0x11, .ecx = 0x22, .edx = 0x33, .ebx = 0x44, .ebp = 0x66, .esi = 0x77};
        run.regs.edi = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&cell));
        sim::SiteResult r = sim::run_site(run);
        ASSERT_TRUE(r.reached) << r.describe();
        EXPECT_EQ(r.regs.eax, c.eax);
        EXPECT_EQ(r.regs.esi, 0u);
        EXPECT_EQ(cell, c.id);
        EXPECT_EQ(r.regs.eflags & 1, c.below ? 1u : 0u);
        EXPECT_EQ((r.regs.eflags >> 6) & 1, c.zero ? 1u : 0u);
        EXPECT_EQ(r.regs.ecx, 0x22u);
        EXPECT_EQ(r.regs.edx, 0x33u);
        EXPECT_EQ(r.regs.ebx, 0x44u);
        EXPECT_EQ(r.regs.ebp, 0x66u);
        EXPECT_EQ(r.regs.edi, run.regs.edi);
        EXPECT_EQ(r.regs.esp, r.entry_esp);
    }
}

// Builds a 16-byte name entry: the given leading bytes, then kUnwrittenName in every byte the
// host's routine must not touch.
std::array<uint8_t, 16> entry_of(std::initializer_list<uint8_t> head) {
    std::array<uint8_t, 16> e;
    e.fill(sim::kUnwrittenName);
    std::copy(head.begin(), head.end(), e.begin());
    return e;
}

// Names are stored with each byte plus one, followed by a zero: "Abc" becomes 0x42 0x63 0x64 0x00.
// For the name with 0xFF, only 0x42 is encoded, and the following bytes through the fifth are
// zero. The 19-byte name is cut to 15 bytes plus a terminator. Ids 64 and 200 lie beyond the table
// and leave the guard untouched.
TEST_F(HostRegistration, TheHostsNameTableGetsTheEncodedNamesWithinItsFrame) {
    add(22, "Abc", 3);
    add(24, std::string("A\xFF" "BC", 4), 3);
    add(40, "Fifteen_Letters", 3);
    add(50, "A_name_of_twenty_ch", 3);  // cut to 15 bytes and a terminator: entry 51 stays
    add(63, "Last", 3);
    // A record beyond the table can only come from outside the script's checks; it is never written.
    add(64, "Beyond", 3);
    add(200, "Far", 3);
    vesk2::install_roster_patches();

    sim::NameTableCopy copy = sim::run_load_names();
    ASSERT_TRUE(copy.reached);
    EXPECT_EQ(copy.entry(22), entry_of({0x42, 0x63, 0x64, 0x00}));
    EXPECT_EQ(copy.entry(24), entry_of({0x42, 0x00, 0x00, 0x00, 0x00})) << "copying stops at the byte 0xFF";
    auto fifteen = entry_of({});
    for (int i = 0; i < 15; ++i) fifteen[i] = static_cast<uint8_t>("Fifteen_Letters"[i] + 1);
    fifteen[15] = 0;
    EXPECT_EQ(copy.entry(40), fifteen);
    auto cut = entry_of({});
    for (int i = 0; i < 15; ++i) cut[i] = static_cast<uint8_t>("A_name_of_twenty_ch"[i] + 1);
    cut[15] = 0;
    EXPECT_EQ(copy.entry(50), cut);
    EXPECT_EQ(copy.entry(63), entry_of({'L' + 1, 'a' + 1, 's' + 1, 't' + 1, 0}));
    for (uint32_t id : {0u, 19u, 23u, 25u, 39u, 41u, 51u, 62u}) EXPECT_EQ(copy.entry(id), entry_of({})) << id;
    // Host entries 20 and 21 get their first four bytes zeroed, while the other host entries stay
    // unwritten.
    EXPECT_EQ(copy.entry(20), entry_of({0, 0, 0, 0}));
    EXPECT_EQ(copy.entry(21), entry_of({0, 0, 0, 0}));
    EXPECT_EQ(copy.guard, std::vector<uint8_t>(sim::kNameTableGuard, sim::kGuardByte)) << "nothing past the table";
    EXPECT_EQ(copy.eax_after_site, 0u);
}

// Start-up's deck code gives every id below the count a record, most of them without a name: their
// entries stay as the host had them.
TEST_F(HostRegistration, RecordsWithoutANameLeaveTheirEntriesAsTheHostHadThem) {
    add(22, "Abc", 3);
    add(40, "Big", 3);
    vesk2::install_roster_patches();
    // The deck hooks create records for ids 23-39, which have no names. "Big" encodes as 0x43 0x6A
    // 0x68.
    vesk2::install_deck_choice_hooks();
    ASSERT_TRUE(vesk2::roster.count(23)) << "the deck code made a record for every id below the count";

    sim::NameTableCopy copy = sim::run_load_names();
    ASSERT_TRUE(copy.reached);
    EXPECT_EQ(copy.entry(22), entry_of({0x42, 0x63, 0x64, 0x00}));
    EXPECT_EQ(copy.entry(40), entry_of({0x43, 0x6A, 0x68, 0x00}));
    for (uint32_t id = 23; id < 40; ++id) EXPECT_EQ(copy.entry(id), entry_of({})) << id;
    // Tear-down restores only the roster group, so the deck-choice patches are taken out here.
    vesk2::deck_choice_group.restore_all();
}

TEST_F(HostRegistration, NameTableHookHandsTheHostTheTableInEsiAndKeepsItsRegisters) {
    vesk2::install_roster_patches();
    sim::SiteRun run;
    run.entry = sites::name_table_site;
    run.resume = sites::name_table_resume;
    run.regs = {.eax = 0x11, .ebx = 0x44, .ebp = 0x66, .esi = 0x77, .edi = 0x88};
    // The stack is made large enough to reach name entry 21 plus one 16-byte entry, and it is
    // filled with a recognisable word.
    run.stack.assign((sites::name_entry_21_esp_offset + 16) / 4, 0xEEEEEEEE);
    sim::SiteResult r = sim::run_site(run);
    ASSERT_TRUE(r.reached) << r.describe();
    EXPECT_EQ(r.regs.eax, 0u);
    EXPECT_EQ(r.regs.esi, r.regs.esp + sites::name_table_esp_offset);
    EXPECT_EQ(vesk2::name_table_start, r.regs.esi);
    EXPECT_EQ(r.regs.ebx, 0x44u);
    EXPECT_EQ(r.regs.edi, 0x88u);
    EXPECT_EQ(r.regs.ebp, 0x66u);
    EXPECT_EQ(r.regs.esp, r.entry_esp);
}

// Archives are added in id order: each character's file, then its language variant if that file
// exists, then the appended archives. The variant goes before the extension, or at the end when
// the name has none, as with noext.jp and plain.jp. Host character 21's file is not added.
TEST_F(HostRegistration, ArchivesOfCharactersThenAppendedOnesWithLanguageVariants) {
    dir.write("a.dat", "");
    dir.write("a.jp.dat", "");
    dir.write("b.dat", "");
    dir.write("noext", "");
    dir.write("noext.jp", "");
    dir.write("extra.dat", "");
    dir.write("v1.2/plain", "");
    dir.write("v1.2/plain.jp", "");  // the dot in the folder's name is not an extension
    vesk2::language = "jp";
    add(22, "A", 3).dat_path = dir.win_ansi("a.dat");
    add(23, "B", 3).dat_path = dir.win_ansi("b.dat");  // no b.jp.dat
    add(24, "C", 3);                                   // no archive: nothing is handed to the host
    add(25, "D", 3).dat_path = dir.win_ansi("noext");
    add(26, "E", 3).dat_path = dir.win_ansi("v1.2/plain");
    vesk2::roster[21].dat_path = dir.win_ansi("b.dat");  // a host character's own file is not added here
    vesk2::extra_archives = {dir.win_ansi("extra.dat")};
    vesk2::install_roster_patches();
    sim::run_load_names();
    EXPECT_EQ(archives(), (std::vector<std::string>{dir.win_ansi("a.dat"), dir.win_ansi("a.jp.dat"), dir.win_ansi("b.dat"),
                                                    dir.win_ansi("noext"), dir.win_ansi("noext.jp"),
                                                    dir.win_ansi("v1.2/plain"), dir.win_ansi("v1.2/plain.jp"),
                                                    dir.win_ansi("extra.dat")}));

    sim::fake_host().reset();
    vesk2::language.clear();
    sim::run_load_names();
    // The five are a.dat, b.dat, noext, plain and extra.dat, with no .jp files.
    EXPECT_EQ(archives().size(), 5u) << "each run adds them again; English has no variants";
}

}  // namespace
