// What the simulator learns of an address from vesk2's installed patches, so that the demo names
// the patch file and function whose code stopped: the patch code itself, the host code a patch's
// entry jump broke (its displaced bytes and the host instructions it cut), and the patch code
// entered last.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "platform/file_access.h"
#include "sim/host/host_content.h"
#include "sim/runner/site_runner.h"
#include "vesk2_test_support.h"

extern "C" const char* PatchCodeAtForSimulator(uint32_t address);
extern "C" const char* PatchEnteredLastForSimulator();
extern "C" const char* PatchesCuttingAnInstructionForSimulator();
extern "C" void ForgetPatchEntryForSimulator();

namespace {

constexpr vesk2::Character kMirel = 22;

enum class Named { no, overwrote, may_have_cut };

struct Address {
    uint32_t address;
    Named named;
};

// Whether the site lies inside a host instruction: in no decoding of the bytes before it, in some,
// or in every one; and then the instruction that holds it, as the printer prints it, and its start.
enum class SiteInside { no, perhaps, surely };

struct HeldBy {
    const char* instruction;
    uint32_t start;
};

struct SiteCut {
    SiteInside inside = SiteInside::no;
    std::vector<HeldBy> held_by;  // in address order
};

struct ProbeCase {
    const char* name;
    uint32_t site;  // the patch line's address (space 5)
    uint32_t code_at;
    std::vector<uint8_t> code;  // host code placed for the case; none for the host's character step
    std::vector<Address> addresses;
    SiteCut cut;
};

// The host's character step: `mov eax, 100` (0x855E00, 5 bytes), `add [edi*4+totals], eax`
// (0x855E05, 7 bytes), `ret` (0x855E0C), then int3.
constexpr uint32_t kStep = 0x855E00;

// `push 0x68` (6A 68), then, where a patch goes, the 10-byte `mov dword [0x893000], 0xB8`,
// `mov eax, [ecx]` (8B 01) and `ret`. Decoded from the byte 0x68, the bytes run as 5, 2 and 5
// bytes, past the mov: a guess that would put the `mov eax, [ecx]` in a cut instruction.
constexpr uint32_t kPush68 = sim::kScratchCode + 0x100;
const std::vector<uint8_t> kMovAfter68 = {0x68, 0xC7, 0x05, 0x00, 0x30, 0x89, 0x00, 0xB8, 0x00, 0x00, 0x00, 0x8B, 0x01, 0xC3};
std::vector<uint8_t> push68_then_mov() {
    std::vector<uint8_t> code = {0x6A};
    code.insert(code.end(), kMovAfter68.begin(), kMovAfter68.end());
    return code;
}
// Thirty bytes 0x6A before the same 0x68: read from one byte the run ends in `push 0x68` and the
// mov is whole; read from the next it ends in `push 0x6A` and a `push imm32` runs into the mov.
constexpr uint32_t kRun = sim::kScratchCode + 0x200;
constexpr uint32_t kRunLength = 30;
std::vector<uint8_t> run_then_mov() {
    std::vector<uint8_t> code(kRunLength, 0x6A);
    code.insert(code.end(), kMovAfter68.begin(), kMovAfter68.end());
    return code;
}
constexpr uint32_t kRunSite = kRun + kRunLength + 1;
// The same run before `68 68` and nops: read from one byte the run ends in `push 0x90909068`, from
// the next in `push 0x90909090`, and the site two bytes on lies inside either.
constexpr uint32_t kTwoPushes = sim::kScratchCode + 0x300;
std::vector<uint8_t> two_pushes() {
    std::vector<uint8_t> code(kRunLength, 0x6A);
    code.insert(code.end(), {0x68, 0x68, 0x90, 0x90, 0x90, 0x90, 0x90, 0x90, 0x90, 0xC3});
    return code;
}
constexpr uint32_t kTwoPushesSite = kTwoPushes + kRunLength + 2;

const ProbeCase kCases[] = {
    // Over the first instruction, as a patch should be: the next one is the host's own.
    {"WholeInstruction", kStep, 0, {}, {{0x855DFF, Named::no}, {0x855E00, Named::overwrote}, {0x855E04, Named::overwrote}, {0x855E05, Named::no}}, {}},
    // Inside the mov: decoded from 0x855E02 the displaced bytes run to 0x855E08, so the jump cuts
    // the mov in front and the add behind.
    {"InsideAnInstruction",
     0x855E02,
     0,
     {},
     {{0x855DFF, Named::no},
      {0x855E00, Named::overwrote},
      {0x855E01, Named::overwrote},
      {0x855E02, Named::overwrote},
      {0x855E07, Named::overwrote},
      {0x855E08, Named::overwrote},
      {0x855E0B, Named::overwrote},
      {0x855E0C, Named::no},
      {0x855E0D, Named::no}},
     {SiteInside::surely, {{"mov eax, 0x64", kStep}}}},
    // Inside the add: it is cut in front; the displaced bytes end with it, and the ret after it is whole.
    {"InsideTheSecondInstruction",
     0x855E07,
     0,
     {},
     {{0x855E00, Named::no}, {0x855E04, Named::no}, {0x855E05, Named::overwrote}, {0x855E06, Named::overwrote},
      {0x855E0B, Named::overwrote}, {0x855E0C, Named::no}},
     {SiteInside::surely, {{"add dword ptr ds:[edi*4+0x8A2E20], eax", kStep + 5}}}},
    // Over the mov after `push 0x68`: only the padding and the push lead to the site, so the
    // instruction after the mov is the host's own, whole.
    {"WholeInstructionAfterAByte68",
     kPush68 + 2,
     kPush68,
     push68_then_mov(),
     {{kPush68, Named::no}, {kPush68 + 2, Named::overwrote}, {kPush68 + 11, Named::overwrote},
      {kPush68 + 12, Named::no}, {kPush68 + 13, Named::no}},
     {}},
    // Both readings of the run lead somewhere: to the site, and to the byte 0x68 whose push would
    // run into the mov. Past the mov the patch may have cut an instruction, and that is all the
    // probe can say.
    {"AfterBytesThatDecodeBothWays",
     kRunSite,
     kRun,
     run_then_mov(),
     {{kRunSite - 2, Named::no}, {kRunSite - 1, Named::overwrote}, {kRunSite + 9, Named::overwrote},
      {kRunSite + 10, Named::may_have_cut}, {kRunSite + 11, Named::no}},
     {SiteInside::perhaps, {{"push 0x300005C7", kRunSite - 1}}}},
    // Both readings of the run end inside a push that holds the site, each in another one.
    {"InsideInstructionsThatDifferByReading",
     kTwoPushesSite,
     kTwoPushes,
     two_pushes(),
     {},
     {SiteInside::surely, {{"push 0x90909068", kTwoPushesSite - 2}, {"push 0x90909090", kTwoPushesSite - 1}}}},
};

void PrintTo(const ProbeCase& c, std::ostream* out) { *out << std::hex << c.site << " = big"; }

std::string hex_site(uint32_t site) {
    char text[16];
    std::snprintf(text, sizeof text, "%x", site);
    return text;
}

std::string text_of(const char* text) { return text ? std::string(text) : ""; }

class PatchCodeProbe : public ::testing::Test {
protected:
    void SetUp() override {
        sim::reset_host();
        vesk2_test::reset_vesk2_globals();
    }
    void TearDown() override {
        vesk2::uninstall_patches();
        sim::reset_host();
    }
    // Installs mirel.asm with the function `big` (line 1) and the patch line (line 5) `site = big`.
    const vesk2::patch_s& install(uint32_t site, const std::string& body = "    mov eax, 150\n") {
        dir.write("mirel.asm", "func big\n" + body + "end\n\n" + hex_site(site) + " = big\n");
        vesk2::CharacterRecord& record = vesk2::roster[kMirel];
        record.base_id = 3;
        record.name = "Mirel";
        record.asm_path = dir.win("mirel.asm");
        testing::internal::CaptureStdout();
        const bool installed = vesk2::install_patches(kMirel, false);
        testing::internal::GetCapturedStdout();
        EXPECT_TRUE(installed);
        return *vesk2::installed_patch_sets.front()->begin()->second;
    }
    // " (<file>:<line>, entered at host 0x<site>)"
    std::string place(int line, uint32_t site) const {
        char at[16];
        std::snprintf(at, sizeof at, "0x%08X", site);
        return " (" + kr::platform::wide_to_utf8(dir.win("mirel.asm")) + ":" + std::to_string(line) + ", entered at host " + at + ")";
    }
    vesk2_test::TempFolder dir;
};

class PatchCodeProbeSites : public PatchCodeProbe, public ::testing::WithParamInterface<ProbeCase> {};

TEST_P(PatchCodeProbeSites, NamesThePatchCodeAndTheHostCodeItsJumpBroke) {
    const ProbeCase& c = GetParam();
    if (!c.code.empty()) sim::place_bytes(c.code_at, c.code);
    const vesk2::patch_s& patch = install(c.site);
    ASSERT_TRUE(patch.installed);

    EXPECT_EQ(text_of(PatchCodeAtForSimulator(patch.block + patch.block_size - 1)),
              "vesk2's patch code of function big" + place(1, c.site));
    EXPECT_EQ(PatchCodeAtForSimulator(patch.block + patch.block_size), nullptr);

    // What the host code's text says of a site inside an instruction.
    std::string cut;
    if (c.cut.inside != SiteInside::no) {
        cut = c.cut.inside == SiteInside::surely ? ", its site cutting the host instruction " : ", its site perhaps cutting the host instruction ";
        for (const HeldBy& h : c.cut.held_by) {
            char start[16];
            std::snprintf(start, sizeof start, "0x%08X", h.start);
            cut += std::string(&h == &c.cut.held_by.front() ? "" : " or ") + "`" + h.instruction + "` at " + start;
        }
    }
    for (const Address& a : c.addresses) {
        const std::string expected = a.named == Named::overwrote
                                         ? "host code that vesk2's patch of function big overwrote" + cut + place(5, c.site)
                                     : a.named == Named::may_have_cut
                                         ? "host code where vesk2's patch of function big may have cut an instruction" + cut + place(5, c.site)
                                         : "";
        EXPECT_EQ(text_of(PatchCodeAtForSimulator(a.address)), expected) << std::hex << a.address;
    }
    EXPECT_EQ(text_of(PatchesCuttingAnInstructionForSimulator()),
              cut.empty() ? "" : "vesk2's patch of function big" + cut + place(5, c.site));
}

INSTANTIATE_TEST_SUITE_P(Sites, PatchCodeProbeSites, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The patch code entered last is named while its patch is installed; the simulator clears the
// record as each run begins.
TEST_F(PatchCodeProbe, NamesThePatchCodeEnteredLastUntilTheRecordIsCleared) {
    const vesk2::patch_s& patch = install(kStep);
    const std::string code = "vesk2's patch code of function big" + place(1, kStep);
    ForgetPatchEntryForSimulator();
    EXPECT_EQ(PatchEnteredLastForSimulator(), nullptr) << "installed, not entered";

    sim::SiteRun run;
    run.entry = kStep;
    run.resume = kStep + 12;  // the ret
    auto r = sim::run_site(run);
    ASSERT_TRUE(r.reached) << r.describe();
    EXPECT_EQ(r.regs.eax, 150u) << "the patch's function ran";
    EXPECT_EQ(text_of(PatchEnteredLastForSimulator()), code);
    EXPECT_EQ(text_of(PatchCodeAtForSimulator(patch.block)), code) << "the record is part of the patch's code";

    ForgetPatchEntryForSimulator();
    EXPECT_EQ(PatchEnteredLastForSimulator(), nullptr);
    ASSERT_TRUE(sim::run_site(run).reached);
    vesk2::uninstall_patches();
    EXPECT_EQ(PatchEnteredLastForSimulator(), nullptr) << "a patch no longer installed is not named";
}

}  // namespace
