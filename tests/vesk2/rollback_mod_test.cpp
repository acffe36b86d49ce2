// The rollback mod's two patches, run in a stand-in module with the code layout of the real one:
// found by its own address, by its base export or by the base its set-up code holds when it loads
// after vesk2; a release with other code is left alone with a message; restoring leaves the
// module's image as it was.
#include <gtest/gtest.h>

#include "hook/code_writer.h"
#include "host/rollback_sites.h"
#include "sim/programs/rollback_module.h"
#include "sim/runner/site_runner.h"
#include "vesk2/load_library_detour.h"
#include "vesk2_test_support.h"

namespace sites = host::rollback_sites;

namespace {

// Neither the load detour nor the export is involved when a module is loaded under this name, so
// the first test can find the module only through its own address.
const std::wstring kPlainPath = L"Z:\\game\\mods\\VeskRoll.dll";
// This is the exact file name the load detour looks for. The detour cases below show that the
// all-lowercase spelling is not examined, while this name with or without a folder in front is.
const std::wstring kPath = L"Z:\\game\\mods\\QELVeskRoll.dll";

// Every test starts with reset vesk2 globals and no message boxes. Ids 25 and 22 get base ids 7
// and 4, so the patched read and compare have a mapping to show. Tear-down takes the patches out
// before it unloads each module that was loaded through load().
class RollbackMod : public ::testing::Test {
protected:
    void SetUp() override {
        vesk2_test::reset_vesk2_globals();
        kr::winsim::clear_message_boxes();
        // Ids 0-21 are the host's own and are expected to read back as themselves. These two are
        // the only mapped ids, so any other id the tests use has no record.
        vesk2::roster[25].base_id = 7;
        vesk2::roster[22].base_id = 4;  // the first id past the host's own
    }
    void TearDown() override {
        // Patches live inside the module images, so they are restored while those images are still
        // loaded.
        vesk2::remove_rollback_patches();
        for (const auto& m : loaded) sim::unload_rollback_module(m);
    }
    // The image is snapshotted before anything patches it. before[i] therefore belongs to
    // loaded[i] and is what a restore must give back.
    sim::RollbackModule load(const std::wstring& path, bool with_export, bool other_code = false) {
        loaded.push_back(sim::load_rollback_module(path, with_export, other_code));
        before.push_back(sim::rollback_image(loaded.back()));
        return loaded.back();
    }
    // Only the first byte is checked, against the rel32 jump opcode. The jump's target is not
    // examined.
    static bool jump_at(uint32_t address) { return hook::read_bytes(address, 1)[0] == hook::kJmpRel32; }
    static void expect_patched(const sim::RollbackModule& m) {
        EXPECT_TRUE(jump_at(m.base + sites::character_id_offset));
        EXPECT_TRUE(jump_at(m.base + sites::id_compare_offset));
        // The four bytes after the five-byte jump at the read site must be 0x90. This means the
        // span overwritten there is nine bytes, with no leftover piece of an instruction.
        EXPECT_EQ(hook::read_bytes(m.base + sites::character_id_offset + 5, 4), std::vector<uint8_t>(4, 0x90));
    }
    // Gives the texts of all message boxes shown since set-up, in the order they appeared.
    std::vector<std::string> boxes() const {
        std::vector<std::string> out;
        for (const auto& b : kr::winsim::message_boxes()) out.push_back(b.text);
        return out;
    }
    std::vector<sim::RollbackModule> loaded;
    std::vector<std::vector<uint8_t>> before;
};

// There is no export and no detour, so the base has to come from the loaded module itself.
TEST_F(RollbackMod, TheModuleSeesBaseIdsWhereItReadsAndComparesThem) {
    sim::RollbackModule m = load(kPlainPath, false);
    ASSERT_TRUE(vesk2::detect_rollback_mod());
    EXPECT_EQ(vesk2::rollback_base, m.base);
    expect_patched(m);

    // Each case gives the id byte the module reads, the edx it should then see, and the player
    // byte it should store. Ids 25 and 22 become 7 and 4, and host ids 21 and 3 pass through
    // unchanged. The byte 0x90, which has its top bit set, comes back sign-extended as 0xFFFFFF90
    // in edx and as 0x90 when stored. Id 40 has no record, so it yields 0 in both.
    struct Read {
        uint8_t id;
        uint32_t edx;
        uint8_t stored;
    } reads[] = {{25, 7, 7}, {22, 4, 4}, {21, 21, 21}, {3, 3, 3}, {0x90, 0xFFFFFF90, 0x90}, {40, 0, 0}};
    for (const Read& c : reads) {
        SCOPED_TRACE(int(c.id));
        sim::CharacterIdRead r = sim::run_character_id_read(m, c.id);
        ASSERT_TRUE(r.reached);
        EXPECT_EQ(r.edx, c.edx);
        EXPECT_EQ(r.player_byte, c.stored);
        EXPECT_EQ(r.eax, 0xAAAAAA00u | c.id) << "al keeps the byte as read, the rest of eax is the module's";
        // The replaced read changes no flag: the module's flags go on as they were.
        for (uint32_t flags : {0x202u, 0x202u | 0x8D5u}) {
            SCOPED_TRACE(flags);
            // Only the bits in kObservableFlags are compared. The second set adds more flag bits
            // on top of 0x202, to show that those bits survive as well.
            EXPECT_EQ(sim::run_character_id_read(m, c.id, flags).flags, flags & sim::kObservableFlags);
        }
    }
    EXPECT_EQ(vesk2::roster.count(40), 0u) << "an unknown id creates no record";

    // Each case gives al on entry, whether the zero flag is set on entry, whether the module's
    // conditional jump is taken, and eax afterwards. With ZF set, the jump goes and eax keeps the
    // runner's upper bytes: 0x55555519 still holds 25 in al. With ZF clear, all of eax becomes the
    // base id: 25 gives 7 and 22 gives 4, while 0x90 gives the sign-extended 0xFFFFFF90.
    struct Compare {
        uint8_t al;
        bool zero, jumped;
        uint32_t eax;
    } compares[] = {{25, true, true, 0x55555519}, {25, false, false, 7}, {22, false, false, 4}, {0x90, false, false, 0xFFFFFF90}};
    for (const Compare& c : compares) {
        SCOPED_TRACE(int(c.al));
        sim::IdCompare r = sim::run_id_compare(m, c.al, c.zero);
        ASSERT_TRUE(r.reached);
        EXPECT_EQ(r.jumped, c.jumped);
        EXPECT_EQ(r.eax, c.eax);
    }

    // A second detection must write nothing. Removing the patches must then bring back exactly the
    // bytes from before the load.
    auto patched = sim::rollback_image(m);
    EXPECT_FALSE(vesk2::detect_rollback_mod()) << "once patched, a match start does nothing";
    EXPECT_EQ(sim::rollback_image(m), patched);
    vesk2::remove_rollback_patches();
    EXPECT_EQ(sim::rollback_image(m), before[0]);
}

TEST_F(RollbackMod, TheExportGivesTheBaseWithoutTheDetour) {
    sim::RollbackModule m = load(kPath, true);
    // The export returns a base that differs from the module handle, so using the handle would
    // fail the base check.
    ASSERT_NE(m.base, m.image) << "the base is the export's answer, not the module handle";
    ASSERT_TRUE(vesk2::detect_rollback_mod());
    EXPECT_EQ(vesk2::rollback_base, m.base);
    expect_patched(m);
    EXPECT_EQ(sim::run_character_id_read(m, 25).edx, 7u);
    // An export that returns a base is enough: the user is shown no message.
    EXPECT_TRUE(boxes().empty());
    auto patched = sim::rollback_image(m);
    EXPECT_FALSE(vesk2::detect_rollback_mod()) << "once patched, a match start does nothing";
    EXPECT_EQ(sim::rollback_image(m), patched);
}

// The module has no export, and it goes through the load detour the way the host's own library
// load would. The capture jump written into its set-up code hands the base over to rollback_base.
TEST_F(RollbackMod, ALaterLoadHasItsBaseCapturedInItsSetUpCode) {
    sim::RollbackModule m = load(kPath, false);
    EXPECT_EQ(vesk2::load_library_detour(kPath.c_str()), m.handle);
    EXPECT_TRUE(jump_at(m.image + sites::capture_offset));
    ASSERT_TRUE(sim::run_rollback_setup(m, m.base)) << "esp + 8 and the test of eax, then on";
    EXPECT_EQ(vesk2::rollback_base, m.base);

    // Patching the module puts the original set-up bytes back, so the capture runs only once.
    ASSERT_TRUE(vesk2::detect_rollback_mod());
    EXPECT_EQ(hook::read_bytes(m.image + sites::capture_offset, sites::capture_length),
              std::vector<uint8_t>(sites::capture_code, sites::capture_code + sites::capture_length))
        << "the capture jump goes when the module is patched";
    expect_patched(m);
    EXPECT_EQ(sim::run_character_id_read(m, 25).edx, 7u);
    vesk2::remove_rollback_patches();
    EXPECT_EQ(sim::rollback_image(m), before[0]);
    // This balances the extra reference taken by the real load inside the detour, which returned
    // the same handle.
    FreeLibrary(m.handle);
}

TEST_F(RollbackMod, TheDetourExaminesOnlyLoadsNamedExactlySo) {
    // Only a module of that name, without the export (its base comes from there) and with the
    // set-up code the capture is written for, gets the capture jump.
    const std::vector<uint8_t> other_setup = {0x83, 0xC4, 0x0C};  // add esp, 12
    // The examined field says whether the capture jump is expected at capture_offset. The
    // all-lowercase path is not examined, so the name match is case-sensitive. A bare name and a
    // name with a folder are both examined. An export or different set-up code stops the capture.
    struct Case {
        std::wstring path;
        bool with_export, other_code, examined;
    } cases[] = {{L"D:\\mods\\qelveskroll.dll", false, false, false},
                 {L"QELVeskRoll.dll", false, false, true},
                 {L"D:\\x\\QELVeskRoll.dll", false, false, true},
                 {L"D:\\x\\QELVeskRoll.dll", true, false, false},
                 {L"D:\\x\\QELVeskRoll.dll", false, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(kr::platform::wide_to_utf8(c.path) + (c.with_export ? " with export" : "") +
                     (c.other_code ? " other set-up code" : ""));
        // These modules are not loaded through load(), so each one is unloaded inside the loop.
        // Different set-up code is made by overwriting the capture site after the load.
        sim::RollbackModule m = sim::load_rollback_module(c.path, c.with_export);
        if (c.other_code) {
            ASSERT_TRUE(hook::write_bytes(m.image + sites::capture_offset, other_setup));
        }
        std::vector<uint8_t> image = sim::rollback_image(m);
        EXPECT_EQ(vesk2::load_library_detour(c.path.c_str()), m.handle);
        EXPECT_EQ(jump_at(m.image + sites::capture_offset), c.examined);
        // A load that is not examined must leave its image byte for byte as it was.
        if (!c.examined) {
            EXPECT_EQ(sim::rollback_image(m), image);
        }
        vesk2::remove_rollback_patches();
        sim::unload_rollback_module(m);
    }
    // The error is cleared so that the check after the failing load sees only the error from that
    // load.
    SetLastError(0);
    EXPECT_EQ(vesk2::load_library_detour(nullptr), nullptr) << "no name: the real function's answer, no crash";
    // For a path that does not exist, the detour returns the real function's failure: nullptr,
    // with ERROR_MOD_NOT_FOUND.
    EXPECT_EQ(vesk2::load_library_detour(L"Z:\\nowhere\\QELVeskRoll.dll"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
}

// The module is loaded with no export, and not through the detour, so no base can be found. Two
// detections produce one box between them.
TEST_F(RollbackMod, AnEarlierLoadWithoutBaseAsksOnceForTheOrderOrAnUpdate) {
    sim::RollbackModule m = load(kPath, false);
    EXPECT_FALSE(vesk2::detect_rollback_mod());
    EXPECT_FALSE(vesk2::detect_rollback_mod());
    EXPECT_EQ(boxes(), std::vector<std::string>{"Place the line with `QELVeskRoll.dll` below `Vesk2.dll` module in "
                                                "Modstack config\nor\nUpdate your QELVeskRoll version"});
    // Type 0 is MB_OK, a plain box with a single button.
    EXPECT_EQ(kr::winsim::message_boxes()[0].type, 0u);
    EXPECT_EQ(sim::rollback_image(m), before[0]);
    EXPECT_FALSE(vesk2::rollback_patched);
}

TEST_F(RollbackMod, OtherCodeAtThePatchedPlacesIsLeftAloneWithAMessage) {
    // Either place differing alone is enough: nothing is patched, and the message comes once.
    for (bool other_read : {true, false}) {
        SCOPED_TRACE(other_read ? "other character-id read" : "other id compare");
        // The globals are reset for each case, so the shown-once state of the message does not
        // carry over from the first case into the second.
        vesk2_test::reset_vesk2_globals();
        kr::winsim::clear_message_boxes();
        sim::RollbackModule m = sim::load_rollback_module(kPlainPath, false, other_read);
        if (!other_read) {
            // Changing only the compare's second byte is enough to count as other code.
            ASSERT_TRUE(hook::write_bytes(m.base + sites::id_compare_offset + 1, {0x85}));  // jnz
        }
        std::vector<uint8_t> image = sim::rollback_image(m);
        EXPECT_FALSE(vesk2::detect_rollback_mod());
        EXPECT_EQ(sim::rollback_image(m), image);
        EXPECT_TRUE(vesk2::rollback_mod_group.empty());
        ASSERT_EQ(boxes().size(), 1u);
        EXPECT_NE(boxes()[0].find("left as it is"), std::string::npos);
        EXPECT_FALSE(vesk2::detect_rollback_mod());
        EXPECT_EQ(boxes().size(), 1u);
        sim::unload_rollback_module(m);
    }
}

uint32_t no_base() { return 0; }

// The module is registered with just the export and no image. An export that returns 0 leaves the
// patch group empty and shows one message.
TEST_F(RollbackMod, AnExportThatAnswersNoBaseLeavesEverythingAlone) {
    HMODULE module = kr::winsim::register_module({kPath, {{"GetModuleBaseAddress", reinterpret_cast<void*>(&no_base)}}, nullptr});
    EXPECT_FALSE(vesk2::detect_rollback_mod());
    EXPECT_TRUE(vesk2::rollback_mod_group.empty());
    EXPECT_EQ(boxes().size(), 1u);
    kr::winsim::unregister_module(module);
}

}  // namespace
