// Per-match patch code, run in the simulated host: the match set-up routine's epilogue swaps the
// patch sets of the two sides' characters, the side sites keep current_side, and the character
// code that a patch file replaces runs patched on the right sides only.
#include <gtest/gtest.h>

#include "hook/code_writer.h"
#include "host/match_sites.h"
#include "host/roster_sites.h"
#include "sim/host/host_content.h"
#include "sim/host/host_image.h"
#include "sim/host/host_match.h"
#include "sim/runner/site_runner.h"
#include "vesk2/patch/match_hooks.h"
#include "vesk2_test_support.h"

namespace sites = host::match_sites;

namespace {

// Replaces the host's `mov eax, 100` in the character step: a patched side ends with 450.
const char* kStrongFile =
    "func strong\n"
    "    mov eax, 150\n"
    "end\n"
    "855e00 = strong\n";
// Patches the same site as kStrongFile but loads 7. Ula and Bob use it, so a side that runs it can
// be told apart from both the strong total and the host total.
const char* kWeakFile =
    "func weak\n"
    "    mov eax, 7\n"
    "end\n"
    "855e00 = weak\n";

// Totals the simulated sides end with. The numbers agree with three times the value put in eax:
// 150 gives 450 and the host's 100 gives 300.
constexpr uint32_t kPatched = 450, kUnpatched = 300;

// Each test starts from a freshly built host. It has three added characters, Zoe and Ula on base 3
// and Bob on base 5, and the match-start hook in place.
class MatchPatches : public ::testing::Test {
protected:
    // The vesk2 globals are reset along with the host, so installed sets and a remembered pair
    // from an earlier test do not carry over.
    void SetUp() override {
        sim::reset_host();
        vesk2_test::reset_vesk2_globals();
        dir.write("strong.asm", kStrongFile);
        dir.write("weak.asm", kWeakFile);
        add(30, "Zoe", 3, "strong.asm");
        add(31, "Ula", 3, "weak.asm");
        add(40, "Bob", 5, "weak.asm");
        vesk2::install_match_start_hooks();
    }
    // Removes what the fixture and the tests put in: first the installed patch sets, then the
    // match-start hook's bytes.
    void TearDown() override {
        vesk2::uninstall_patches();
        vesk2::match_start_group.restore_all();
    }
    // Writes or overwrites the roster record for id. Calling it again for an id, as some tests do,
    // swaps in a different file or base.
    void add(vesk2::Character id, const std::string& name, int32_t base, const std::string& file) {
        vesk2::CharacterRecord& r = vesk2::roster[id];
        r.base_id = base;
        r.name = name;
        r.asm_path = dir.win(file);
    }
    // Sets a match up in the host and answers what the console showed.
    std::string match(uint32_t p1, uint32_t p2) {
        // Output is captured around the whole set-up, so the returned text holds everything the
        // hook printed for the pair. A set-up that does not reach its end fails the calling test
        // but still returns its text.
        testing::internal::CaptureStdout();
        sim::SiteResult r = sim::run_match_set_up(p1, p2);
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_TRUE(r.reached) << r.describe();
        return out;
    }
    // True when the five bytes at the character step are still the host's mov eax, 100: opcode B8
    // followed by 100 in little-endian order. That means no patch jump covers the site.
    bool step_code_is_pristine() const {
        return hook::read_bytes(sim::kCharacterStep, 5) == std::vector<uint8_t>{0xB8, 0x64, 0x00, 0x00, 0x00};
    }
    // The host's code as built; the match and side routines write their data cells.
    static bool code_is_pristine() {
        // Only the address of each difference is checked. A change anywhere in code fails, however
        // small, while writes elsewhere are ignored.
        for (const auto& d : sim::host().diff())
            if (host::kCode.contains(d.address)) return false;
        return true;
    }
    // Holds the .asm files that the roster records point to, for the fixture's lifetime.
    vesk2_test::TempFolder dir;
};

// The cases run in sequence on one fixture, so each new match must also take out the previous
// pair's patches. The final check confirms that a pair installing nothing leaves the step code as
// the host built it.
TEST_F(MatchPatches, PairsInstallUnguardedOrGuardedBySideAndTheNextPairRemovesThem) {
    struct Case {
        uint32_t p1, p2;
        uint32_t side1, side2;
        size_t sets;
    } cases[] = {
        {30, 3, kPatched, kUnpatched, 1},    // an added character against its own base: guarded, side 1
        {3, 30, kUnpatched, kPatched, 1},    // sides swapped: a change, guarded for side 2
        {30, 5, kPatched, kPatched, 1},      // different bases: unguarded, the code is shared
        {30, 30, kPatched, kPatched, 1},     // against itself: once, unguarded
        {5, 7, kUnpatched, kUnpatched, 0},   // host characters only: nothing
        {30, 31, kUnpatched, kUnpatched, 0}, // two added characters on one base: not supported
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.p1 << " vs " << c.p2);
        match(c.p1, c.p2);
        EXPECT_EQ(vesk2::installed_patch_sets.size(), c.sets);
        // Runs the character step for both sides after set-up, so the totals show which sides got
        // the patched code.
        sim::SideTotals totals = sim::run_both_sides();
        ASSERT_TRUE(totals.reached);
        EXPECT_EQ(totals.side1, c.side1);
        EXPECT_EQ(totals.side2, c.side2);
        // The step code is untouched exactly when no set was installed.
        EXPECT_EQ(c.sets == 0, step_code_is_pristine());
    }
}

