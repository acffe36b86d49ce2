// The shipped module under the character-framework stand-in: loaded, sized, built, ticked and
// released from host-style code, with and without its fragment file.
#include <gtest/gtest.h>

#include <filesystem>

#include "quimbel_test_support.h"
#include "host/object_fields.h"
#include "host/quimbel_sites.h"
#include "sim/programs/character_framework.h"
#include "sim/host/fake_host.h"
#include "sim/host/host_image.h"
#include "sim/host/host_zandu.h"

namespace {

using quimbel_test::FragmentAssembler;
using quimbel_test::FragmentFileBuilder;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;
namespace x86 = asmjit::x86;

// Each test gets its own copy of the shipped module in a temporary folder; a fragment file exists
// only if the test writes one there.
class Framework : public ::testing::Test {
protected:
    void SetUp() override {
        sim::reset_host();
        sim::fake_host().reset();
        sim::zandu_host().reset();
        // Taken after the resets, so play can check that the module freed every block it allocated
        // by the time it unloads.
        baseline_blocks_ = sim::fake_host().live_blocks.size();
        std::filesystem::copy_file(KR_MODS_DIR "/Quimbel.dll", folder_.root() / "Quimbel.dll");
    }

    // Loads, builds one character, ticks it twice, releases it and unloads; returns what the
    // module printed.
    std::string play(uint32_t& character_id_after_tick) {
        sim::CharacterFramework framework;
        CaptureStdout();
        EXPECT_TRUE(framework.load(folder_.win("Quimbel.dll"))) << framework.error;
        // The module reports these sizes to the framework before any character is built.
        EXPECT_EQ(framework.character_size(), 2232);
        EXPECT_EQ(framework.object_size(), 940);
        sim::PlayerInit init;
        init.character_id = 22;
        init.cards = {5, 6};
        uint32_t character = framework.build(init);
        EXPECT_NE(character, 0u);
        if (character != 0) {
            for (int tick = 0; tick < 2; ++tick) {
                sim::SiteResult r = framework.tick(character);
                EXPECT_TRUE(r.reached) << r.describe();
                // The tick removes only its return address: no stack arguments.
                EXPECT_EQ(r.regs.esp, r.entry_esp + 4);
            }
            // Read after the ticks, so a fragment that writes the id field shows up here.
            character_id_after_tick = host::character_id(reinterpret_cast<void*>(static_cast<uintptr_t>(character)));
            sim::SiteResult r = framework.release(character);
            EXPECT_TRUE(r.reached) << r.describe();
            // The release removes its return address and one 4-byte argument.
            EXPECT_EQ(r.regs.esp, r.entry_esp + 8);
        }
        framework.unload();
        std::string out = GetCapturedStdout();
        // play ticks twice, and two Zandu method calls are expected, one for each tick.
        EXPECT_EQ(sim::zandu_host().calls.size(), 2u);
        // Back to the count from SetUp: release and unload together free everything built.
        EXPECT_EQ(sim::fake_host().live_blocks.size(), baseline_blocks_);
        return out;
    }

