// The assembly text front end on what patch files contain: labels, data, numbers, prefixes,
// operand spellings, and the errors asmjit reports for them.
#include <gtest/gtest.h>

#include <asmjit/x86.h>

#include <cstdio>
#include <string>
#include <vector>

#include "vesk2/patch/asm_text_parser.h"

namespace {

// Used both as the CodeHolder's base and as the relocation base, so a target written as 0x500000
// is the first code byte. For example, "call 0x500000" is 5 bytes long, so the next instruction is
// at 0x500005 and rel32 = -5 = FB FF FF FF. Likewise, "jmp 0x500005" fits the 2-byte short form:
// its next instruction is at 0x500002, giving EB 03.
constexpr uint32_t kBase = 0x500000;

// Outcome of assembling one text: an error with its position, or the emitted bytes.
struct Assembled {
    // The first error parse returned, or kErrorOk when the whole text assembled.
    asmjit::Error error = asmjit::kErrorOk;
    // Offset in the text where the failing command's first non-blank character sits. In "nop\n
    // frob eax\n", the 4 characters of "nop\n" and two spaces come before frob, so the offset is
    // 6.
    size_t error_offset = 0;
    // Recorded before resolveUnresolvedLinks runs, so it reports references to labels the text
    // never bound, such as "jmp nowhere".
    bool unresolved = false;
    // Uppercase bytes separated by single spaces, like "B8 0A 00 00 00". It stays empty when
    // parsing failed.
    std::string hex;
};

Assembled assemble(const std::string& text) {
    Assembled out;
    asmjit::CodeHolder code;
    // Targets 32-bit x86 with code placed at kBase.
    code.init(asmjit::Environment(asmjit::Arch::kX86), kBase);
    asmjit::x86::Assembler a(&code);
    vesk2::asm_text::AsmTextParser parser(a);
    out.error = parser.parse(text);
    out.error_offset = parser.error_offset();
    // On error, the code is neither flattened nor copied, so hex stays empty and unresolved stays
    // false.
    if (out.error) return out;
    out.unresolved = code.hasUnresolvedLinks();
    // Flattening lays the sections out before links between them are resolved. Relocating then
    // fixes absolute references to kBase, so ".dd cell" with cell at offset 0 emits 00 00 50 00.
    code.flatten();
    code.resolveUnresolvedLinks();
    code.relocateToBase(kBase);
    std::vector<uint8_t> bytes(code.codeSize());
    code.copyFlattenedData(bytes.data(), bytes.size());
    // Room for a space, two hex digits and the terminating NUL.
    char buf[4];
    for (uint8_t b : bytes) {
        // Only the first byte goes without a leading space.
        std::snprintf(buf, sizeof buf, out.hex.empty() ? "%02X" : " %02X", b);
        out.hex += buf;
    }
    return out;
}

// One assembly text and its expected bytes, in assemble's hex format.
struct BytesCase {
    const char* text;
    // Bytes as assemble formats them: uppercase, separated by single spaces.
    const char* bytes;
};

class Emits : public ::testing::TestWithParam<BytesCase> {};

TEST_P(Emits, TheExpectedBytes) {
    auto r = assemble(GetParam().text);
    // ASSERT stops the case here, so a failed parse never reaches the byte comparison.
    ASSERT_EQ(r.error, asmjit::kErrorOk) << GetParam().text << ": " << asmjit::DebugUtils::errorAsString(r.error);
    // Every label a case refers to must be defined in its own text.
    EXPECT_FALSE(r.unresolved);
    EXPECT_EQ(r.hex, GetParam().bytes) << GetParam().text;
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Commands, Emits, ::testing::Values(
    // numbers: decimal, 0x, 0b, h suffix, negative
    BytesCase{"mov eax, 10", "B8 0A 00 00 00"},
    BytesCase{"mov eax, 0x1F", "B8 1F 00 00 00"},
    BytesCase{"mov eax, 0b101", "B8 05 00 00 00"},
    BytesCase{"mov eax, 0FFh", "B8 FF 00 00 00"},
    BytesCase{"mov eax, -1", "B8 FF FF FF FF"},
    BytesCase{"add esp, -8", "83 C4 F8"},
    // every number spelling patch files are written and tested with, with its value there
    BytesCase{"add eax, 017", "83 C0 0F"},
    BytesCase{"add eax, 00", "83 C0 00"},
    BytesCase{"add eax, 0", "83 C0 00"},
    BytesCase{"mov eax, $1F", "B8 1F 00 00 00"},
    BytesCase{"mov eax, $ff", "B8 FF 00 00 00"},
    BytesCase{"mov eax, 1010b", "B8 0A 00 00 00"},
    BytesCase{"mov eax, 01B", "B8 01 00 00 00"},
    BytesCase{"mov eax, 17o", "B8 0F 00 00 00"},
    BytesCase{"mov eax, 17q", "B8 0F 00 00 00"},
    BytesCase{"mov eax, 1Bh", "B8 1B 00 00 00"},
    BytesCase{"mov eax, 0x1b", "B8 1B 00 00 00"},
    BytesCase{"mov eax, 0X1F", "B8 1F 00 00 00"},
    // values past 32 bits, in each base, keep their high digits
    BytesCase{".dq 4294967296", "00 00 00 00 01 00 00 00"},
    BytesCase{".dq 040000000000", "00 00 00 00 01 00 00 00"},
    BytesCase{".dq 0x100000000", "00 00 00 00 01 00 00 00"},
    // the ends of 64 bits: a number above 2^63 - 1 keeps its bits, -2^63 is the lowest
    BytesCase{".dq 0xFFFFFFFFFFFFFFFF, -0x8000000000000000",
              "FF FF FF FF FF FF FF FF 00 00 00 00 00 00 00 80"},
    BytesCase{"mov eax, 0xFFFFFFFFFFFFFFFF", "B8 FF FF FF FF"},
    BytesCase{"push -0x80000000", "68 00 00 00 80"},
    // an address's terms sum as numbers, past 64 bits on the way too, and the sum must fit
    BytesCase{"mov eax, [0x7FFFFFFFFFFFFFFF-0x7FFFFFFFFFFFFFFF+4]", "A1 04 00 00 00"},
    BytesCase{"mov eax, [-0x8000000000000000+0x7FFFFFFFFFFFFFFF+0x11]", "A1 10 00 00 00"},
    BytesCase{"mov eax, [eax-0x80000000]", "8B 80 00 00 00 80"},
    BytesCase{"mov eax, [0xFFFFFFFF]", "A1 FF FF FF FF"},
    BytesCase{"mov eax, [eax+-4]", "8B 40 FC"},
    BytesCase{"mov eax, [eax--4]", "8B 40 04"},
    BytesCase{"mov eax, [eax-+4]", "8B 40 FC"},
    BytesCase{"mov eax, [$10+eax]", "8B 40 10"},
    BytesCase{".db $7F, 010, 11b", "7F 08 03"},
    BytesCase{"MOV EAX, [EBP+8]", "8B 45 08"},
    // comments and blank lines, with and without a line feed at the end; a lone '/' is no comment
    BytesCase{"  nop ; one\n\n// whole line\nnop // two\n", "90 90"},
    BytesCase{"nop\nnop ; no line feed after me", "90 90"},
    BytesCase{"nop\r\n\r\n  \t\r\nnop//", "90 90"},
    // operand spellings: size words with and without ptr, segments before or inside, default segments dropped
    BytesCase{"mov dword ptr [eax], 1", "C7 00 01 00 00 00"},
    BytesCase{"mov dword [eax], 1", "C7 00 01 00 00 00"},
    BytesCase{"mov eax, dword ptr fs:[0]", "64 A1 00 00 00 00"},
    BytesCase{"mov eax, fs:dword ptr [0]", "64 A1 00 00 00 00"},
    BytesCase{"mov eax, [fs:0x18]", "64 A1 18 00 00 00"},
    BytesCase{"mov eax, ss:[esp+0x10]", "8B 44 24 10"},
    BytesCase{"mov eax, dword ptr ds:[eax]", "8B 00"},
    BytesCase{"mov eax, dword ptr ds:[ebp+8]", "3E 8B 45 08"},
    BytesCase{"mov eax, dword ptr ss:[eax]", "36 8B 00"},
    BytesCase{"mov eax, [esi+ecx*4+0x10]", "8B 44 8E 10"},
    BytesCase{"mov eax, [4*ecx+esi]", "8B 04 8E"},
    BytesCase{"mov eax, [ebx+esi]", "8B 04 33"},
    BytesCase{"lea eax, [eax+eax*2]", "8D 04 40"},
    BytesCase{"mov eax, [ebx+ecx*8]", "8B 04 CB"},
    BytesCase{"mov eax, [eax+0xFFFFFFFC]", "8B 40 FC"},
    BytesCase{"fld tword ptr [eax]", "DB 28"},
    BytesCase{"movaps xmm1, xmmword ptr [eax]", "0F 28 08"},
    BytesCase{"fld qword ptr [eax]", "DD 00"},
    BytesCase{"lfs eax, fword ptr [ebx]", "0F B4 03"},
    BytesCase{"movdqa xmm0, oword ptr [eax]", "66 0F 6F 00"},
    // prefixes and the spellings disassemblers print
    BytesCase{"lock inc dword ptr [eax]", "F0 FF 00"},
    BytesCase{"rep movsd", "F3 A5"},
    BytesCase{"repe cmpsb", "F3 A6"},
    BytesCase{"repz cmpsb", "F3 A6"},
    BytesCase{"repne scasb", "F2 AE"},
    BytesCase{"repnz scasb", "F2 AE"},
    BytesCase{"rep stosw", "F3 66 AB"},
    BytesCase{"lodsb", "AC"},
    BytesCase{"movsd xmm0, xmm1", "F2 0F 10 C1"},
    // more than three operands
    BytesCase{"vblendvps xmm0, xmm1, xmm2, xmm3", "C4 E3 71 4A C2 30"},
    BytesCase{"vpblendd xmm0, xmm1, xmm2, 5", "C4 E3 71 02 C2 05"},
    BytesCase{"pushad\npushfd\npopfd\npopad", "60 9C 9D 61"},
    BytesCase{"fnstsw ax", "DF E0"},
    BytesCase{"fcom st0", "D8 D0"},
    BytesCase{"fld st0", "D9 C0"},
    // x87: ST0 written where the instruction has it, as disassemblers print both registers
    BytesCase{"faddp st1, st0", "DE C1"},
    BytesCase{"fsubp st1, st0", "DE E9"},
    BytesCase{"fsubrp st2, st0", "DE E2"},
    BytesCase{"fdivp st1, st0", "DE F9"},
    BytesCase{"fst st1, st0", "DD D1"},
    BytesCase{"fstp st3, st0", "DD DB"},
    BytesCase{"fld st0, st1", "D9 C1"},
    BytesCase{"fcomi st0, st3", "DB F3"},
    BytesCase{"fcomi st0, st2", "DB F2"},
    BytesCase{"fxch st0, st1", "D9 C9"},
    BytesCase{"fcmovb st0, st1", "DA C1"},
    BytesCase{"fadd st0, st1", "D8 C1"},
    BytesCase{"fadd st1, st0", "DC C1"},
    BytesCase{"wait", "9B"},
    BytesCase{"loopz 0x500000", "E1 FE"},
    BytesCase{"loopnz 0x500000", "E0 FE"},
    // labels: forward and backward references, short jumps, local labels, label on a command line
    BytesCase{"jmp done\nnop\ndone:\nret", "E9 01 00 00 00 90 C3"},
    BytesCase{"top: dec ecx\njnz top", "49 75 FD"},
    BytesCase{"jz short skip\nnop\nskip:", "74 01 90"},
    BytesCase{"short jmp skip\nskip:", "EB 00"},
    BytesCase{"a:\n.x: jmp .x\nb:\n.x: jmp .x", "EB FE EB FE"},
    BytesCase{"jz 0x501000", "0F 84 FA 0F 00 00"},
    BytesCase{"jz 0x500010", "74 0E"},
    BytesCase{"call 0x500000", "E8 FB FF FF FF"},
    BytesCase{"jmp 0x500005", "EB 03"},
    BytesCase{"jmp 0xFFFFFFFF", "E9 FA FF AF FF"},
    BytesCase{"loop 0x500000", "E2 FE"},
    BytesCase{"xbegin 0x500010", "C7 F8 0A 00 00 00"},
    // "near" asks for the long form, even where the short one would reach
    BytesCase{"jmp near 0x500010", "E9 0B 00 00 00"},
    BytesCase{"je near 0x500010", "0F 84 0A 00 00 00"},
    BytesCase{"jmp near done\ndone:", "E9 00 00 00 00"},
    BytesCase{"jz near done\ndone:", "0F 84 00 00 00 00"},
    // data and alignment
    BytesCase{".db 1, 0xFF, -1", "01 FF FF"},
    BytesCase{".db -128, 255", "80 FF"},
    BytesCase{".dw -32768", "00 80"},
    BytesCase{".dw 0x1234", "34 12"},
    BytesCase{".dd 0x12345678", "78 56 34 12"},
    BytesCase{".dq 1", "01 00 00 00 00 00 00 00"},
    BytesCase{"nop\n.align 4\nret", "90 90 90 90 C3"},
    BytesCase{"cell:\n.dd cell", "00 00 50 00"},
    BytesCase{"mov eax, [cell]\ncell: .dd 7", "8B 05 06 00 50 00 07 00 00 00"},
    BytesCase{"mov eax, [cell+ebx]\ncell: .dd 7", "8B 04 1D 07 00 50 00 07 00 00 00"},
    BytesCase{"mov ah, [cell]\ncell: .db 7", "8A 25 06 00 50 00 07"}));
// clang-format on

struct ErrorCase {
    const char* text;
    // The asmjit error expected from parse.
    asmjit::Error error;
    size_t offset;  // where the failing command starts
};

class Rejects : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(Rejects, WithAsmjitsErrorAtTheFailingCommand) {
    auto r = assemble(GetParam().text);
    // The error code and its offset are both checked. For example, "x:\nx:" must fail with
    // kErrorLabelAlreadyDefined at 3, where the second definition begins.
    EXPECT_EQ(r.error, GetParam().error) << GetParam().text << ": " << asmjit::DebugUtils::errorAsString(r.error);
    EXPECT_EQ(r.error_offset, GetParam().offset) << GetParam().text;
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Commands, Rejects, ::testing::Values(
    ErrorCase{"nop\n  frob eax\n", asmjit::kErrorInvalidInstruction, 6},
    ErrorCase{"nop\n\t frob eax\n", asmjit::kErrorInvalidInstruction, 6},
    ErrorCase{"mov [eax], 1", asmjit::kErrorInvalidInstruction, 0},
    ErrorCase{"nop\nmov eax, ebx, ecx, edx", asmjit::kErrorInvalidInstruction, 4},
    ErrorCase{"vblendvps xmm0, xmm1, xmm2, xmm3, xmm4", asmjit::kErrorInvalidInstruction, 0},
    ErrorCase{"mov eax, [eax*3]", asmjit::kErrorInvalidAddressScale, 0},
    ErrorCase{"mov eax, [eax-4*ecx]", asmjit::kErrorInvalidAddressIndex, 0},
    ErrorCase{"mov eax, [eax-ebx]", asmjit::kErrorInvalidAddress, 0},
    ErrorCase{"mov eax, [eax*2+ebx*4]", asmjit::kErrorInvalidAddressScale, 0},
    ErrorCase{"mov eax, [a+b]\na:\nb:", asmjit::kErrorInvalidAddress, 0},
    ErrorCase{"mov eax, [eax-0x80000001]", asmjit::kErrorInvalidDisplacement, 0},
    ErrorCase{"mov eax, [0x100000000]", asmjit::kErrorInvalidDisplacement, 0},
    // a term or a sum beyond 64 bits never wraps round into an address that fits
    ErrorCase{"mov eax, [0x7fffffffffffffff+1]", asmjit::kErrorInvalidDisplacement, 0},
    ErrorCase{"mov eax, [0x7fffffffffffffff+0x7fffffffffffffff+2]", asmjit::kErrorInvalidDisplacement, 0},
    ErrorCase{"mov eax, [-0x8000000000000000-1]", asmjit::kErrorInvalidDisplacement, 0},
    ErrorCase{"mov eax, [-0x8000000000000000]", asmjit::kErrorInvalidDisplacement, 0},
    ErrorCase{"mov eax, [-0x8000000000000001+0x10]", asmjit::kErrorInvalidDisplacement, 0},
    ErrorCase{"mov eax, [0xffffffffffffffff+1]", asmjit::kErrorInvalidDisplacement, 0},
    ErrorCase{"mov eax, [eax+0xfffffffffffffffc]", asmjit::kErrorInvalidDisplacement, 0},
    ErrorCase{"mov eax, -0x8000000000000000", asmjit::kErrorInvalidImmediate, 0},
    ErrorCase{"mov eax, -0xffffffffffffffff", asmjit::kErrorInvalidImmediate, 0},
    ErrorCase{".dq -0x8000000000000001", asmjit::kErrorInvalidImmediate, 0},
    ErrorCase{"mov eax, [cell+ebx+ecx]\ncell:", asmjit::kErrorInvalidAddress, 0},
    ErrorCase{"mov eax, dword 5", asmjit::kErrorInvalidAddress, 0},
    ErrorCase{".dq 0x10000000000000000", asmjit::kErrorInvalidImmediate, 0},
    ErrorCase{"mov eax, 19q", asmjit::kErrorInvalidImmediate, 0},
    ErrorCase{"mov eax, 08", asmjit::kErrorInvalidImmediate, 0},
    ErrorCase{"mov eax, 102b", asmjit::kErrorInvalidImmediate, 0},
    // x87 forms that do not exist; read as their mirror they would do the opposite
    ErrorCase{"fsubp st0, st1", asmjit::kErrorInvalidInstruction, 0},
    ErrorCase{"fdivp st0, st1", asmjit::kErrorInvalidInstruction, 0},
    ErrorCase{"fsubrp st0, st2", asmjit::kErrorInvalidInstruction, 0},
    ErrorCase{"faddp st0, st1", asmjit::kErrorInvalidInstruction, 0},
    ErrorCase{"fst st0, st1", asmjit::kErrorInvalidInstruction, 0},
    ErrorCase{"fstp st0, st3", asmjit::kErrorInvalidInstruction, 0},
    ErrorCase{"fld st1, st0", asmjit::kErrorInvalidInstruction, 0},
    ErrorCase{"fcomi st2, st0", asmjit::kErrorInvalidInstruction, 0},
    ErrorCase{"fxch st1, st0", asmjit::kErrorInvalidInstruction, 0},
    ErrorCase{"fcmovb st1, st0", asmjit::kErrorInvalidInstruction, 0},
    ErrorCase{"fld st1, st2", asmjit::kErrorInvalidInstruction, 0},
    ErrorCase{"ffree st0, st1", asmjit::kErrorInvalidInstruction, 0},
    ErrorCase{"nop\nmov eax, []", asmjit::kErrorInvalidAddress, 4},
    ErrorCase{"mov eax, dword ptr fs:[]", asmjit::kErrorInvalidAddress, 0},
    ErrorCase{"jmp 0x100000000", asmjit::kErrorInvalidImmediate, 0},
    ErrorCase{"call 0x100000000", asmjit::kErrorInvalidImmediate, 0},
    ErrorCase{"jz -0x80000001", asmjit::kErrorInvalidImmediate, 0},
    ErrorCase{"jecxz 0x100500000", asmjit::kErrorInvalidImmediate, 0},
    ErrorCase{"loop 0x100500000", asmjit::kErrorInvalidImmediate, 0},
    ErrorCase{"loope 0x100500000", asmjit::kErrorInvalidImmediate, 0},
    ErrorCase{"loopne 0x100500000", asmjit::kErrorInvalidImmediate, 0},
    ErrorCase{"xbegin 0x100500010", asmjit::kErrorInvalidImmediate, 0},
    ErrorCase{"mov eax, (1)", asmjit::kErrorInvalidArgument, 0},
    ErrorCase{"x:\nx:", asmjit::kErrorLabelAlreadyDefined, 3},
    ErrorCase{".db 256", asmjit::kErrorInvalidImmediate, 0},
    ErrorCase{".db -129", asmjit::kErrorInvalidImmediate, 0},
    ErrorCase{".dd 0x100000000", asmjit::kErrorInvalidImmediate, 0},
    ErrorCase{".align 0", asmjit::kErrorInvalidArgument, 0},
    ErrorCase{".db 1 2", asmjit::kErrorInvalidArgument, 0},
    ErrorCase{".align 4 4", asmjit::kErrorInvalidArgument, 0},
    ErrorCase{"nop\nlock", asmjit::kErrorInvalidInstruction, 4},
    ErrorCase{".align 3", asmjit::kErrorInvalidArgument, 0},
    ErrorCase{".byte 1", asmjit::kErrorInvalidDirective, 0},
    ErrorCase{"fld", asmjit::kErrorInvalidInstruction, 0},
    ErrorCase{"nop\nmov eax, 4/2", asmjit::kErrorInvalidArgument, 4}));
// clang-format on

// Lines of more tokens than the lexer's first storage holds, in the middle of the text and as the
// last line without a line feed.
TEST(AsmText, LongLinesKeepEveryToken) {
    // Grows to ".db 0, 1, ..., 99", which is 100 values.
    std::string line = ".db 0";
    // Expected bytes grow in step, from 00 to 63 for the value 99.
    std::string bytes = "00";
    for (int i = 1; i < 100; ++i) {
        char hex[8];
        // Room for a space, two hex digits and the terminating NUL.
        std::snprintf(hex, sizeof hex, " %02X", i);
        line += ", " + std::to_string(i);
        bytes += hex;
    }
    // The same long line appears twice: once followed by a line feed, and once as the last line
    // with none.
    auto r = assemble(line + "\nnop\n" + line);
    ASSERT_EQ(r.error, asmjit::kErrorOk) << asmjit::DebugUtils::errorAsString(r.error);
    // The two 100-byte runs must come out whole, with the nop's 90 between them.
    EXPECT_EQ(r.hex, bytes + " 90 " + bytes);
}

// An undefined name is not a parse error. The jump is emitted with a link that stays unresolved,
// so the code has unresolved links afterwards.
TEST(AsmText, UnknownNameBecomesAnUnresolvedLabel) {
    auto r = assemble("jmp nowhere\n");
    ASSERT_EQ(r.error, asmjit::kErrorOk);
    EXPECT_TRUE(r.unresolved);
}

}  // namespace
