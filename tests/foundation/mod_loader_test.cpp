// The mod-loader stand-in with the real built libraries.
#include <gtest/gtest.h>

#include <asmjit/x86.h>

#include "hook/code_writer.h"
#include "hook/stub.h"
#include "platform/linux/test_control.h"
#include "sim/host/host_image.h"
#include "sim/programs/mod_loader.h"
#include "tests/support/temp_folder.h"

namespace {

// Turns a file name in KR_MODS_DIR into the Windows-style path that ModLoader::load expects, so
// the built libraries are reached the way a game would name them.
std::wstring mod_path(const char* file) { return kr::winsim::windows_path(std::string(KR_MODS_DIR) + "/" + file); }

TEST(ModLoader, CallsCheckVersionThenInitializeAndAtExit) {
    // Clears any simulated host state left by earlier tests before a library is loaded into it.
    sim::reset_host();
    // vesk2 starts the NextVesk beside it, which needs its script.
    kr_test::TempFolder game;
    for (const char* file : {"vesk2.dll", "NextVesk.dat"})
        std::filesystem::copy_file(std::filesystem::path(KR_MODS_DIR) / file, game.host(file));
    game.write("config/init.lua", "");
    sim::ModLoader loader;
    ASSERT_TRUE(loader.load(game.win("vesk2.dll")));
    ASSERT_EQ(loader.mods().size(), 1u);
    EXPECT_TRUE(loader.mods()[0].accepted);
    EXPECT_TRUE(loader.mods()[0].initialized);
    loader.shut_down();
    const auto& log = loader.log();
    // Exactly four log lines are expected after shut_down; the first is not checked, the next two
    // must report both calls returning true, in that order, and rfind with position 0 checks that
    // the last one begins with "AtExit".
    ASSERT_EQ(log.size(), 4u);
    EXPECT_NE(log[1].find("CheckVersion -> true"), std::string::npos);
    EXPECT_NE(log[2].find("Initialize -> true"), std::string::npos);
    EXPECT_EQ(log[3].rfind("AtExit", 0), 0u);
}

TEST(ModLoader, AModRefusingTheDigestIsNotInitialised) {
    auto digest = host::kExpectedDigest;
    // Flipping the lowest bit of byte 15 gives a digest one bit away from host::kExpectedDigest;
    // the library still loads, because it has the exports, but it is neither accepted nor
    // initialised.
    digest[15] ^= 1;
    sim::ModLoader loader(digest);
    ASSERT_TRUE(loader.load(mod_path("vesk2.dll")));
    EXPECT_FALSE(loader.mods()[0].accepted);
    EXPECT_FALSE(loader.mods()[0].initialized);
}

TEST(ModLoader, ALibraryWithoutTheExportsIsNotAMod) {
    sim::ModLoader loader;
    // A library that lacks the exports and a path with no file both make load return false, and
    // neither is added to mods().
    EXPECT_FALSE(loader.load(mod_path("Quimbel.dll")));
    EXPECT_FALSE(loader.load(L"Z:\\no\\such\\mod.dll"));
    EXPECT_TRUE(loader.mods().empty());
}

// The generated probe stores into this variable by its absolute address, so it needs static
// storage; each case zeroes it before loading.
uint32_t entry_esp = 0;

// An export that notes esp at its entry and answers true, taking `removed` bytes off on return.
std::unique_ptr<hook::Stub> esp_probe(uint16_t removed) {
    namespace x86 = asmjit::x86;
    // The probe stores esp into entry_esp and sets eax to 1 (true). With a nonzero `removed` it
    // returns with ret n, which pops n argument bytes as a stdcall function would; otherwise a
    // plain ret leaves the arguments for the caller to remove, as cdecl does.
    return hook::assembly([removed](x86::Assembler& a) {
        a.mov(x86::dword_ptr(hook::address_of(&entry_esp)), x86::esp);
        a.mov(x86::eax, 1);
        if (removed) a.ret(removed);
        else a.ret();
    });
}

TEST(ModLoader, CallsWithTheStackOnlyFourByteAlignedAndNotesAnExportThatRemovesItsArgument) {
    auto cdecl_probe = esp_probe(0), stdcall_probe = esp_probe(4);
    struct Case {
        const wchar_t* path;
        hook::Stub* check;
        bool cdecl_kept;
    } cases[] = {{L"Z:\\mods\\Aligned.dll", cdecl_probe.get(), true}, {L"Z:\\mods\\Popping.dll", stdcall_probe.get(), false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(kr::platform::wide_to_utf8(c.path));
        void* check = reinterpret_cast<void*>(static_cast<uintptr_t>(c.check->entry()));
        void* init = reinterpret_cast<void*>(static_cast<uintptr_t>(cdecl_probe->entry()));
        // Registers a module at a made-up path with just these two exports and no entry routine,
        // so load finds it without a file on disk.
        HMODULE module = kr::winsim::register_module({c.path, {{"CheckVersion", check}, {"Initialize", init}}, nullptr});
        sim::ModLoader loader;
        entry_esp = 0;
        ASSERT_TRUE(loader.load(c.path));
        // At entry, esp points at the return address, so entry_esp + 4 is esp before the call. For
        // example, a caller esp of 0x...F0 (16-aligned) gives an entry_esp of 0x...EC, and 0x...EC
        // + 4 is 0 mod 16, which this check rejects.
        EXPECT_NE((entry_esp + 4) % 16, 0u) << "the loader's stack is not 16-byte aligned at the call";
        EXPECT_TRUE(loader.mods()[0].accepted);
        EXPECT_TRUE(loader.mods()[0].initialized);
        // The stdcall probe removes 4 bytes, so the loader must report cdecl_kept false and write
        // the "CheckVersion took 4 bytes" line; the cdecl probe must produce neither.
        EXPECT_EQ(loader.mods()[0].cdecl_kept, c.cdecl_kept);
        bool noted = false;
        for (const auto& line : loader.log()) noted |= line.find("CheckVersion took 4 bytes") != std::string::npos;
        EXPECT_EQ(noted, !c.cdecl_kept);
        // Unregistering before the next case keeps the first path from still being found while the
        // second is loaded.
        kr::winsim::unregister_module(module);
    }
}

}  // namespace