    kr_test::TempFolder folder_;
    size_t baseline_blocks_ = 0;
};

TEST_F(Framework, WithoutAFragmentFileTheCharacterPlaysAsZandu) {
    uint32_t id = 0;
    std::string out = play(id);
    // No fragment ran, so the id from the init record is unchanged.
    EXPECT_EQ(id, 22u);
    EXPECT_EQ(out.rfind("Quimbel::DllMain(1)\nQuimbel: the character plays as Zandu, no usable fragment file: cannot read ", 0),
              0u)
        << out;
    // The refusal line ends with the file's name, then the framework's calls follow in their
    // order.
    EXPECT_NE(out.find("Quimbel.fragments\n"
                       "Quimbel::getCharacterSize()\nQuimbel::getObjectSize()\nQuimbel::buildCharacter()\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("Quimbel::DllMain(0)\n"), std::string::npos) << out;
    // Even with nothing patched, the code protection is still changed around each call.
    for (const auto& call : sim::zandu_host().calls) {
        EXPECT_TRUE(call.patched_sites.empty());
        EXPECT_TRUE(call.code_writable);
    }
}

TEST_F(Framework, WithAFragmentFileItsTickRunsTheCharactersCode) {
    FragmentFileBuilder file;
    // The one fragment writes 23 where host::character_id reads, so id 23 proves it ran during a
    // tick.
    file.assign(0x61DFF8, file.add(FragmentAssembler::build([](x86::Assembler& a, FragmentAssembler&) {
        a.mov(x86::dword_ptr(x86::esi, 0x34C), 23);
    })));
    folder_.write("Quimbel.fragments", file.bytes());
    uint32_t id = 0;
    std::string out = play(id);
    EXPECT_EQ(id, 23u);
    EXPECT_EQ(out.rfind("Quimbel::DllMain(1)\nInternal memory used ", 0), 0u) << out;
    ASSERT_EQ(sim::zandu_host().calls.size(), 2u);
    // All of player slot 10's sites are patched, not just the assigned one; the others carry the
    // empty fragment 0.
    EXPECT_EQ(sim::zandu_host().calls[0].patched_sites.size(), 222u);
    EXPECT_TRUE(quimbel_test::code_is_pristine());
}

TEST_F(Framework, AnInconsistentFragmentFileIsNamedAndNoneOfItIsUsed) {
    FragmentFileBuilder file;
    file.assign(0x61DFF8, file.add(FragmentAssembler::build([](x86::Assembler& a, FragmentAssembler&) {
        a.mov(x86::dword_ptr(x86::esi, 0x34C), 23);
    })));
    // One trailing byte is enough for the whole file to be refused.
    folder_.write("Quimbel.fragments", file.bytes() + '\0');
    uint32_t id = 0;
    std::string out = play(id);
    // The refused file's fragment never ran, so the id stays 22.
    EXPECT_EQ(id, 22u);
    EXPECT_EQ(out.rfind("Quimbel::DllMain(1)\nQuimbel: the character plays as Zandu, no usable fragment file: ", 0), 0u)
        << out;
    EXPECT_NE(out.find("Quimbel.fragments: 1 byte follows the site entries\n"), std::string::npos) << out;
    for (const auto& call : sim::zandu_host().calls) EXPECT_TRUE(call.patched_sites.empty());
}

TEST_F(Framework, EntryAndBuildKeepTheirConventionsThreadNoticesLeaveTheListsDetachEmptiesThem) {
    FragmentFileBuilder file;
    // An empty builder still gives a valid file: every site uses the empty fragment 0.
    folder_.write("Quimbel.fragments", file.bytes());
    sim::CharacterFramework framework;
    ASSERT_TRUE(framework.load(folder_.win("Quimbel.dll"))) << framework.error;
    uint32_t entry = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(GetProcAddress(framework.module(), "DllMain")));
    ASSERT_NE(entry, 0u);
    uint32_t module = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(framework.module()));
    auto notify = [&](uint32_t reason) {
        CaptureStdout();
        // The entry's three arguments: module handle, reason and a zero third argument.
        sim::SiteResult r = sim::call_host(entry, {module, reason, 0});
        std::string out = GetCapturedStdout();
        EXPECT_TRUE(r.reached) << r.describe();
        EXPECT_EQ(r.regs.esp, r.entry_esp + 4 + 12) << "stdcall: the entry removes its three arguments";
        EXPECT_EQ(r.regs.eax, 1u) << reason;
        EXPECT_EQ(out, "Quimbel::DllMain(" + std::to_string(reason) + ")\n");
    };
    // Reasons 2 and 3 are thread notices; each returns 1 and leaves the patch lists as they were,
    // as the first tick's 222 sites show.
    notify(2);
    notify(3);
    // buildCharacter is cdecl: the caller removes the record pointer.
    uint32_t build = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(GetProcAddress(framework.module(), "buildCharacter")));
    uint32_t record = sim::make_player_init_record({});
    CaptureStdout();
    sim::SiteResult built = sim::call_host(build, {record});
    // Output discarded; only the calling convention is checked here.
    GetCapturedStdout();
    sim::free_player_init_record(record);
    ASSERT_TRUE(built.reached) << built.describe();
    EXPECT_EQ(built.regs.esp, built.entry_esp + 4);
    uint32_t character = built.regs.eax;
    ASSERT_NE(character, 0u);
    ASSERT_TRUE(framework.tick(character).reached);
    // Reason 0 is process detach; after it the second tick runs with no sites patched.
    notify(0);
    ASSERT_TRUE(framework.tick(character).reached);
    ASSERT_EQ(sim::zandu_host().calls.size(), 2u);
    EXPECT_EQ(sim::zandu_host().calls[0].patched_sites.size(), 222u);
    EXPECT_TRUE(sim::zandu_host().calls[1].patched_sites.empty());
    ASSERT_TRUE(framework.release(character).reached);
    framework.unload();
    EXPECT_EQ(sim::fake_host().live_blocks.size(), baseline_blocks_);
}

}  // namespace