// With debug output on, the first set-up for a pair prints its report. Repeating the same pair
// prints nothing and leaves the step bytes exactly as they were.
TEST_F(MatchPatches, TheSamePairAgainChangesAndPrintsNothing) {
    vesk2::debug_mode = true;
    EXPECT_NE(match(30, 3), "");
    auto code = hook::read_bytes(sim::kCharacterStep, 5);
    EXPECT_EQ(match(30, 3), "");
    EXPECT_EQ(hook::read_bytes(sim::kCharacterStep, 5), code);

    // 30 and 31 are both added characters on base 3, which is the unsupported case. Like the patch
    // report, the notice is printed only when the pair differs from the last one.
    const std::string notice = "Characters based on same character are not supported yet. Wait for the next version!\n";
    EXPECT_EQ(match(30, 31), notice);
    EXPECT_EQ(match(30, 31), "") << "the pair is remembered: the notice comes once";
    EXPECT_TRUE(step_code_is_pristine());
}

// Calls the set-up routine the way the host would, with one stack argument and distinct values in
// ebx, esi, edi and ebp. The hook inside the routine must finish it with those registers untouched
// and pop the argument on return.
TEST_F(MatchPatches, MatchStartHookFinishesTheHostRoutineWithItsRegisters) {
    sim::Registers regs;
    regs.ebx = 0x1111;
    regs.esi = 0x2222;
    regs.edi = 0x3333;
    regs.ebp = 0x4444;
    *host::at<uint32_t>(host::roster_sites::p1_character_id) = 30;
    *host::at<uint32_t>(host::roster_sites::p2_character_id) = 3;
    testing::internal::CaptureStdout();
    sim::SiteResult r = sim::call_host(sim::kMatchSetUp, {0xABCD}, regs);
    testing::internal::GetCapturedStdout();
    ASSERT_TRUE(r.reached) << r.describe();
    // The return pops its 4-byte address and the argument, so esp ends that far above its value at
    // entry.
    EXPECT_EQ(r.regs.esp, r.entry_esp + 4 + sites::match_start_argument_bytes) << "ret 4 after the 0x108-byte frame";
    EXPECT_EQ(*host::at<uint32_t>(sim::kMatchArgument), 0xABCDu) << "the routine ran up to the site";
    EXPECT_EQ(r.regs.ebx, 0x1111u);
    EXPECT_EQ(r.regs.esi, 0x2222u);
    EXPECT_EQ(r.regs.edi, 0x3333u);
    EXPECT_EQ(r.regs.ebp, 0x4444u);
    // The pair read from the two character-id cells is remembered as the last match pair.
    EXPECT_EQ(vesk2::last_match_pair, (std::pair<vesk2::Character, vesk2::Character>{30, 3}));
}

// Each side site runs once per side, with edi holding the side number and current_side preset to
// 7. For side 0 only edi holds 0, so the result shows the hook takes the side from edi.
TEST_F(MatchPatches, SideHooksKeepTheSideAndChangeNothingElse) {
    for (uint32_t site : sites::side_sites) {
        for (uint32_t side : {1u, 0u}) {
            SCOPED_TRACE(testing::Message() << std::hex << site << " side " << side);
            // The mark for this side is cleared first. A nonzero mark afterwards would mean the
            // host bytes covered by the hook had run.
            host::at<uint32_t>(sim::kSideMarks)[side] = 0;
            vesk2::current_side = 7;
            sim::SiteRun run;
            run.entry = site;
            run.resume = site + sites::side_site_length;
            run.regs = {.eax = 1, .ecx = 2, .edx = 3, .ebx = 0x1234, .ebp = 5, .esi = 6, .edi = side, .eflags = 0xAD7};
            sim::SiteResult r = sim::run_site(run);
            ASSERT_TRUE(r.reached) << r.describe();
            EXPECT_EQ(vesk2::current_side, side);
            EXPECT_EQ(host::at<uint32_t>(sim::kSideMarks)[side], 0u) << "the covered host bytes do not run";
            // Only the flags the simulator reports as observable are compared.
            EXPECT_EQ(r.flags(), 0xAD7u & sim::kObservableFlags);
            EXPECT_EQ(r.regs.eax, 1u);
            EXPECT_EQ(r.regs.ecx, 2u);
            EXPECT_EQ(r.regs.edx, 3u);
            EXPECT_EQ(r.regs.ebx, 0x1234u);
            // The hook leaves the stack pointer where it found it.
            EXPECT_EQ(r.regs.esp, r.entry_esp);
        }
    }
}

