// The assembly text front end on a large patch body against emitting the same instructions
// directly through asmjit's assembler (the reference). Target: at most 2 times the reference.
// (asmjit's own text front end, asmtk, has no Debian package, so it is not measured beside ours.)
#include <asmjit/x86.h>

#include <string>

#include "bench/bench_ratio.h"
#include "vesk2/patch/asm_text_parser.h"

namespace {

namespace x86 = asmjit::x86;

// Both the text body and the direct emission loop over this count, so the two sides always
// assemble the same number of blocks: 100 blocks of 13 commands is 1300 instructions per
// iteration.
constexpr int kBlocks = 100;      // 13 commands each
// Both code holders start at this base, so absolute targets such as the call to 0x00401000 are
// encoded from the same position on either side.
constexpr uint64_t kBase = 0x10000000;

// Each block's labels carry the block's index, so no two blocks share a label name. Lines end in
// CR LF and one carries a ';' comment, so the parser's handling of both is part of what is timed.
std::string large_body() {
    std::string text;
    for (int i = 0; i < kBlocks; ++i) {
        std::string n = std::to_string(i);
        text += "loop_" + n + ":\r\n"
                "  mov eax, dword ptr ss:[ebp+0x08] ; argument\r\n"
                "  add eax, 0x10\r\n"
                "  cmp eax, 100\r\n"
                "  jz short done_" + n + "\r\n"
                "  push dword ptr fs:[0x00000000]\r\n"
                "  lea ecx, ds:[esi+ecx*4+0x10]\r\n"
                "  fld dword ptr ds:[ecx]\r\n"
                "  fstp st1\r\n"
                "  movss xmm0, dword ptr ds:[eax]\r\n"
                "  rep movsd\r\n"
                "  call 0x00401000\r\n"
                "  jmp loop_" + n + "\r\n"
                "done_" + n + ":\r\n";
    }
    return text;
}

// Mirrors large_body command for command, with two fresh labels per block standing for loop_N and
// done_N.
void emit_directly(x86::Assembler& a) {
    for (int i = 0; i < kBlocks; ++i) {
        asmjit::Label loop = a.newLabel(), done = a.newLabel();
        a.bind(loop);
        a.mov(x86::eax, x86::dword_ptr(x86::ebp, 8));
        a.add(x86::eax, 0x10);
        a.cmp(x86::eax, 100);
        // short_() forces the 8-bit displacement that `jz short` asks for in the text.
        a.short_().jz(done);
        // The memory operand at absolute 0 gets its fs override set afterwards, which matches
        // `fs:[0x00000000]`.
        x86::Mem tib = x86::dword_ptr(0);
        tib.setSegment(x86::fs);
        a.push(tib);
        // The shift argument 2 gives the scale 4 of `esi+ecx*4+0x10`.
        a.lea(x86::ecx, x86::ptr(x86::esi, x86::ecx, 2, 0x10));
        a.fld(x86::dword_ptr(x86::ecx));
        a.fstp(x86::st1);
        a.movss(x86::xmm0, x86::dword_ptr(x86::eax));
        // asmjit's movs takes explicit edi and esi operands where the text writes plain `rep
        // movsd`.
        a.rep().movs(x86::dword_ptr(x86::edi), x86::dword_ptr(x86::esi));
        a.call(asmjit::imm(0x401000));
        a.jmp(loop);
        a.bind(done);
    }
}

void BM_direct_emission(benchmark::State& state) {
    for (auto _ : state) {
        asmjit::CodeHolder code;
        code.init(asmjit::Environment(asmjit::Arch::kX86), kBase);
        x86::Assembler a(&code);
        // Only the reference side turns on asmjit's assembler validation here.
        a.addDiagnosticOptions(asmjit::DiagnosticOptions::kValidateAssembler);
        emit_directly(a);
        benchmark::DoNotOptimize(code.codeSize());
    }
}

void BM_text_front_end(benchmark::State& state) {
    // The body is built once, outside the loop, so only parsing and assembling are timed.
    const std::string body = large_body();
    for (auto _ : state) {
        asmjit::CodeHolder code;
        code.init(asmjit::Environment(asmjit::Arch::kX86), kBase);
        x86::Assembler a(&code);
        vesk2::asm_text::AsmTextParser parser(a);
        // An error here makes the ratio line read "not measured" and the program exit with 1.
        if (parser.parse(body) != asmjit::kErrorOk) state.SkipWithError("the body did not assemble");
        benchmark::DoNotOptimize(code.codeSize());
    }
}

BENCHMARK(BM_direct_emission);
BENCHMARK(BM_text_front_end);

}  // namespace

BENCHMARK_RATIO_MAIN({"asm_text_front_end", "BM_text_front_end", "BM_direct_emission", 2.0})
