// What the simulator learns of an address from vesk2's installed patches, so that the demo names
// the patch file and function whose code stopped: the patch code itself, and the host code a
// patch's entry jump broke (its displaced bytes and the host instructions it cut).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "platform/file_access.h"
#include "vesk2_test_support.h"

extern "C" const char* PatchCodeAtForSimulator(uint32_t address);

namespace {

constexpr vesk2::Character kMirel = 22;

struct Address {
    uint32_t address;
    bool named;  // as host code the patch broke
};

struct ProbeCase {
    const char* name;
    const char* site;  // the patch line's address
    std::vector<Address> addresses;
};

// The host's character step: `mov eax, 100` (0x855E00, 5 bytes), `add [edi*4+totals], eax`
// (0x855E05, 7 bytes), `ret` (0x855E0C), then int3.
const ProbeCase kCases[] = {
    // Over the first instruction, as a patch should be: the next one is the host's own.
    {"WholeInstruction", "855e00", {{0x855DFF, false}, {0x855E00, true}, {0x855E04, true}, {0x855E05, false}}},
    // Inside the mov: decoded from 0x855E02 the displaced bytes run to 0x855E08, so the jump cuts
    // the mov in front and the add behind.
    {"InsideAnInstruction",
     "855e02",
     {{0x855DFF, false},
      {0x855E00, true},
      {0x855E01, true},
      {0x855E02, true},
      {0x855E07, true},
      {0x855E08, true},
      {0x855E0B, true},
      {0x855E0C, false},
      {0x855E0D, false}}},
    // Inside the add: it is cut in front; the displaced bytes end with it, and the ret after it is whole.
    {"InsideTheSecondInstruction",
     "855e07",
     {{0x855E00, false}, {0x855E04, false}, {0x855E05, true}, {0x855E06, true}, {0x855E0B, true}, {0x855E0C, false}}},
};

void PrintTo(const ProbeCase& c, std::ostream* out) { *out << c.site << " = big"; }

class PatchCodeProbe : public ::testing::TestWithParam<ProbeCase> {
protected:
    void SetUp() override {
        sim::reset_host();
        vesk2_test::reset_vesk2_globals();
    }
    void TearDown() override {
        vesk2::uninstall_patches();
        sim::reset_host();
    }
    vesk2_test::TempFolder dir;
};

TEST_P(PatchCodeProbe, NamesThePatchCodeAndTheHostCodeItsJumpBroke) {
    const ProbeCase& c = GetParam();
    dir.write("mirel.asm", std::string("func big\n    mov eax, 150\nend\n\n") + c.site + " = big\n");
    vesk2::CharacterRecord& record = vesk2::roster[kMirel];
    record.base_id = 3;
    record.name = "Mirel";
    record.asm_path = dir.win("mirel.asm");
    testing::internal::CaptureStdout();
    const bool installed = vesk2::install_patches(kMirel, false);
    testing::internal::GetCapturedStdout();
    ASSERT_TRUE(installed);
    const auto& patch = vesk2::installed_patch_sets.front()->begin()->second;

    char site[16];
    std::snprintf(site, sizeof site, "0x%08X", patch->address);
    const std::string file = kr::platform::wide_to_utf8(dir.win("mirel.asm"));
    const char* in_block = PatchCodeAtForSimulator(patch->block + patch->block_size - 1);
    EXPECT_EQ(in_block ? std::string(in_block) : "",
              "vesk2's patch code of function big (" + file + ":1, entered at host " + site + ")");
    EXPECT_EQ(PatchCodeAtForSimulator(patch->block + patch->block_size), nullptr);

    const std::string broken = "host code that vesk2's patch of function big overwrote (" + file + ":5, entered at host " + site + ")";
    for (const Address& a : c.addresses) {
        const char* text = PatchCodeAtForSimulator(a.address);
        EXPECT_EQ(text ? std::string(text) : "", a.named ? broken : "") << std::hex << a.address;
    }
}

INSTANTIATE_TEST_SUITE_P(Sites, PatchCodeProbe, ::testing::ValuesIn(kCases), [](const auto& info) { return std::string(info.param.name); });

}  // namespace
