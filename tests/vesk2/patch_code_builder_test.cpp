// Patches built, entered and removed in the simulated host.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "hook/code_writer.h"
#include "hook/reg_frame.h"
#include "host/image.h"
#include "platform/linux/test_control.h"
#include "sim/host/host_content.h"
#include "sim/host/host_image.h"
#include "sim/runner/site_runner.h"
#include "vesk2/patch/current_side.h"
#include "vesk2/patch/patch_code_builder.h"
#include "vesk2/patch/patch_entry_record.h"
#include "vesk2/patch/patch_file_parser.h"

namespace {

namespace x86 = asmjit::x86;
using sim::kScratchCode;

// The expected messages print this site as 850000, and the displaced jump's target as 0x00850020,
// so every address in this file is counted from it.
constexpr uint32_t kSite = kScratchCode;
// Both flags are set on entry in the guarded test so that a run which loses or rewrites them is
// seen when its flags are compared with the entry flags.
constexpr uint32_t kCarryZero = hook::flags::carry | hook::flags::zero;

// add eax, 5 (3 bytes); lea ecx, [ecx+eax*2+1] (4 bytes); nop at site + 7.
void place_three_and_four_byte_site() {
    // The instructions end at site + 3 and site + 7, so no space ends at site + 5: a 5-byte entry
    // jump must displace all 7 bytes. Runs resume at the nop at site + 7, which no patch here
    // overwrites.
    sim::place_bytes(kSite, {0x83, 0xC0, 0x05, 0x8D, 0x4C, 0x41, 0x01, 0x90});
}

// Builds the records that the parser would make, with no file. body_line_count counts '\n'
// characters, so a body whose last line has no newline counts one line fewer. Both names are
// "hook", which gives the "850000 = hook" heads in the expected messages.
std::shared_ptr<vesk2::patch_s> make_patch(uint32_t space_size, const std::string& body, uint32_t address = kSite) {
    auto function = std::make_shared<vesk2::func_s>();
    function->name = "hook";
    function->body = body;
    for (char c : body) function->body_line_count += c == '\n';
    auto patch = std::make_shared<vesk2::patch_s>();
    patch->address = address;
    patch->space_size = space_size;
    patch->function_name = "hook";
    patch->function = function;
    return patch;
}

// Returns only what f prints to stdout, so each test can compare a message exactly.
template <class F>
std::string captured(F&& f) {
    ::testing::internal::CaptureStdout();
    f();
    // Output written through C stdio may still be buffered; flushing puts it into the capture
    // before the capture is read.
    std::fflush(stdout);
    return ::testing::internal::GetCapturedStdout();
}

// Every run starts with eax = 10, ecx = 3 and edx = 0x55. The host's add gives eax = 15 and a
// patch body gives another edx, so these registers show which code ran.
sim::SiteResult run(uint32_t resume, uint32_t eflags = 0x202, uint32_t entry = kSite) {
    sim::SiteRun r;
    r.entry = entry;
    r.resume = resume;
    r.regs.eax = 10;
    r.regs.ecx = 3;
    r.regs.edx = 0x55;
    r.regs.eflags = eflags;
    return sim::run_site(r);
}

class PatchCodeBuilder : public ::testing::Test {
protected:
    // Each test starts from the unpatched host, with no injected VirtualProtect failure and with
    // side 0, so guarded patches are built for side 0 unless a test sets it.
    void SetUp() override {
        sim::reset_host();
        kr::winsim::set_virtual_protect_failure({});
        vesk2::current_side = 0;
    }
    void TearDown() override {
        // A failure hook or a side that a test sets, or one that an assertion leaves behind, would
        // otherwise reach the next test.
        kr::winsim::set_virtual_protect_failure({});
        vesk2::current_side = 0;
        sim::reset_host();
    }
};

TEST_F(PatchCodeBuilder, SpaceOfFiveCoversBothInstructionsAndResumesAfterThem) {
    place_three_and_four_byte_site();
    auto patch = make_patch(5, "mov edx, 0x1234\r\n");
    // prepare_patch extends the space of 5 to the 7 bytes the two whole instructions take, and
    // records their text for the report.
    ASSERT_TRUE(vesk2::prepare_patch(patch));
    EXPECT_EQ(patch->displaced_length, 7u);
    EXPECT_EQ(patch->displaced_code, "add eax, 0x05\nlea ecx, ds:[ecx+eax*2+0x01]\n");
    ASSERT_TRUE(vesk2::insert_patch(patch, false, true));
    EXPECT_TRUE(patch->installed);
    auto site = hook::read_bytes(kSite, 8);
    // The site now holds the 5-byte jump to the block, followed by one nop for each displaced byte
    // left over, up to site + 7.
    EXPECT_EQ(site[0], 0xE9);
    EXPECT_EQ(site[5], 0x90);
    EXPECT_EQ(site[6], 0x90);
    EXPECT_EQ(site[7], 0x90);  // the host's own nop after the site

    // The run goes through the jump into the block and comes back to site + 7. esp equal to its
    // entry value shows that the block's pushes and pops balance.
    auto r = run(kSite + 7);
    ASSERT_TRUE(r.reached) << r.describe();
    EXPECT_EQ(r.regs.edx, 0x1234u);
    EXPECT_EQ(r.regs.eax, 10u);  // an unguarded body takes the displaced instructions' place
    EXPECT_EQ(r.regs.esp, r.entry_esp);
}

TEST_F(PatchCodeBuilder, SpaceSizeMustMatchWholeInstructions) {
    place_three_and_four_byte_site();
    auto seven = make_patch(7, "nop\n");
    EXPECT_TRUE(vesk2::prepare_patch(seven));
    // A space of 7 is accepted, because 7 is exactly where the lea ends.
    EXPECT_EQ(seven->displaced_code, "add eax, 0x05\nlea ecx, ds:[ecx+eax*2+0x01]\n") << "a space that corresponds has its text";
    // Inside the int3 that follow the host's code, a space of any size ends on a whole instruction.
    auto into_padding = make_patch(0x40, "nop\n", kSite + 8);
    EXPECT_TRUE(vesk2::prepare_patch(into_padding));
    EXPECT_EQ(into_padding->displaced_length, 0x40u);
    std::string int3s;
    for (int i = 0; i < 0x40; ++i) int3s += "int3\n";
    EXPECT_EQ(into_padding->displaced_code, int3s);
    auto six = make_patch(6, "nop\n");
    // 6 ends inside the lea, so the message gives 7, the end of the instruction that holds byte 6.
    EXPECT_EQ(captured([&] { EXPECT_FALSE(vesk2::prepare_patch(six)); }),
              "[warning] the specified space size doesn't correspond to the actual instructions size\n"
              "850000 = hook : 6. Actual size: 7\n\n");
    auto four = make_patch(4, "nop\n");
    // Sizes below 5 are refused before any decoding, because the entry jump alone needs 5 bytes;
    // so no text is recorded.
    EXPECT_EQ(captured([&] { EXPECT_FALSE(vesk2::prepare_patch(four)); }),
              "[warning] space size cannot be less than 5 bytes '850000 = hook : 4'\n\n");
    EXPECT_EQ(four->displaced_code, "");
}

// A space size typed millions of bytes too large is refused with the real extent of the host
// instructions (where they stop decoding, or where the host's code ends), and without the text of
// all that host code.
TEST_F(PatchCodeBuilder, OversizedSpaceIsRefusedWithWhereTheInstructionsEnd) {
    // actual is the number of bytes from the site to where decoding stops. The case with no end
    // bytes is instead cut off by the end of the host's code, 0x23 bytes on, and its site prints
    // as 856fdd.
    const struct {
        const char* name;
        uint32_t site;
        std::vector<uint8_t> end;  // placed 0x100 bytes of int3 after the site
        uint32_t actual;
        std::string head;
    } cases[] = {
        {"undecodable", kSite, {0x0F, 0x04}, 0x100, "850000"},
        {"a segment its text cannot show", kSite, {0x64, 0xA5}, 0x100, "850000"},
        {"a segment its text shows", kSite, {0x3E, 0xA5, 0x0F, 0x04}, 0x102, "850000"},
        {"the end of the host's code", host::kCode.end() - 0x23, {}, 0x23, "856fdd"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Resetting per case removes the end bytes the previous case placed.
        sim::reset_host();
        if (!c.end.empty()) sim::place_bytes(c.site + 0x100, c.end);
        // 4000000 lies far beyond every stopping point, so the message reports that point and not
        // the size.
        auto patch = make_patch(4000000, "nop\n", c.site);
        EXPECT_EQ(captured([&] { EXPECT_FALSE(vesk2::prepare_patch(patch)); }),
                  "[warning] the specified space size doesn't correspond to the actual instructions size\n" + c.head +
                      " = hook : 4000000. Actual size: " + std::to_string(c.actual) + "\n\n");
        // The length still records the real extent while the text stays empty.
        EXPECT_EQ(patch->displaced_length, c.actual);
        EXPECT_EQ(patch->displaced_code, "") << "no text for a space that does not correspond";
    }
}

TEST_F(PatchCodeBuilder, UndecodableHostBytesBeforeFiveBytesFailThePatch) {
    // Only the first nop decodes before the undecodable bytes, so decoding ends at 1 byte, short
    // of the 5 the jump needs.
    sim::place_bytes(kSite, {0x90, 0x0F, 0x04, 0x90, 0x90, 0x90});
    auto patch = make_patch(5, "nop\n");
    auto out = captured([&] { EXPECT_FALSE(vesk2::prepare_patch(patch)); });
    EXPECT_EQ(out, "[warning] the host instructions cannot be decoded\n850000 = hook : 5. Decoded size: 1\n\n");
    auto before = sim::host().diff();
    // Resetting the counters here means only calls that remove_patch makes are counted.
    kr::winsim::reset_counters();
    vesk2::remove_patch(patch);  // nothing kept, nothing written
    EXPECT_EQ(kr::winsim::virtual_protect_calls(), 0) << "the site is not even unprotected";
    auto after = sim::host().diff();
    ASSERT_EQ(after.size(), before.size());
    // Compares every changed host byte before and after the removal, so it checks that nothing was
    // written, not only the first byte.
    for (size_t i = 0; i < after.size(); ++i) {
        EXPECT_EQ(after[i].address, before[i].address);
        EXPECT_EQ(after[i].after, before[i].after);
    }
}

TEST_F(PatchCodeBuilder, GuardedPatchRunsItsBodyOnlyForItsSide) {
    place_three_and_four_byte_site();
    const uint32_t entry_flags = 0x202 | kCarryZero;
    // The unpatched host run gives the registers and flags that the other side's run must match.
    auto original = run(kSite + 7, entry_flags);
    ASSERT_TRUE(original.reached) << original.describe();

    vesk2::current_side = 0;
    auto patch = make_patch(7, "mov edx, 0x1234\n");
    ASSERT_TRUE(vesk2::prepare_patch(patch));
    // The guard is built for side 0, the side current at insertion. Later runs change only
    // current_side, which the block reads each time it is entered.
    ASSERT_TRUE(vesk2::insert_patch(patch, true, true));

    auto own = run(kSite + 7, entry_flags);
    ASSERT_TRUE(own.reached) << own.describe();
    EXPECT_EQ(own.regs.edx, 0x1234u);
    // eax stays 10: on its own side the body runs in place of the displaced add and lea.
    EXPECT_EQ(own.regs.eax, 10u);
    // The body's mov leaves flags alone, so the guard's test of the side must not leave CF or ZF
    // changed.
    EXPECT_EQ(own.flags(), entry_flags & sim::kObservableFlags);
    EXPECT_EQ(own.regs.esp, own.entry_esp);

    vesk2::current_side = 1;
    auto other = run(kSite + 7, entry_flags);
    ASSERT_TRUE(other.reached) << other.describe();
    // On another side the displaced add and lea run instead of the body, so edx keeps 0x55 and the
    // other registers match the unpatched run.
    EXPECT_EQ(other.regs.edx, 0x55u);
    EXPECT_EQ(other.regs.eax, original.regs.eax);
    EXPECT_EQ(other.regs.ecx, original.regs.ecx);
    EXPECT_EQ(other.flags(), original.flags());
    EXPECT_EQ(other.regs.esp, other.entry_esp);

    vesk2::current_side = 7;  // any value but the one built in runs the host's own instructions
    auto any = run(kSite + 7, entry_flags);
    ASSERT_TRUE(any.reached) << any.describe();
    EXPECT_EQ(any.regs.eax, original.regs.eax);
    EXPECT_EQ(any.regs.edx, 0x55u);
}

TEST_F(PatchCodeBuilder, DisplacedShortConditionalJumpKeepsItsTarget) {
    // jz site+0x20; add eax, 5; ... at site+0x20: mov ebx, 0xBEEF
    sim::place_code(kSite, [](x86::Assembler& a) {
        asmjit::Label target = a.newLabel();
        // A short jz has an 8-bit displacement. jz (2 bytes) + add (3) + nop (1) are 6 bytes, so
        // 0x20 - 6 int3 bytes put the target at site + 0x20.
        a.short_().jz(target);
        a.add(x86::eax, 5);
        a.nop();
        a.embedUInt8(0xCC, 0x20 - 6);
        a.bind(target);
        a.mov(x86::ebx, 0xBEEF);
        a.nop();
    });
    auto patch = make_patch(5, "mov edx, 1\n");
    // jz and add end at exactly 5 bytes, so both are displaced and the nop after them stays.
    ASSERT_TRUE(vesk2::prepare_patch(patch));
    EXPECT_EQ(patch->displaced_code, "jz 0x00850020\nadd eax, 0x05\n");
    // Building for side 1 and running on side 0 makes the block run the displaced instructions,
    // which must be rebuilt so that jz still reaches the host's site + 0x20.
    vesk2::current_side = 1;
    ASSERT_TRUE(vesk2::insert_patch(patch, true, true));
    vesk2::current_side = 0;  // the other side: the displaced instructions run

    // With ZF set the jump is taken, the add is skipped (eax stays 10), and the 5-byte mov at site
    // + 0x20 runs before the resume point at site + 0x25.
    auto taken = run(kSite + 0x25, 0x202 | hook::flags::zero);
    ASSERT_TRUE(taken.reached) << taken.describe();
    EXPECT_EQ(taken.regs.ebx, 0xBEEFu);
    EXPECT_EQ(taken.regs.eax, 10u);

    // With ZF clear the add runs (eax 15) and the block returns to site + 5, the byte after the
    // displaced add.
    auto not_taken = run(kSite + 5, 0x202);
    ASSERT_TRUE(not_taken.reached) << not_taken.describe();
    EXPECT_EQ(not_taken.regs.eax, 15u);
    EXPECT_EQ(not_taken.regs.edx, 0x55u);
}

TEST_F(PatchCodeBuilder, DryRunChangesNoHostByteAndRemovalRestoresThem) {
    place_three_and_four_byte_site();
    sim::host();
    auto before = sim::host().diff();
    auto dry = make_patch(5, "nop\n");
    ASSERT_TRUE(vesk2::prepare_patch(dry));
    // write_jump false: the patch is assembled and checked and marked installed, but no host byte
    // is written.
    ASSERT_TRUE(vesk2::insert_patch(dry, false, false));
    EXPECT_TRUE(dry->installed);
    EXPECT_EQ(dry->executable_memory, nullptr) << "a dry run makes no executable memory only to drop it";
    auto after_dry = sim::host().diff();
    ASSERT_EQ(after_dry.size(), before.size());
    EXPECT_EQ(after_dry[0].after, before[0].after);

    auto patch = make_patch(5, "nop\n");
    ASSERT_TRUE(vesk2::prepare_patch(patch));
    ASSERT_TRUE(vesk2::insert_patch(patch, false, true));
    EXPECT_NE(sim::host().diff()[0].after, before[0].after);
    // The jump is written with the code page's protection restored afterwards, so host::at(kSite)
    // stays execute-read after both the write and the removal.
    EXPECT_EQ(kr::winsim::page_protection(host::at(kSite)), static_cast<DWORD>(PAGE_EXECUTE_READ))
        << "the entry jump leaves the code's protection as it was";
    vesk2::remove_patch(patch);
    EXPECT_EQ(sim::host().diff()[0].after, before[0].after);
    EXPECT_EQ(kr::winsim::page_protection(host::at(kSite)), static_cast<DWORD>(PAGE_EXECUTE_READ))
        << "so does the removal";
    // After removal the host's own add runs again: eax 10 + 5 = 15.
    auto r = run(kSite + 7);
    ASSERT_TRUE(r.reached) << r.describe();
    EXPECT_EQ(r.regs.eax, 15u);
}

TEST_F(PatchCodeBuilder, CodeLargerThanTheLineEstimateStillFitsItsBlock) {
    place_three_and_four_byte_site();
    std::string data = ".db 0";
    for (int i = 1; i < 80; ++i) data += ", " + std::to_string(i);
    // The body has four lines but assembles to far more: a 5-byte jmp, 80 data bytes, and padding
    // to a 64-byte boundary. A block sized from the line count alone would be too small for it.
    auto patch = make_patch(5, "jmp over\n" + data + "\n.align 64\nover: mov edx, 7\n");
    ASSERT_TRUE(vesk2::prepare_patch(patch));
    ASSERT_TRUE(vesk2::insert_patch(patch, false, true));
    auto r = run(kSite + 7);
    ASSERT_TRUE(r.reached) << r.describe();
    EXPECT_EQ(r.regs.edx, 7u);

    // The block the site jumps to holds the whole code: a copy past its end would land in
    // whatever the allocator hands out next.
    int32_t rel = 0;
    // The entry jump is E9 followed by a rel32 counted from the end of the jump, so the block
    // starts at site + 5 + rel.
    std::memcpy(&rel, hook::read_bytes(kSite + 1, 4).data(), 4);
    uint32_t block = kSite + 5 + static_cast<uint32_t>(rel);
    const uint8_t* code = reinterpret_cast<const uint8_t*>(static_cast<uintptr_t>(block));
    void* rx = nullptr;
    void* rw = nullptr;
    size_t block_size = 0;
    // query gives the start and size of the allocation that holds the block; rx equal to code
    // shows that the block starts that allocation.
    ASSERT_EQ(patch->executable_memory->query(const_cast<uint8_t*>(code), &rx, &rw, &block_size), asmjit::kErrorOk);
    EXPECT_EQ(rx, code);
    // The code ends with mov edx, 7 and the jump back.
    const uint8_t tail[] = {0xBA, 0x07, 0x00, 0x00, 0x00, 0xE9};
    size_t end = 0;
    // The search stops at the first match within 512 bytes, which is past the data and the
    // padding.
    for (size_t i = 0; i + sizeof tail <= 512 && end == 0; ++i)
        if (std::memcmp(code + i, tail, sizeof tail) == 0) end = i + sizeof tail + 4;
    ASSERT_NE(end, 0u);
    EXPECT_LE(end, block_size);
    // The simulator's build begins the block with its entry record, `mov dword [cell], token`, which
    // names the patch entered last; the body follows it.
    const uint32_t cell = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&vesk2::last_patch_entered));
    const uint32_t token = vesk2::patch_entry_token(*patch);
    // C7 05, a 4-byte address and a 4-byte immediate make the 10-byte record, so the body starts
    // at code + 10.
    ASSERT_EQ(std::vector<uint8_t>(code, code + 2), (std::vector<uint8_t>{0xC7, 0x05}));
    EXPECT_EQ(std::memcmp(code + 2, &cell, 4), 0);
    EXPECT_EQ(std::memcmp(code + 6, &token, 4), 0);
    const uint8_t* body = code + 10;
    // The body's first instruction, jmp over, takes 5 bytes here, so data byte i sits at body + 5
    // + i.
    for (int i = 1; i < 80; ++i) EXPECT_EQ(body[5 + i], i) << "the data the body jumps over";
}

