// Patched calls run for real in the simulated host: the sites of the call's lists jump to their
// trampolines while the host method runs, and the host code is byte for byte what it was after.
#include "quimbel_test_support.h"

#include "hook/code_writer.h"

namespace {

using namespace quimbel_test;
namespace x86 = asmjit::x86;
namespace Z = host::zandu;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

// Its fragment writes 23 to field 0x34C and adds 1 to eax.
constexpr uint32_t kSite0 = 0x61DFF8;         // player slot 10, 7 bytes
constexpr uint32_t kRandomSite = 0x630321;    // player slot 10, 6 bytes
constexpr uint32_t kBranchSite = 0x61F63B;    // player slot 10, 6 bytes
constexpr uint32_t kJumpSite = 0x62159D;      // player slot 10, 6 bytes
constexpr uint32_t kSlot15Site = 0x63276A;
constexpr uint32_t kListSite = 0x6369B8;      // object-list slot 4
constexpr uint32_t kListCounter = 0x8A0000;   // host data the list fragment counts in
constexpr uint32_t kStackSite = 0x6214CD;     // player slot 10, 6 bytes
constexpr uint32_t kStackTop = 0x8A0004;      // host data: the stack top its fragment found
// The fake host logs calls to it as game_random.
constexpr uint32_t kRandom = 0x4099F0;

// Fragments written as the character's are: esi is the object, host routines and host code are
// reached through relocations, host data by absolute address.
FragmentFileBuilder character_file() {
    FragmentFileBuilder file;
    file.assign(kSite0, file.add(FragmentAssembler::build([](x86::Assembler& a, FragmentAssembler&) {
        a.mov(x86::dword_ptr(x86::esi, 0x34C), 23);
        a.add(x86::eax, 1);
    })));
    // eax is saved around the call because the call's result would overwrite it; the fragment
    // drops the pushed 17 itself.
    file.assign(kRandomSite, file.add(FragmentAssembler::build([](x86::Assembler& a, FragmentAssembler& f) {
        a.push(x86::eax);
        a.push(17);
        f.call(kRandom);
        a.add(x86::esp, 4);
        a.pop(x86::eax);
    })));
    // If byte 0x49B is nonzero, jne goes to kBranchSite + 6, the first byte past the 6-byte site,
    // skipping both the write and the trampoline's jump back.
    file.assign(kBranchSite, file.add(FragmentAssembler::build([](x86::Assembler& a, FragmentAssembler& f) {
        a.cmp(x86::byte_ptr(x86::esi, 0x49B), 0);
        f.jcc(0x5, kBranchSite + 6);  // jne past the site
        a.mov(x86::word_ptr(x86::esi, 0x7D2), 0x55);
    })));
    // Leaves through its own jump to the site's end, so the trampoline's jump back is never
    // reached.
    file.assign(kJumpSite, file.add(FragmentAssembler::build([](x86::Assembler& a, FragmentAssembler& f) {
        a.mov(x86::word_ptr(x86::esi, 0x892), 0xFF);
        f.jmp(kJumpSite + 6);
    })));
    // After push ecx, [esp + 4] is the dword at the top of the stack on entry to the site; it is
    // stored at kStackTop for the test to inspect.
    file.assign(kStackSite, file.add(FragmentAssembler::build([](x86::Assembler& a, FragmentAssembler&) {
        a.push(x86::ecx);
        a.mov(x86::ecx, x86::dword_ptr(x86::esp, 4));
        a.mov(x86::dword_ptr(kStackTop), x86::ecx);
        a.pop(x86::ecx);
    })));
    file.assign(kSlot15Site, file.add(FragmentAssembler::build([](x86::Assembler& a, FragmentAssembler&) {
        a.mov(x86::byte_ptr(x86::esi, 0x802), 15);
    })));
    // Counts in host data each time its list is applied and the site runs.
    file.assign(kListSite, file.add(FragmentAssembler::build([](x86::Assembler& a, FragmentAssembler&) {
        a.inc(x86::dword_ptr(kListCounter));
    })));
    return file;
}

// Each test attaches character_file and builds one character with id 22 before its body runs.
class PatchedCall : public QuimbelHost {
protected:
    void SetUp() override {
        QuimbelHost::SetUp();
        FragmentFileBuilder file = character_file();
        attach(&file);
        sim::PlayerInit init;
        init.character_id = 22;
        character = build(init);
        ASSERT_NE(character, 0u);
    }