// A host character with its own file and an added character on its base patch the same
// instruction. Both sets go in, each side runs its own patch, and removing them newest first must
// put the host's bytes back.
TEST_F(MatchPatches, AHostCharactersFileAndAnAddedCharacterOnItsBaseBothPlayAndComeOutClean) {
    // Vorna's own file and Zoe's (on vorna) replace the same host instruction.
    add(3, "Vorna", 3, "weak.asm");
    // Three times 7, matching the other totals.
    constexpr uint32_t kWeak = 21;  // mov eax, 7 on that side
    struct Case {
        uint32_t p1, p2, side1, side2;
    } cases[] = {{30, 3, kPatched, kWeak}, {3, 30, kWeak, kPatched}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.p1 << " vs " << c.p2);
        match(c.p1, c.p2);
        ASSERT_EQ(vesk2::installed_patch_sets.size(), 2u);
        sim::SideTotals totals = sim::run_both_sides();
        ASSERT_TRUE(totals.reached);
        EXPECT_EQ(totals.side1, c.side1);
        EXPECT_EQ(totals.side2, c.side2);
        vesk2::uninstall_patches();
        // Forgets the pair along with the patches, so the next case starts as if no match had been
        // set up.
        vesk2::last_match_pair = vesk2::kNoMatchPair;
        EXPECT_TRUE(step_code_is_pristine()) << "newest first: the host's bytes, not the first patch's jump";
    }
    // Once the match-start hook is restored as well, no byte of host code may differ from the
    // build.
    vesk2::match_start_group.restore_all();
    EXPECT_TRUE(code_is_pristine());
}

// With debug mode off, the same-base pair prints nothing and still installs no set.
TEST_F(MatchPatches, TheSameBaseNoticeIsForDebugModeOnly) {
    vesk2::debug_mode = false;
    EXPECT_EQ(match(30, 31), "");
    EXPECT_TRUE(vesk2::installed_patch_sets.empty());
}

// Three patches, one refused for covering 6 bytes of a 7-byte instruction. Two of three go in, and
// 200 / 3 shows as 66%, so the percentage is cut down rather than rounded.
TEST_F(MatchPatches, ProgressBlockCountsThePatchesThatWentIn) {
    dir.write("three.asm",
              "func strong\n    mov eax, 150\nend\n"
              "func twice\n    add dword ptr [0x8a2e20 + edi*4], eax\nend\n"
              "func mark\n    nop\nend\n"
              "855e00 = strong\n"
              "855e05 = twice : 6\n"  // the host instruction there is 7 bytes: refused
              "46df60 = mark\n");
    add(30, "Zoe", 3, "three.asm");
    std::string out = match(30, 5);
    EXPECT_NE(out.find("=====================================\nZoe: 66% completed (2/3)\n"
                       "=====================================\n\n"),
              std::string::npos)
        << out;
    // A file with at least one patch in still makes exactly one set.
    EXPECT_EQ(vesk2::installed_patch_sets.size(), 1u);

    // A file whose every patch fails reports failure and leaves no set behind.
    dir.write("refused.asm", "func twice\n    add dword ptr [0x8a2e20 + edi*4], eax\nend\n855e05 = twice : 6\n");
    add(41, "Ann", 5, "refused.asm");
    testing::internal::CaptureStdout();
    // When none of a file's patches go in, the call returns false and the earlier set stays the
    // only one.
    EXPECT_FALSE(vesk2::install_patches(41, false));
    out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Ann: 0% completed (0/1)\n"), std::string::npos) << out;
    EXPECT_EQ(vesk2::installed_patch_sets.size(), 1u);
}

