// Host instructions printed by the patch engine's printer must read back through the assembly
// text front end as the same instruction: bytes -> text -> bytes -> the same text.
#include <gtest/gtest.h>

#include <asmjit/x86.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "vesk2/patch/asm_text_parser.h"
#include "vesk2/patch/host_instruction_printer.h"

namespace {

constexpr uint32_t kAt = 0x401000;

struct Case {
    const char* bytes;     // one instruction, hex
    const char* printed;   // what the printer must show, where the row checks it ("" = not checked)
};

// clang-format off
const Case kCases[] = {
    // moves, loads and stores of the kind patched sites hold
    {"8B 45 08", "mov eax, dword ptr ss:[ebp+0x08]"}, {"8B 4D F8", ""}, {"89 45 FC", ""},
    {"8B 44 24 10", "mov eax, dword ptr ss:[esp+0x10]"}, {"89 4C 24 04", ""}, {"8B 0D 00 00 88 00", ""},
    {"A1 00 00 88 00", ""}, {"A3 10 00 88 00", ""}, {"8B 04 85 00 10 40 00", ""}, {"8B 14 8E", ""},
    {"8B 44 8E 10", ""}, {"8B 84 24 00 01 00 00", ""}, {"C7 45 FC 00 00 00 00", ""},
    {"C7 05 00 00 88 00 01 00 00 00", ""}, {"C6 45 FF 01", ""}, {"66 C7 45 FE 01 00", ""}, {"66 8B 45 FE", ""},
    {"8A 45 FF", ""}, {"88 41 10", ""}, {"0F B6 45 FF", ""}, {"0F B7 45 FE", ""}, {"0F BE C0", ""}, {"0F BF C8", ""},
    {"B8 78 56 34 12", ""}, {"B9 FF FF FF FF", ""}, {"BE 00 00 88 00", ""}, {"8B C1", ""}, {"8B EC", ""},
    {"8D 45 F8", ""}, {"8D 04 40", ""}, {"8D 0C 85 00 00 00 00", ""}, {"8D 64 24 00", ""}, {"8B 40 30", ""},
    {"8B 80 00 01 00 00", ""}, {"8A 04 08", ""}, {"66 89 04 4A", ""}, {"C6 04 24 00", ""},
    // ah shares its register number with al: an absolute operand must not take al's short form
    {"8A 25 00 00 88 00", "mov ah, byte ptr ds:[0x00880000]"}, {"88 25 10 00 88 00", ""},
    {"64 8A 25 00 00 00 00", ""}, {"A0 00 00 88 00", "mov al, byte ptr ds:[0x00880000]"}, {"A2 10 00 88 00", ""},
    // stack
    {"50", ""}, {"51", ""}, {"52", ""}, {"53", ""}, {"55", ""}, {"56", ""}, {"57", ""}, {"58", ""}, {"59", ""},
    {"5D", ""}, {"5E", ""}, {"5F", ""}, {"6A 01", ""}, {"6A FF", "push 0xFFFFFFFF"}, {"68 00 10 40 00", ""},
    {"FF 75 08", ""}, {"FF 35 00 00 88 00", ""}, {"8F 45 FC", ""}, {"60", "pushad"}, {"61", "popad"},
    {"9C", "pushfd"}, {"9D", "popfd"}, {"1E", ""}, {"06", ""}, {"0F A0", ""}, {"0F A1", ""},
    // arithmetic and logic
    {"03 45 08", ""}, {"01 45 08", ""}, {"83 C0 01", ""}, {"83 C0 FF", ""}, {"05 00 01 00 00", ""},
    {"81 C1 00 01 00 00", ""}, {"83 E8 04", ""}, {"2B C1", ""}, {"29 C8", ""}, {"83 C4 08", ""},
    {"81 EC 08 01 00 00", ""}, {"83 7D 08 00", ""}, {"80 7D FF 00", ""}, {"3B C1", ""}, {"39 C8", ""},
    {"3D 00 01 00 00", ""}, {"83 F8 FF", ""}, {"66 83 F8 01", ""}, {"66 3D 34 12", ""}, {"85 C0", ""}, {"84 C0", ""},
    {"F6 45 FF 01", ""}, {"F7 C1 00 01 00 00", ""}, {"A8 01", ""}, {"A9 00 01 00 00", ""}, {"33 C0", ""},
    {"0B C1", ""}, {"23 C1", ""}, {"81 E1 FF 00 00 00", ""}, {"83 E1 F0", ""}, {"80 E1 0F", ""}, {"0C 01", ""},
    {"40", ""}, {"48", ""}, {"FF 45 FC", ""}, {"FF 4D FC", ""}, {"FE C0", ""}, {"FF 00", ""}, {"F7 D8", ""},
    {"F7 D0", ""}, {"F7 E1", ""}, {"F7 F9", ""}, {"F7 75 08", ""}, {"0F AF C1", ""}, {"6B C0 0C", ""},
    {"69 C0 00 01 00 00", ""}, {"99", ""}, {"98", ""}, {"C1 E0 04", ""}, {"C1 F8 02", ""}, {"C1 E8 1F", ""},
    {"D1 E0", ""}, {"D1 F8", ""}, {"D3 E0", ""}, {"D1 C0", ""}, {"C1 C8 08", ""}, {"0F A4 C2 04", ""},
    {"0F 94 C0", "setz al"}, {"0F 9F C0", ""}, {"0F 95 45 FF", ""}, {"0F 44 C1", ""}, {"0F 4C C1", ""},
    {"87 C1", ""}, {"90", "nop"}, {"0F 1F 00", ""}, {"0F 1F 44 00 00", ""}, {"F0 0F C1 01", ""}, {"F0 FF 00", ""},
    {"F0 0F B1 11", ""}, {"C9", ""}, {"C3", ""}, {"C2 04 00", "ret 0x04"}, {"CC", ""}, {"FC", ""}, {"FD", ""},
    {"F8", ""}, {"F9", ""}, {"9E", ""}, {"9F", ""},
    // segments: fs thread block, explicit overrides that are not the default
    {"64 A1 00 00 00 00", "mov eax, dword ptr fs:[0x00000000]"}, {"64 8B 0D 00 00 00 00", ""},
    {"64 89 25 00 00 00 00", ""}, {"64 8B 15 18 00 00 00", ""}, {"64 FF 35 00 00 00 00", ""},
    {"64 8F 05 00 00 00 00", ""}, {"64 8B 40 30", ""}, {"36 8B 00", "mov eax, dword ptr ss:[eax]"},
    {"3E 8B 45 08", "mov eax, dword ptr ds:[ebp+0x08]"}, {"3E 8B 04 24", ""}, {"26 8B 00", ""}, {"65 8B 00", ""},
    {"2E 8B 00", ""}, {"36 8B 44 24 04", ""},
    // short and near branches, calls to absolute targets, indirect transfers
    {"74 05", "jz 0x00401007"}, {"75 10", ""}, {"EB FE", ""}, {"EB 00", ""}, {"7C F0", ""}, {"7F 08", ""},
    {"72 02", ""}, {"73 02", ""}, {"76 02", ""}, {"77 02", "jnbe 0x00401004"}, {"78 02", ""}, {"79 02", ""},
    {"7A 02", ""}, {"7B 02", ""}, {"70 02", ""}, {"71 02", ""}, {"7D 02", ""}, {"7E 02", ""},
    {"0F 84 00 01 00 00", ""}, {"0F 85 F0 FF FF FF", ""}, {"0F 8C 00 01 00 00", ""}, {"0F 8F 00 01 00 00", ""},
    {"0F 82 00 01 00 00", ""}, {"0F 87 00 01 00 00", ""}, {"E9 00 01 00 00", ""}, {"E9 FB FE FF FF", ""},
    {"E8 00 01 00 00", "call 0x00401105"}, {"E8 FB FF FF FF", ""}, {"FF D0", ""}, {"FF 15 00 10 40 00", ""},
    {"FF 55 08", ""}, {"FF 50 04", ""}, {"FF 24 85 00 10 40 00", ""}, {"FF E0", ""}, {"FF 25 00 10 40 00", ""},
    // x87, with the stack-register forms whose ST0 must stay where leaving it out changes them
    {"D9 45 08", ""}, {"DD 45 08", ""}, {"DB 6D 08", "fld tbyte ptr ss:[ebp+0x08]"}, {"D9 C0", "fld st0"},
    {"D9 C1", "fld st1"}, {"D9 E8", ""}, {"D9 EE", ""}, {"D9 EB", ""}, {"D9 5D FC", ""}, {"DD 5D F8", ""},
    {"D9 55 FC", ""}, {"DD D8", "fstp st0"}, {"DD D9", "fstp st1"}, {"DD D0", "fst st0"}, {"DD D1", "fst st1"},
    {"D8 45 08", "fadd dword ptr ss:[ebp+0x08]"}, {"DC 45 08", ""}, {"D8 C1", "fadd st0, st1"},
    {"DC C1", "fadd st1, st0"}, {"D8 C0", "fadd st0, st0"}, {"DE C1", "faddp st1"}, {"DE C0", "faddp st0, st0"},
    {"D8 65 08", ""}, {"D8 E1", ""}, {"DC E9", ""}, {"DE E9", "fsubp st1"}, {"DE E1", "fsubrp st1"},
    {"D8 6D 08", ""}, {"D8 4D 08", ""}, {"D8 C9", ""}, {"DE C9", "fmulp st1"}, {"DE C8", "fmulp st0, st0"},
    {"D8 75 08", ""}, {"D8 F1", ""}, {"DE F9", ""}, {"DE F1", ""}, {"D8 7D 08", ""}, {"D8 D1", "fcom st1"},
    {"D8 D0", "fcom st0"}, {"D8 D9", "fcomp st1"}, {"D8 D8", "fcomp st0"}, {"DE D9", "fcompp"},
    {"D8 55 08", ""}, {"DC 5D 08", ""}, {"DB F1", ""}, {"DF F1", ""}, {"DB E9", ""}, {"DD E1", ""}, {"DA E9", ""},
    {"D9 C9", "fxch st1"}, {"D9 C8", "fxch st0"}, {"DB 45 08", ""}, {"DF 6D 08", ""}, {"DB 5D 08", ""},
    {"DB 55 08", ""}, {"DA 65 08", ""}, {"DA 45 08", ""}, {"D9 E0", ""}, {"D9 E1", ""}, {"D9 FA", ""},
    {"D9 FE", ""}, {"D9 FF", ""}, {"D9 E4", ""}, {"D9 E5", ""}, {"D9 FC", ""}, {"DF E0", "fnstsw ax"},
    {"DD 7D FC", ""}, {"D9 7D FE", ""}, {"D9 6D FE", ""}, {"DD C1", ""}, {"DA C1", ""}, {"DB C9", ""}, {"9B", ""},
    // every other two-register form printed with ST0 in place: on the left, or on the right
    {"DD E9", "fucomp st0, st1"}, {"DF E9", "fucomip st0, st1"}, {"DA C9", "fcmove st0, st1"}, {"DA D1", ""},
    {"DA D9", ""}, {"DB C1", ""}, {"DB D1", ""}, {"DB D9", ""}, {"D8 E9", "fsubr st0, st1"}, {"D8 F9", ""},
    {"DC E1", "fsubr st1, st0"}, {"DC F1", "fdivr st1, st0"}, {"DC F9", "fdiv st1, st0"},
    // string instructions, with and without repeat prefixes
    {"F3 A5", "rep movsd"}, {"F3 A4", "rep movsb"}, {"66 F3 A5", ""}, {"F3 AB", "rep stosd"}, {"F3 AA", ""},
    {"A5", ""}, {"A4", ""}, {"AB", ""}, {"AD", ""}, {"AC", ""}, {"AF", ""}, {"F2 AE", "repne scasb"},
    {"F3 A6", ""}, {"A7", ""},
    // SSE loads, stores and scalar arithmetic
    {"F3 0F 10 45 08", "movss xmm0, dword ptr ss:[ebp+0x08]"}, {"F3 0F 11 45 08", ""},
    {"F2 0F 10 05 00 00 88 00", ""}, {"F2 0F 11 45 F8", ""}, {"0F 28 C1", ""}, {"0F 10 00", ""},
    {"66 0F 6F 00", ""}, {"F3 0F 6F 00", ""}, {"66 0F 6E C0", ""}, {"66 0F 7E C0", ""}, {"F3 0F 7E 45 08", ""},
    {"F3 0F 58 45 08", ""}, {"F3 0F 59 C1", ""}, {"F3 0F 5C C1", ""}, {"F3 0F 5E C1", ""}, {"0F 2F C1", ""},
    {"0F 2E 45 08", ""}, {"F3 0F 2C C0", ""}, {"F3 0F 2A C0", ""}, {"F3 0F 5A C0", ""}, {"0F 57 C0", ""},
    {"66 0F EF C0", ""}, {"F3 0F 51 C0", ""},
};
// clang-format on

std::vector<uint8_t> from_hex(const char* text) {
    std::vector<uint8_t> out;
    unsigned value;
    int used;
    while (std::sscanf(text, " %2x%n", &value, &used) == 1) {
        out.push_back(static_cast<uint8_t>(value));
        text += used;
    }
    return out;
}

std::string to_hex(const std::vector<uint8_t>& bytes) {
    std::string out;
    char buf[4];
    for (uint8_t b : bytes) {
        std::snprintf(buf, sizeof buf, "%02X ", b);
        out += buf;
    }
    return out;
}

// The text through the front end, assembled at `kAt`.
std::vector<uint8_t> assemble(const std::string& text, asmjit::Error& err) {
    asmjit::CodeHolder code;
    code.init(asmjit::Environment(asmjit::Arch::kX86), kAt);
    asmjit::x86::Assembler a(&code);
    vesk2::asm_text::AsmTextParser parser(a);
    err = parser.parse(text);
    if (err) return {};
    code.flatten();
    code.resolveUnresolvedLinks();
    code.relocateToBase(kAt);
    std::vector<uint8_t> bytes(code.codeSize());
    code.copyFlattenedData(bytes.data(), bytes.size());
    return bytes;
}

class RoundTrip : public ::testing::TestWithParam<Case> {};

TEST_P(RoundTrip, PrintedTextReassemblesToTheSameInstruction) {
    vesk2::HostInstructionPrinter printer;
    auto bytes = from_hex(GetParam().bytes);
    auto printed = printer.print(bytes.data(), bytes.size(), kAt);
    ASSERT_TRUE(printed) << GetParam().bytes;
    ASSERT_EQ(printed->length, bytes.size()) << "the row must hold exactly one instruction";
    if (*GetParam().printed) {
        EXPECT_EQ(printed->text, GetParam().printed);
    }

    asmjit::Error err;
    auto again = assemble(printed->text + "\n", err);
    ASSERT_EQ(err, asmjit::kErrorOk) << printed->text << ": " << asmjit::DebugUtils::errorAsString(err);
    auto reprinted = printer.print(again.data(), again.size(), kAt);
    ASSERT_TRUE(reprinted) << to_hex(again);
    EXPECT_EQ(reprinted->length, again.size()) << "one instruction comes back: " << to_hex(again);
    EXPECT_EQ(reprinted->text, printed->text) << GetParam().bytes << " -> " << to_hex(again);
}

INSTANTIATE_TEST_SUITE_P(HostInstructions, RoundTrip, ::testing::ValuesIn(kCases));

}  // namespace