    // Run after each call: host code as it was, every scratch allocation for the call released,
    // and the code page back to execute-read.
    void expect_clean_after(const char* what) {
        EXPECT_TRUE(code_is_pristine()) << what;
        EXPECT_EQ(quimbel::scratch_arena().used(), 0u) << what;
        EXPECT_EQ(kr::winsim::page_protection(host::at(Z::kCodeFirst)), static_cast<DWORD>(PAGE_EXECUTE_READ)) << what;
    }

    uint32_t character = 0;
};

TEST_F(PatchedCall, TheTickRunsTheFragmentsOfExactlyItsListAndLeavesHostCodeAsItWas) {
    sim::SiteResult r = call_slot(character, 10);
    ASSERT_TRUE(r.reached) << r.describe();
    EXPECT_EQ(r.regs.esp, r.entry_esp + 4);  // no arguments removed
    ASSERT_EQ(sim::zandu_host().calls.size(), 1u);
    const sim::ZanduMethodCall& call = sim::zandu_host().calls[0];
    EXPECT_EQ(call.method, sim::ZanduMethod::PlayerSlot10);
    EXPECT_EQ(call.self, character);
    EXPECT_TRUE(call.code_writable);
    // Every player slot 10 site is patched for the call, including those without a fragment of
    // their own.
    EXPECT_EQ(sorted(call.patched_sites), addresses(Z::kPlayerSlot10Sites));
    EXPECT_TRUE(call.unfilled_sites.empty()) << "every applied site is its jump, then 0x90 to its end";
    EXPECT_EQ(field<uint32_t>(character, 0x34C), 23u);  // call relocation aside: a field write
    auto randoms = sim::fake_host().calls_to("game_random");
    ASSERT_EQ(randoms.size(), 1u);
    // The fragment's pushed 17 reaches the routine as its one argument.
    EXPECT_EQ(randoms[0].args, std::vector<uint32_t>{17});
    EXPECT_EQ(field<uint16_t>(character, 0x7D2), 0x55);  // conditional jump not taken
    EXPECT_EQ(field<uint16_t>(character, 0x892), 0xFF);  // jump relocation
    // A site is entered by a jump: its fragment finds the host's stack as the site's code would,
    // not a return address into the site.
    const uint32_t top = *host::at<uint32_t>(kStackTop);
    // Had the site been entered by a call, the top would be a return address inside host code.
    EXPECT_FALSE(top >= Z::kCodeFirst && top <= Z::kCodeLast) << std::hex << top;
    expect_clean_after("first tick");

    // A nonzero 0x49B makes the jne taken; 0x7D2 is cleared so a write would show.
    set_field<uint8_t>(character, 0x49B, 1);
    set_field<uint16_t>(character, 0x7D2, 0);
    ASSERT_TRUE(call_slot(character, 10).reached);
    EXPECT_EQ(field<uint16_t>(character, 0x7D2), 0);  // taken: the write is skipped
    expect_clean_after("second tick");
}

TEST_F(PatchedCall, EveryOverriddenSlotAppliesItsListsAroundItsHostMethod) {
    const uint32_t nan_bits = 0x7F800001, minus_zero = 0x80000000;  // a signalling NaN an x87 load would quieten
    // popped is the argument bytes the method removes: slot 24 takes one argument (4), list slot 1
    // takes nine (36); sites is the expected sorted patch list, empty where the slot's list has
    // none.
    struct Case {
        bool list;
        uint32_t slot;
        std::vector<uint32_t> args;
        uint32_t popped;
        sim::ZanduMethod method;
        std::vector<uint32_t> sites;
    };
    const Case cases[] = {
        {false, 15, {}, 0, sim::ZanduMethod::PlayerSlot15, addresses(Z::kPlayerSlot15Sites)},
        {false, 17, {}, 0, sim::ZanduMethod::PlayerSlot17, {}},
        {false, 20, {}, 0, sim::ZanduMethod::PlayerSlot20, addresses(Z::kPlayerSlot20Sites)},
        {false, 22, {}, 0, sim::ZanduMethod::PlayerSlot22, {}},
        {false, 23, {}, 0, sim::ZanduMethod::PlayerSlot23, {}},
        {false, 24, {0x1241}, 4, sim::ZanduMethod::PlayerSlot24, {}},
        {true, 1, {1, 2, 3, nan_bits, minus_zero, 6, 7, 8, 9}, 36, sim::ZanduMethod::ObjectListSlot1, {}},
        {true, 4, {}, 0, sim::ZanduMethod::ObjectListSlot4, addresses(Z::kObjectListSlot4Sites)},
    };
    *host::at<uint32_t>(kListCounter) = 0;
    for (const Case& c : cases) {
        // Cleared each case so calls[0] is this case's call.
        sim::zandu_host().calls.clear();
        // List slots are called on the character's object list, player slots on the character
        // itself.
        uint32_t self = c.list ? object_list(character) : character;
        sim::SiteResult r = call_slot(self, c.slot, c.args);
        std::string name = std::string(c.list ? "list slot " : "player slot ") + std::to_string(c.slot);
        ASSERT_TRUE(r.reached) << name << ": " << r.describe();
        EXPECT_EQ(r.regs.esp, r.entry_esp + 4 + c.popped) << name;
        ASSERT_EQ(sim::zandu_host().calls.size(), 1u) << name;
        const sim::ZanduMethodCall& call = sim::zandu_host().calls[0];
        EXPECT_EQ(call.method, c.method) << name;
        EXPECT_EQ(call.self, self) << name;
        EXPECT_EQ(call.args, c.args) << name;  // floats pass as their bits
        EXPECT_TRUE(call.code_writable) << name << ": an empty list still changes the protection";
        EXPECT_EQ(sorted(call.patched_sites), c.sites) << name;
        expect_clean_after(name.c_str());
        if (c.method == sim::ZanduMethod::PlayerSlot24) {
            EXPECT_EQ(r.regs.eax & 0xFF, 0x42u);  // the host's 8-bit result
        }
        if (c.method == sim::ZanduMethod::ObjectListSlot1) {
            EXPECT_EQ(r.regs.eax, 1u + 9u);
        }
    }
    // Set by kSlot15Site's fragment during the slot 15 case.
    EXPECT_EQ(field<uint8_t>(character, 0x802), 15);
    // Only the list slot 4 case applies kListSite, once.
    EXPECT_EQ(*host::at<uint32_t>(kListCounter), 1u);
}

TEST_F(PatchedCall, ReEnteredMethodsStackTheirSitesAndUnwindThem) {
    uint32_t scratch_outer = 0;
    std::vector<std::vector<uint32_t>> seen;
    int depth = 0;
    // Runs while the host method executes, with the outer call's sites applied.
    sim::zandu_host().on_call = [&](const sim::ZanduMethodCall& call) {
        seen.push_back(sorted(call.patched_sites));
        // Re-enters only from the outer slot 10 call; without depth, the inner slot 10 call would
        // recurse again.
        if (call.method != sim::ZanduMethod::PlayerSlot10 || depth > 0) return;
        ++depth;
        // 222 × 8 + 1548 = 3324 bytes in use while only the outer call's sites are applied.
        scratch_outer = static_cast<uint32_t>(quimbel::scratch_arena().used());
        using Method = void(HOST_THISCALL*)(uint32_t);
        auto* vtable = reinterpret_cast<const uint32_t*>(static_cast<uintptr_t>(field<uint32_t>(character, 0)));
        // Slot 15's sites join slot 10's, which are still applied.
        reinterpret_cast<Method>(static_cast<uintptr_t>(vtable[15]))(character);  // another list inside
        // Slot 10 again while already applied: its sites appear once, not twice.
        reinterpret_cast<Method>(static_cast<uintptr_t>(vtable[10]))(character);  // the same list again
        --depth;
    };
    ASSERT_TRUE(call_slot(character, 10).reached);
    // The largest call: 222 guards of 8 bytes and 1,548 saved bytes.
    EXPECT_EQ(scratch_outer, 222u * 8 + 1548);
    // Recorded in call order: outer slot 10, slot 15, inner slot 10.
    ASSERT_EQ(seen.size(), 3u);
    auto slot10 = addresses(Z::kPlayerSlot10Sites);
    auto both = slot10;
    for (const auto& s : Z::kPlayerSlot15Sites) both.push_back(s.address);
    EXPECT_EQ(seen[0], slot10);
    EXPECT_EQ(seen[1], sorted(both));
    EXPECT_EQ(seen[2], slot10);
    EXPECT_EQ(field<uint8_t>(character, 0x802), 15);
    expect_clean_after("nested calls");
}

TEST_F(PatchedCall, AnotherModulesBytesInASiteSurviveEveryCall) {
    // Written before the call; the module saves them and puts them back.
    const std::vector<uint8_t> theirs{0x83, 0xC0, 0x02, 0x90, 0x90, 0x90};  // add eax, 2
    ASSERT_TRUE(hook::write_bytes(kRandomSite, theirs));
    ASSERT_TRUE(call_slot(character, 10).reached);
    // During the call the site still jumped to its trampoline, so the fragment called the routine
    // once.
    EXPECT_EQ(sim::fake_host().calls_to("game_random").size(), 1u);
    EXPECT_EQ(hook::read_bytes(kRandomSite, 6), theirs);
    // The other module's write is the only difference from pristine code.
    auto diffs = code_diff();
    ASSERT_EQ(diffs.size(), 1u);
    EXPECT_EQ(diffs[0].address, kRandomSite);
    EXPECT_EQ(quimbel::scratch_arena().used(), 0u);
}

TEST_F(PatchedCall, WhenTheCodeCannotBeMadeWritableTheHostMethodRunsUnpatchedAndThatIsSaidOnce) {
    kr::winsim::set_virtual_protect_failure([](const void* address, SIZE_T, DWORD protect) {
        // Fails only the change to writable at the start of host code; putting the protection back
        // is left alone.
        return address == host::at(host::kCode.start) && protect == PAGE_EXECUTE_WRITECOPY;
    });
    CaptureStdout();
    ASSERT_TRUE(call_slot(character, 10).reached);
    // Two calls but, per the expected output, a single message.
    ASSERT_TRUE(call_slot(character, 10).reached);
    std::string out = GetCapturedStdout();
    ASSERT_EQ(sim::zandu_host().calls.size(), 2u);
    for (const auto& call : sim::zandu_host().calls) {
        EXPECT_TRUE(call.patched_sites.empty());
        EXPECT_FALSE(call.code_writable);
    }
    // The site's fragment did not run.
    EXPECT_NE(field<uint32_t>(character, 0x34C), 23u);
    EXPECT_EQ(out, "Quimbel: cannot make the host code writable (error 5); the host method runs unpatched\n");
    expect_clean_after("refused protection");
}

TEST_F(PatchedCall, AProtectionThatCannotBePutBackIsReportedAndTheBytesAreStillRestored) {
    kr::winsim::set_virtual_protect_failure(
        [](const void* address, SIZE_T, DWORD protect) { return address == host::at(host::kCode.start) && protect == PAGE_EXECUTE_READ; });
    CaptureStdout();
    ASSERT_TRUE(call_slot(character, 10).reached);
    std::string out = GetCapturedStdout();
    EXPECT_EQ(sorted(sim::zandu_host().calls.at(0).patched_sites), addresses(Z::kPlayerSlot10Sites));
    EXPECT_NE(out.find("cannot restore the host code's protection"), std::string::npos) << out;
    EXPECT_TRUE(code_is_pristine());
    EXPECT_EQ(quimbel::scratch_arena().used(), 0u);
}

TEST_F(PatchedCall, AnArenaExhaustedPartWayTakesOutWhatWasAppliedAndRunsTheHostMethodUnpatched) {
    // Room for the guard array and the first three sites' saved bytes (7 + 6 + 6), not the fourth.
    quimbel::ScratchArena& scratch = quimbel::scratch_arena();
    // Leaves 222 × 8 = 1776 bytes for the guards plus 19 + 3 = 22, which holds the first three
    // sites' saved bytes but not the fourth's.
    size_t filler_size = scratch.capacity() - 222 * 8 - 19 - 3;
    void* filler = scratch.allocate(filler_size);
    CaptureStdout();
    ASSERT_TRUE(call_slot(character, 10).reached);
    std::string out = GetCapturedStdout();
    EXPECT_NE(out.find("Out of memory!"), std::string::npos) << out;
    EXPECT_NE(out.find("Quimbel: cannot apply a patch list"), std::string::npos) << out;
    ASSERT_EQ(sim::zandu_host().calls.size(), 1u);
    EXPECT_TRUE(sim::zandu_host().calls[0].patched_sites.empty());
    EXPECT_TRUE(code_is_pristine());
    // Only the filler remains: what the failed call had taken was released.
    EXPECT_EQ(scratch.used(), filler_size);
    scratch.deallocate(filler);
}

TEST_F(PatchedCall, TrampolinesHoldTheRelocatedFragmentAndJumpBackPastTheSite) {
    const auto& records = quimbel::patch_records();
    // One record for each site.
    ASSERT_EQ(records.size(), 342u);
    auto disp = [](const uint8_t* at) {
        int32_t d;
        std::memcpy(&d, at, 4);
        return static_cast<uint32_t>(d);
    };
    for (const quimbel::PatchRecord& r : records) {
        if (r.address != kRandomSite && r.address != kSlot15Site) continue;
        // Rebuilt to learn each fragment's bytes and relocations as written.
        FragmentFileBuilder file = character_file();
        const TestFragment& f = file.fragments[file.assigned[r.address]];
        uint32_t t = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(r.trampoline));
        uint32_t n = static_cast<uint32_t>(f.bytes.size());
        // The fragment is copied to the trampoline's start, and the jump back follows it at offset
        // n.
        EXPECT_EQ(r.trampoline[n], 0xE9);
        // A rel32 jump counts from its end: t + n + 5 plus the displacement must land on the
        // site's first byte past its end.
        EXPECT_EQ(t + n + 5 + disp(r.trampoline + n + 1), r.address + r.length);
        // Each relocated field holds target minus the address just past its 4 bytes, t + k + 4.
        for (auto [k, target] : f.relocations) EXPECT_EQ(disp(r.trampoline + k), target - t - k - 4);
    }
    size_t trampolines = 0;
    for (const auto& s : Z::kAllSites) {
        FragmentFileBuilder file = character_file();
        auto a = file.assigned.find(s.address);
        // Each site's trampoline is a 5-byte jump back after its fragment; unassigned sites use
        // the empty fragment 0.
        trampolines += 5 + (a == file.assigned.end() ? 0 : file.fragments[a->second].bytes.size());
    }
    EXPECT_EQ(quimbel::code_pool().used(), 342u * 12 + 342u * 4 + trampolines);
    EXPECT_EQ(kr::winsim::page_protection(quimbel::code_pool().start()), static_cast<DWORD>(PAGE_EXECUTE_READWRITE));
    EXPECT_EQ(kr::winsim::page_protection(quimbel::scratch_arena().start()), static_cast<DWORD>(PAGE_EXECUTE_READWRITE));
    // The first entry of the slot 10 list points at record 0.
    EXPECT_EQ(quimbel::patch_list(quimbel::PatchListId::PlayerSlot10)[0], records.address(0));
}

}  // namespace