TEST_F(PatchCodeBuilder, FailedJumpWriteIsReportedAndNotInstalled) {
    place_three_and_four_byte_site();
    auto before = sim::host().diff();
    auto patch = make_patch(5, "nop\n");
    ASSERT_TRUE(vesk2::prepare_patch(patch));
    kr::winsim::set_virtual_protect_failure(
        [](const void* address, SIZE_T, DWORD) { return address == reinterpret_cast<const void*>(kSite); });
    auto out = captured([&] { EXPECT_FALSE(vesk2::insert_patch(patch, false, true)); });
    EXPECT_EQ(out, "[error] inserting jump code: the site's protection cannot be changed 'hook'\n");
    EXPECT_FALSE(patch->installed);
    EXPECT_EQ(sim::host().diff()[0].after, before[0].after);
}

struct BodyErrorCase {
    const char* name;
    std::string body;
    std::string output;
};

class BodyErrors : public PatchCodeBuilder, public ::testing::WithParamInterface<BodyErrorCase> {};

TEST_P(BodyErrors, AreReportedAndLeaveTheHostAloneAlsoInADryRun) {
    place_three_and_four_byte_site();
    auto before = sim::host().diff();
    // Body errors come from assembling, which happens in a dry run too, so both modes must report
    // the same message and leave the host as it was.
    for (bool write_jump : {true, false}) {
        SCOPED_TRACE(write_jump ? "install" : "dry run");
        auto patch = make_patch(5, GetParam().body);
        ASSERT_TRUE(vesk2::prepare_patch(patch));
        auto out = captured([&] { EXPECT_FALSE(vesk2::insert_patch(patch, false, write_jump)); });
        EXPECT_EQ(out, GetParam().output);
        EXPECT_FALSE(patch->installed);
        // Comparing only the first changed byte is enough here, because a written jump would
        // change the site's first byte.
        EXPECT_EQ(sim::host().diff()[0].after, before[0].after);
    }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(PatchCodeBuilder, BodyErrors, ::testing::Values(
    BodyErrorCase{"UnknownInstructionCrlf", "nop\r\n  frob eax\r\nnop\r\n",
                  "[warning] function parse failed: InvalidInstruction\n850000 = hook: frob eax\n\n"},
    BodyErrorCase{"UnknownInstructionLf", "nop\nfrob eax\nnop\n",
                  "[warning] function parse failed: InvalidInstruction\n850000 = hook: frob eax\n\n"},
    BodyErrorCase{"UnknownInstructionLastLine", "nop\nfrob eax",
                  "[warning] function parse failed: InvalidInstruction\n850000 = hook: frob eax\n\n"},
    BodyErrorCase{"UnresolvedLinks", "jz nowhere\njmp elsewhere\nok:\n",
                  "[warning] parse failed: function has unresolved links\n850000 = hook: nowhere | elsewhere | \n\n"}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

TEST_F(PatchCodeBuilder, AssemblyErrorsNameTheirPatchFileLine) {
    // Comment and blank lines inside the body count as file lines but are not part of the body.
    const struct {
        std::string text;
        std::string ending;
    } cases[] = {
        {"; Mirel\nfunc hook\n  nop\n\n  ; why\n  frob eax\nend\n850000 = hook\n", "850000 = hook: frob eax (line 6)\n\n"},
        {"\n\nfunc hook\r\n  jz nowhere\r\nend\r\n850000 = hook\r\n", "850000 = hook: nowhere | (function at line 3)\n\n"},
    };
    for (const auto& c : cases) {
        place_three_and_four_byte_site();
        vesk2::PatchMap patches;
        ASSERT_TRUE(vesk2::parse_patch_text(c.text.data(), c.text.size(), patches)) << c.text;
        // Each text defines one patch, so the map's first entry is that patch.
        auto patch = patches.begin()->second;
        ASSERT_TRUE(vesk2::prepare_patch(patch));
        auto out = captured([&] { EXPECT_FALSE(vesk2::insert_patch(patch, false, true)); });
        ASSERT_GE(out.size(), c.ending.size()) << out;
        EXPECT_EQ(out.substr(out.size() - c.ending.size()), c.ending) << out;
    }
}

TEST_F(PatchCodeBuilder, DisplacedCodeThatCannotBeRebuiltFailsTheGuardedPatch) {
    // jecxz has only an 8-bit displacement: it cannot reach its host target from the block.
    sim::place_bytes(kSite, {0xE3, 0x10, 0x83, 0xC0, 0x05});
    for (bool write_jump : {true, false}) {
        SCOPED_TRACE(write_jump ? "install" : "dry run");
        auto patch = make_patch(5, "nop\n");
        ASSERT_TRUE(vesk2::prepare_patch(patch));
        // Guarded, so the displaced instructions must be assembled into the block as well, in a
        // dry run too; from there an 8-bit displacement cannot reach the host target.
        auto out = captured([&] { EXPECT_FALSE(vesk2::insert_patch(patch, true, write_jump)); });
        // rfind with position 0 tests whether the message starts with this prefix.
        EXPECT_EQ(out.rfind("[error] original code parse failed: ", 0), 0u) << out;
        EXPECT_NE(out.find("\n850000 : jecxz 0x00850012\n\n"), std::string::npos) << out;
    }
}

}  // namespace

namespace {

TEST_F(PatchCodeBuilder, UnpreparedPatchIsRefused) {
    place_three_and_four_byte_site();
    auto before = sim::host().diff();
    auto patch = make_patch(5, "nop\n");
    // prepare_patch is skipped, so the patch has no displaced length or text, and insert_patch
    // refuses it before touching the host.
    auto out = captured([&] { EXPECT_FALSE(vesk2::insert_patch(patch, false, true)); });
    EXPECT_EQ(out, "[warning] patch is not prepared 'hook'\n");
    EXPECT_EQ(sim::host().diff()[0].after, before[0].after);
}

}  // namespace