namespace {

// A segment override on an operand the text does not show (the source of a string instruction)
// would be lost on the way back: such an instruction is not printed at all.
TEST(HostInstructionPrinter, RefusesASegmentOverrideItsTextCannotShow) {
    vesk2::HostInstructionPrinter printer;
    for (const char* hex : {"64 A5", "F3 65 A4", "26 AC", "36 A6", "2E D7"}) {
        auto bytes = from_hex(hex);
        EXPECT_FALSE(printer.print(bytes.data(), bytes.size(), kAt)) << hex;
        EXPECT_FALSE(printer.length(bytes.data(), bytes.size())) << "no length either: " << hex;
    }
    // The default segment, or one the instruction cannot use, changes nothing.
    for (const char* hex : {"3E A5", "64 AB", "F3 A5", "D7", "64 50"}) {
        auto bytes = from_hex(hex);
        EXPECT_TRUE(printer.print(bytes.data(), bytes.size(), kAt)) << hex;
        EXPECT_EQ(printer.length(bytes.data(), bytes.size()), bytes.size()) << hex;
    }
}

// The patch engine measures how far the host instructions reach before it makes their text, so
// the length must end a walk wherever the printed text would: for bytes of every kind (prefixes,
// undefined opcodes, cut-short instructions), the same length or the same refusal.
TEST(HostInstructionPrinter, LengthAnswersWhatPrintingAnswers) {
    vesk2::HostInstructionPrinter printer;
    std::mt19937 random(51);
    // Prefix bytes are drawn often, so that overrides meet the instructions they can apply to.
    const uint8_t prefixes[] = {0x26, 0x2E, 0x36, 0x3E, 0x64, 0x65, 0x66, 0x67, 0xF0, 0xF2, 0xF3, 0x0F};
    int refused = 0;
    for (int i = 0; i < 20000; ++i) {
        uint8_t bytes[16];
        for (uint8_t& b : bytes)
            b = random() % 3 == 0 ? prefixes[random() % sizeof prefixes] : static_cast<uint8_t>(random());
        const size_t available = 1 + random() % sizeof bytes;
        auto printed = printer.print(bytes, available, kAt);
        auto length = printer.length(bytes, available);
        refused += !printed;
        ASSERT_EQ(length.has_value(), printed.has_value()) << to_hex(std::vector<uint8_t>(bytes, bytes + available));
        if (printed) {
            ASSERT_EQ(*length, printed->length) << to_hex(std::vector<uint8_t>(bytes, bytes + available));
        }
    }
    EXPECT_GT(refused, 1000) << "the bytes must also reach the refusals";
}

// A run counts only opcodes that are one whole instruction whatever follows them (so never a
// prefix or an escape byte), and stops where its opcode does or where the bytes end.
TEST(HostInstructionPrinter, OneByteRunsAreWholeInstructionsOfOneByte) {
    vesk2::HostInstructionPrinter printer;
    std::mt19937 random(51);
    for (int op = 0; op < 256; ++op) {
        const uint8_t opcode = static_cast<uint8_t>(op);
        std::vector<uint8_t> bytes(9, opcode);
        bytes[7] = static_cast<uint8_t>(opcode + 1);
        const size_t run = vesk2::HostInstructionPrinter::one_byte_run(bytes.data(), bytes.size());
        if (run == 0) continue;
        EXPECT_EQ(run, 7u) << std::hex << op;
        EXPECT_EQ(vesk2::HostInstructionPrinter::one_byte_run(bytes.data(), 3), 3u) << std::hex << op;
        for (int i = 0; i < 200; ++i) {
            uint8_t next[15] = {opcode};
            for (size_t k = 1; k < sizeof next; ++k) next[k] = static_cast<uint8_t>(random());
            auto printed = printer.print(next, sizeof next, kAt);
            ASSERT_TRUE(printed && printed->length == 1) << std::hex << op << " before " << int{next[1]};
            auto elsewhere = printer.print(next, 1, kAt + 0x1234567);
            ASSERT_TRUE(elsewhere && elsewhere->text == printed->text) << "wherever it stands: " << std::hex << op;
        }
    }
    // The padding and the commonest one-byte instructions are runs; the bytes' end stops one.
    const uint8_t common[] = {0xCC, 0x90, 0x55, 0x5D, 0xC3};
    for (size_t i = 0; i < sizeof common; ++i)
        EXPECT_EQ(vesk2::HostInstructionPrinter::one_byte_run(&common[i], 1), 1u) << std::hex << int{common[i]};
    EXPECT_EQ(vesk2::HostInstructionPrinter::one_byte_run(common, 0), 0u);
}

}  // namespace