// Patch a starts at 850000, the scratch address, and covers 7 bytes: its 5-byte jump, then NOPs at
// 850005 and 850006. Either place for b must be refused while a keeps working.
TEST_F(MatchPatches, APatchWhoseSiteLiesInsideAnInstalledPatchIsRefused) {
    // add eax, 5; lea ecx, [ecx+eax*2+1] (7 bytes, patched by "a"); mov edx, 2; nop.
    constexpr uint32_t kSite = sim::kScratchCode;
    const std::vector<uint8_t> host_code = {0x83, 0xC0, 0x05, 0x8D, 0x4C, 0x41, 0x01,
                                            0xBA, 0x02, 0x00, 0x00, 0x00, 0x90};
    // "b" starts in a's NOPs and reaches past them, or inside a's jump.
    for (const char* b_site : {"850005", "850002"}) {
        SCOPED_TRACE(b_site);
        // Each pass lays the host bytes down afresh.
        sim::place_bytes(kSite, host_code);
        dir.write("overlap.asm", std::string("func a\n    mov ebx, 10\nend\n"
                                             "func b\n    mov esi, 20\nend\n"
                                             "850000 = a : 7\n") +
                                     b_site + " = b\n");
        add(30, "Zoe", 3, "overlap.asm");
        testing::internal::CaptureStdout();
        // The call returns true because a went in, even though b was refused: 1 of 2, shown as
        // 50%.
        EXPECT_TRUE(vesk2::install_patches(30, false));
        std::string out = testing::internal::GetCapturedStdout();
        EXPECT_NE(out.find("[warning] the site lies inside the patch at 850000\n" + std::string(b_site) + " = b : 5\n\n"),
                  std::string::npos)
            << out;
        EXPECT_NE(out.find("Zoe: 50% completed (1/2)\n"), std::string::npos) << out;

        // Runs from the site to the final nop at kSite + 12. Patch a's body sets ebx, then it
        // returns into the host's mov edx, 2, just past the 7 covered bytes.
        sim::SiteRun run;
        run.entry = kSite;
        run.resume = kSite + 12;
        run.regs.ecx = 3;
        sim::SiteResult r = sim::run_site(run);
        ASSERT_TRUE(r.reached) << r.describe();
        EXPECT_EQ(r.regs.ebx, 10u) << "a's body";
        EXPECT_EQ(r.regs.edx, 2u) << "the host code a returns to";
        vesk2::uninstall_patches();
        // After uninstall all 13 host bytes are back, whichever place b was tried at.
        EXPECT_EQ(hook::read_bytes(kSite, 13), host_code);
    }
}

// Removal fails only where the protection of the character step's page is changed. The error names
// the patch, and both its jump and the code the jump leads to stay in place, so the sides still
// play patched until a later uninstall succeeds.
TEST_F(MatchPatches, APatchThatCannotBeRemovedKeepsItsCodeUntilItIs) {
    match(30, 5);
    ASSERT_FALSE(step_code_is_pristine());
    kr::winsim::set_virtual_protect_failure(
        [](const void* address, SIZE_T, DWORD) { return address == host::at<const void>(sim::kCharacterStep); });
    testing::internal::CaptureStdout();
    vesk2::uninstall_patches();
    std::string out = testing::internal::GetCapturedStdout();
    // The failure rule is cleared before the checks, so the next uninstall can change the
    // protection.
    kr::winsim::set_virtual_protect_failure({});
    EXPECT_EQ(out, "[error] removing patch code: the site's protection cannot be changed 'strong'\n");
    // The jump is still at the site: the code it enters must still be there.
    sim::SideTotals totals = sim::run_both_sides();
    ASSERT_TRUE(totals.reached);
    EXPECT_EQ(totals.side1, kPatched);
    EXPECT_EQ(totals.side2, kPatched);

    vesk2::uninstall_patches();  // the next try puts the host's bytes back
    EXPECT_TRUE(step_code_is_pristine());
    EXPECT_TRUE(vesk2::installed_patch_sets.empty());
}

// Characters 5 and 7 have no roster record with a file. Each side therefore prints a separator, a
// parse block with an empty path, and the error, once per side.
TEST_F(MatchPatches, HostCharactersWithoutFilesReportAnEmptyPathOnEachSide) {
    std::string out = match(5, 7);
    const std::string one =
        "###########################################################################################\n\n"
        "=====================================\n[parse file] \n[error] path is empty\n";
    EXPECT_EQ(out, one + one);
}

// The match-start hook is taken out first, so the host starts unchanged. Checking every file must
// then build each added character's patches and report 100% for each. It must leave both the host
// and the installed sets as they were.
TEST_F(MatchPatches, SelfTestBuildsEveryAddedFileAndLeavesTheHostAlone) {
    vesk2::match_start_group.restore_all();
    testing::internal::CaptureStdout();
    vesk2::check_all_patch_files();
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Zoe: 100% completed (1/1)\n"), std::string::npos) << out;
    EXPECT_NE(out.find("Ula: 100% completed (1/1)\n"), std::string::npos) << out;
    EXPECT_NE(out.find("Bob: 100% completed (1/1)\n"), std::string::npos) << out;
    EXPECT_TRUE(sim::host().equals_pristine());
    EXPECT_TRUE(vesk2::installed_patch_sets.empty());
}

}  // namespace
