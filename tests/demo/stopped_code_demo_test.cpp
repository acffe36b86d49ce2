// Code a mod put into the host that faults, never ends or comes back with the stack moved, in a
// match or in the character framework: the demo ends with exit code 4, and its last line names the
// step, the code that stopped, the signal (or the time it ran, or how far the stack moved) and where
// the code was, down to the patch file and function (also for host code a patch's entry jump broke,
// with the host instruction its site cuts, and for a fault outside every library from a run that
// entered no patch code, a patch whose site cuts an instruction), or the fragment file's site. (A
// mod's script that never ends: script_limit_demo_test.cpp.)
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "../quimbel/fragment_file_builder.h"
#include "example_folder.h"

namespace {

namespace x86 = asmjit::x86;

constexpr uint32_t kTickSite = 0x61DFF8;  // a site of player slot 10, which each tick runs

struct PatchCase {
    const char* name;
    const char* body;  // of mirel.asm's function
    const char* head;  // the last line up to the code's address
    const char* tail;  // after the patch file's line, before the author's path
};

class StoppedPatchCode : public demo_test::ExampleFolder, public ::testing::WithParamInterface<PatchCase> {};

TEST_P(StoppedPatchCode, EndsTheDemoNamingTheSideThePatchFileAndItsFunction) {
    const PatchCase& c = GetParam();
    // The function starts at line 3 of the file.
    write("characters/Mirel/mirel.asm",
          std::string("; Mirel's code\n\nfunc stronger_step\n") + c.body + "end\n\n855e00 = stronger_step\n");
    auto run = this->run();
    EXPECT_EQ(run.exit_code, 4) << run.output;
    EXPECT_FALSE(run.has("every listed mod loaded and started")) << run.output;
    const std::string& last = run.last_line();
    EXPECT_EQ(last.rfind(c.head, 0), 0u) << last;
    const std::string file = "\\characters\\Mirel\\mirel.asm:3, entered at host 0x00855E00)";
    const size_t function = last.find(" in vesk2's patch code of function stronger_step (Z:\\");
    EXPECT_EQ(function, std::string(c.head).size() + 8) << "right after the code's address: " << last;
    EXPECT_NE(last.find(file + c.tail + "   [in your folder: " + (folder() / "characters/Mirel/mirel.asm").string() + ":3]"),
              std::string::npos)
        << last;
}

INSTANTIATE_TEST_SUITE_P(
    Matches, StoppedPatchCode,
    ::testing::Values(
        PatchCase{"AFaultOnSide1", "    mov eax, [0]\n",
                  "demo: crashed during step 'match 22 vs 3': side 1's character code: Segmentation fault at 0x",
                  ", touching 0x00000000"},
        // Side 1 comes back; side 2 (edi 1) spins. Against its base the file is guarded to side 1,
        // so the spin comes in the second match, where it is in for both sides.
        PatchCase{"AHangOnSide2", "    mov eax, 150\n    cmp edi, 1\n    jne done\nspin:\n    jmp spin\ndone:\n",
                  "demo: stopped during step 'match 22 vs 0': side 2's character code did not end within 10 s; it was at 0x",
                  ""}),
    [](const auto& info) { return std::string(info.param.name); });

// A mod folder of its own: NextVesk and vesk2, and one added character whose patch file holds one
// function and one patch line.
struct RunOptions {
    bool diff = false;
    const char* host_bytes = nullptr;  // what Memvise writes over the host's character step
};

class HostCodeAPatchBroke : public ::testing::Test {
protected:
    demo_test::DemoRun run(const std::string& function, const std::string& line, RunOptions options = {}) const {
        dir.write("mods/modstack.txt", options.host_bytes ? "NextVesk.dat\nvesk2.dll\nMemvise.dll\n" : "NextVesk.dat\nvesk2.dll\n");
        dir.write("mods/config/init.lua", "-- no option set\n");
        // Debug mode tells how many of the file's patches went in.
        dir.write("mods/config/vesk2.lua", std::string(options.host_bytes ? "set_debug_mode(true)\n" : "") +
                                               "add_character(22, \"Mirel\", 3, nil, nil, \"mirel.asm\", nil)\n");
        dir.write("mods/characters/Mirel/mirel.asm", "func big\n" + function + "end\n\n" + line + "\n");
        if (options.host_bytes)
            dir.write("mods/Memvise.ini", std::string("[General]\nHash = ") + KR417_HOST_DIGEST +
                                              "\n\n[Step]\nEnabled = 1\n855E00 = " + options.host_bytes + "\n");
        std::vector<std::string> args;
        if (options.diff) args.push_back("--diff");
        args.push_back(dir.host("mods").string());
        return demo_test::run_demo(args);
    }
    std::string author_file() const { return (dir.host("mods") / "characters/Mirel/mirel.asm").string(); }
    kr_test::TempFolder dir;
};

// The host's character step is `mov eax, 100` at 0x855E00, then `add [edi*4+totals], eax` (7
// bytes): a patch at 0x855E07 cuts the add, whose index byte becomes the jump's opcode, so the
// host faults in the cut instruction itself, before reaching the jump.
TEST_F(HostCodeAPatchBroke, FaultInAHostInstructionThePatchCutNamesThePatchLine) {
    auto r = run("    mov eax, 150\n", "855e07 = big");
    EXPECT_EQ(r.exit_code, 4) << r.output;
    const std::string& last = r.last_line();
    EXPECT_EQ(last.rfind("demo: crashed during step 'match 22 vs 3': side 1's character code: Segmentation fault at "
                         "0x00855E05 in host code that vesk2's patch of function big overwrote, its site cutting the host "
                         "instruction `add dword ptr ds:[edi*4+0x8A2E20], eax` at 0x00855E05 (Z:\\",
                         0),
              0u)
        << last;
    EXPECT_TRUE(last.ends_with("\\characters\\Mirel\\mirel.asm:5, entered at host 0x00855E07), touching 0x00000000"
                               "   [in your folder: " +
                               author_file() + ":5]"))
        << last;
}

// A patch line inside the host's `mov eax, 100`: the host runs the mov with the entry jump's opcode
// and first displacement byte as its immediate, then the rest of the displacement as code, and
// never enters the patch code. Where that ends (in the bytes the jump overwrote, or outside every
// library) follows where the patch code sits, which --diff moves; either way the line names the
// patch line and the instruction its site cuts.
TEST_F(HostCodeAPatchBroke, AFaultFromTheInstructionAPatchCutNamesThePatchLineAndTheInstruction) {
    for (const bool diff : {false, true}) {
        SCOPED_TRACE(diff ? "with --diff" : "without --diff");
        auto r = run("    mov eax, 150\n", "855e03 = big", {.diff = diff});
        EXPECT_EQ(r.exit_code, 4) << r.output;
        const std::string& last = r.last_line();
        EXPECT_EQ(last.rfind("demo: crashed during step 'match 22 vs 3': side 1's character code: ", 0), 0u) << last;
        EXPECT_NE(last.find("vesk2's patch of function big"), std::string::npos) << last;
        EXPECT_NE(last.find(", its site cutting the host instruction `mov eax, 0x64` at 0x00855E00 (Z:\\"), std::string::npos)
            << last;
        EXPECT_NE(last.find("\\characters\\Mirel\\mirel.asm:5, entered at host 0x00855E03)"), std::string::npos) << last;
        EXPECT_TRUE(last.ends_with("   [in your folder: " + author_file() + ":5]")) << last;
    }
}

// Memvise rewrites the character step as `add eax, 0` (81 C0 and four zero bytes), then
// `push 0x9090903E; ret`: the step leaves every library and enters no patch code. A patch line
// inside the add makes the host read the entry jump as the add's tail (`sub ecx, <displacement>`),
// and the line names that patch as the likely cause; on the step's old ret, which no longer runs,
// a patch had no part in it and nothing is named. Both patches go in (debug mode says so).
struct OutsideCase {
    const char* name;
    const char* line;
    const char* blame;  // after the fault's words, before the author's path; "" for none
};

void PrintTo(const OutsideCase& c, std::ostream* out) { *out << c.line; }

class FaultOutsideEveryLibrary : public HostCodeAPatchBroke, public ::testing::WithParamInterface<OutsideCase> {};

TEST_P(FaultOutsideEveryLibrary, NamesAPatchWhoseSiteCutsAnInstructionAsTheLikelyCause) {
    const OutsideCase& c = GetParam();
    auto r = run("    mov eax, 150\n", c.line, {.host_bytes = "81 C0 00 00 00 00 68 3E 90 90 90 C3"});
    EXPECT_EQ(r.exit_code, 4) << r.output;
    EXPECT_TRUE(r.has("Mirel: 100% completed (1/1)")) << r.output;
    const std::string fault =
        "demo: crashed during step 'match 22 vs 3': side 1's character code: Segmentation fault at 0x9090903E outside every "
        "library (stub or generated code), touching 0x9090903E";
    const std::string& last = r.last_line();
    if (*c.blame == '\0') {
        EXPECT_EQ(last, fault);
        return;
    }
    EXPECT_EQ(last.rfind(fault + c.blame + " (Z:\\", 0), 0u) << last;
    EXPECT_TRUE(last.ends_with("\\characters\\Mirel\\mirel.asm:5, entered at host 0x00855E01)   [in your folder: " +
                               author_file() + ":5]"))
        << last;
}

INSTANTIATE_TEST_SUITE_P(
    Sites, FaultOutsideEveryLibrary,
    ::testing::Values(OutsideCase{"InsideTheInstructionThatRan", "855e01 = big",
                                  "; no patch code was entered in this run; the likely cause: vesk2's patch of function big, "
                                  "its site cutting the host instruction `add eax, 0x00` at 0x00855E00"},
                      OutsideCase{"OnAWholeInstructionThatDidNotRun", "855e0c = big", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// A patch over the whole mov whose function leaves edi out of range: the add after the jump back
// faults, and that instruction is the host's own, whole.
TEST_F(HostCodeAPatchBroke, FaultAfterAWholeInstructionPatchIsTheHosts) {
    auto r = run("    mov eax, 150\n    mov edi, 0x20000000\n", "855e00 = big");
    EXPECT_EQ(r.exit_code, 4) << r.output;
    EXPECT_EQ(r.last_line(),
              "demo: crashed during step 'match 22 vs 3': side 1's character code: Segmentation fault at 0x00855E05 in "
              "host code, touching 0x808A2E20");
}

// A function that leaves a word on the stack: the host's ret after the jump back takes it as its
// return address and lands outside every library. The line names the patch code that ran last.
TEST_F(HostCodeAPatchBroke, AFaultOutsideEveryLibraryNamesThePatchCodeEnteredLast) {
    auto r = run("    push eax\n    mov eax, 150\n", "855e00 = big");
    EXPECT_EQ(r.exit_code, 4) << r.output;
    const std::string& last = r.last_line();
    EXPECT_EQ(last.rfind("demo: crashed during step 'match 22 vs 3': side 1's character code: Segmentation fault at 0x", 0), 0u)
        << last;
    EXPECT_NE(last.find("outside every library (stub or generated code), touching 0x00000000; the last patch code entered in this run: vesk2's patch code of function big (Z:\\"),
              std::string::npos)
        << last;
    EXPECT_TRUE(last.ends_with("\\characters\\Mirel\\mirel.asm:1, entered at host 0x00855E00)   [in your folder: " +
                               author_file() + ":1]"))
        << last;
}

// A function that pops the character step's own return address: the step's ret returns through
// the side routine's, straight back to the routine's caller with the side's argument still on the
// stack. That is a crash naming the side and the patch code; a function that uses the stack and
// leaves it as it found it plays on, through every call of the session.
TEST_F(HostCodeAPatchBroke, ReturningWithTheStackMovedIsACrashAndABalancedStackIsNot) {
    auto moved = run("    pop ecx\n    mov eax, 150\n", "855e00 = big");
    EXPECT_EQ(moved.exit_code, 4) << moved.output;
    EXPECT_FALSE(moved.has("every listed mod loaded and started")) << moved.output;
    const std::string& last = moved.last_line();
    EXPECT_EQ(last.rfind("demo: crashed during step 'match 22 vs 3': side 1's character code returned with its stack pointer 4 "
                         "bytes below where its calling convention leaves it",
                         0),
              0u)
        << last;
    EXPECT_NE(last.find("; the last patch code entered in this run: vesk2's patch code of function big (Z:\\"), std::string::npos)
        << last;
    EXPECT_TRUE(last.ends_with("\\characters\\Mirel\\mirel.asm:1, entered at host 0x00855E00)   [in your folder: " +
                               author_file() + ":1]"))
        << last;

    auto balanced = run("    push ecx\n    pop ecx\n    mov eax, 150\n", "855e00 = big");
    EXPECT_EQ(balanced.exit_code, 0) << balanced.output;
    EXPECT_TRUE(balanced.has("side 1 (character 22): character code gives 150 (patched)")) << balanced.output;
    EXPECT_TRUE(balanced.has("released through slot 0: done")) << balanced.output;
}

// The patch code entered last is the last run's own: a fragment that jumps outside every library in
// the character framework, after both matches ran Mirel's patch code, names none.
TEST_F(HostCodeAPatchBroke, AFaultOutsideEveryLibraryNamesNoPatchCodeOfAnEarlierRun) {
    quimbel_test::FragmentFileBuilder file;
    file.assign(kTickSite, file.add(quimbel_test::FragmentAssembler::build([](x86::Assembler& a, auto&) {
        a.xor_(x86::eax, x86::eax);
        a.jmp(x86::eax);
    })));
    dir.write("mods/Quimbel.fragments", file.bytes());
    auto r = run("    mov eax, 150\n", "855e00 = big");
    EXPECT_EQ(r.exit_code, 4) << r.output;
    EXPECT_TRUE(r.has("side 2 (character 0): character code gives 150 (patched")) << "the last match ran the patch code: " << r.output;
    EXPECT_EQ(r.last_line(),
              "demo: crashed during step 'character framework': tick 1 (player slot 10): Segmentation fault at 0x00000000 "
              "outside every library (stub or generated code), touching 0x00000000");
}

using StoppedFragment = demo_test::ExampleFolder;

TEST_F(StoppedFragment, EndsTheDemoNamingTheCallAndTheFragmentsSite) {
    quimbel_test::FragmentFileBuilder file;
    file.assign(kTickSite, file.add(quimbel_test::FragmentAssembler::build([](x86::Assembler& a, auto&) { a.ud2(); })));
    write("Quimbel.fragments", file.bytes());
    auto run = this->run();
    EXPECT_EQ(run.exit_code, 4) << run.output;
    EXPECT_FALSE(run.has("no site patched")) << run.output;
    const auto& sites = host::zandu::kAllSites;
    const size_t number = static_cast<size_t>(
        std::find_if(sites.begin(), sites.end(), [](const auto& s) { return s.address == kTickSite; }) - sites.begin());
    const std::string& last = run.last_line();
    EXPECT_EQ(last.rfind("demo: crashed during step 'character framework': tick 1 (player slot 10): Illegal instruction at 0x", 0), 0u)
        << last;
    char site[96];
    std::snprintf(site, sizeof site, " in Quimbel's code for site %zu (host 0x%08X) from Quimbel.fragments", number, kTickSite);
    EXPECT_TRUE(last.ends_with(site)) << last;
}

}  // namespace