namespace {

using namespace quimbel_test;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

// No setup of its own, so each test can install a failure before it calls attach.
class Attach : public QuimbelHost {};

TEST_F(Attach, TrampolinesThatCannotBeMadeExecutableLeaveEveryListEmpty) {
    kr::winsim::set_virtual_protect_failure(
        [](const void* address, SIZE_T, DWORD) { return address == quimbel::code_pool().start(); });
    FragmentFileBuilder file = character_file();
    CaptureStdout();
    attach(&file);
    std::string out = GetCapturedStdout();
    EXPECT_NE(out.find("cannot make the trampolines executable"), std::string::npos) << out;
    // Not one list keeps an entry, so no site can jump to a trampoline that cannot run.
    for (size_t l = 0; l < quimbel::kPatchListCount; ++l)
        EXPECT_TRUE(quimbel::patch_list(static_cast<quimbel::PatchListId>(l)).empty());
    // Cleared so the following call runs normally and shows no site is patched.
    kr::winsim::set_virtual_protect_failure(nullptr);
    uint32_t c = build();
    ASSERT_NE(c, 0u);
    ASSERT_TRUE(call_slot(c, 10).reached);
    EXPECT_TRUE(sim::zandu_host().calls.at(0).patched_sites.empty());
}

}  // namespace
