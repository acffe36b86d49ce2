// What the demo says about the matches it plays and about the mod list it is given: each side's
// value as its code gave it, why a host character's side runs patched code, that added
// characters need NextVesk, and a library listed twice or replacing the author's own copy.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "example_folder.h"

namespace {

using DemoMatch = demo_test::ExampleFolder;
using DemoModList = demo_test::ExampleFolder;

TEST_F(DemoMatch, EachSideShowsWhatItsCodeGaveAndAHostCharactersPatchedSideSaysWhy) {
    write("characters/Mirel/mirel.asm", "func stronger_step\n    mov eax, -4\nend\n855e00 = stronger_step\n");
    auto run = this->run();
    ASSERT_EQ(run.exit_code, 0) << run.output;
    // Against her base (fighter 3) her file is guarded to her side; against fighter 0 it is in for
    // both sides, and side 2 runs it too.
    EXPECT_TRUE(run.has("\n  side 1 (character 22): character code gives -4 (patched)\n"
                        "  side 2 (character 3): character code gives 100 (the host's own)\n"))
        << run.output;
    EXPECT_TRUE(run.has("\n  side 1 (character 22): character code gives -4 (patched)\n"
                        "  side 2 (character 0): character code gives -4 (patched: the sides play different fighters (3 and "
                        "0), so vesk2 puts the patch files in without a side guard, and in this simulated host every "
                        "fighter runs this same character code)\n"))
        << run.output;
}

TEST_F(DemoModList, Vesk2WithoutNextVeskSaysItsCharactersNeedIt) {
    const std::string why =
        "  no added character: vesk2 found no NextVesk, so its start-up stopped before it added its characters to the "
        "host: added characters need NextVesk (list NextVesk.dat in modstack.txt)";
    write("modstack.txt", "vesk2.dll\n");
    std::filesystem::remove(folder() / "config/init.lua");
    // Out of debug mode vesk2 prints nothing of it, so there is no line of its own to look at.
    std::string script;
    {
        std::ifstream in(folder() / "config/vesk2.lua");
        for (std::string line; std::getline(in, line);)
            if (line.rfind("set_debug_mode(", 0) != 0) script += line + "\n";
    }
    write("config/vesk2.lua", script);
    auto run = this->run();
    EXPECT_EQ(run.exit_code, 0) << run.output;
    EXPECT_FALSE(run.has("[error] NextVesk is not found")) << run.output;
    EXPECT_TRUE(run.has("\n" + why + "\n")) << run.output;
}

TEST_F(DemoModList, ALibraryListedTwiceAndAnOwnCopyTheBuiltOneReplacesAreNamed) {
    // The author's own copy, named as the list names it: the built library must be what loads.
    write("VESK2.DLL", "an older build");
    write("modstack.txt", "NextVesk.dat\nVESK2.DLL\nMemvise.dll\nvesk2.dll\nMemvise.dll\n");
    auto run = this->run();
    EXPECT_EQ(run.exit_code, 0) << run.output;
    EXPECT_TRUE(run.has("\n             the mod folder's own VESK2.DLL is not what runs: the built one replaces it there\n"))
        << run.output;
    EXPECT_TRUE(run.has("[load VESK2.DLL]\nload .\\VESK2.DLL\n  CheckVersion -> true\n")) << run.output;
    EXPECT_TRUE(run.has("\n  vesk2.dll is the library already loaded for the line \"VESK2.DLL\": modstack.txt lists it again, so "
                        "the loader started it once more, and shut-down calls its AtExit once per line\n"))
        << run.output;
    EXPECT_TRUE(run.has("\n  Memvise.dll is the library already loaded for the line \"Memvise.dll\": modstack.txt lists it "
                        "again, so the loader started it once more\n"))
        << run.output;
    EXPECT_TRUE(run.has("\nAtExit .\\VESK2.DLL\nAtExit .\\vesk2.dll\n")) << run.output;
    EXPECT_FALSE(run.has("NextVesk.dat is the library already loaded")) << "listed once" << run.output;
}

}  // namespace
