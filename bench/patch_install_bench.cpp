// The per-match install of a character's 100-line patch file (read and parse the file, decode
// the host instructions at each site, assemble each function through the text front end into
// the patch's own executable memory, write the entry jumps), together with the removal that the
// next pair's install begins with, against the same code emitted directly through asmjit under
// the same rules for memory and host writes. What is left between the two is our own cost: the
// file, the decoding of the host code, the text front end and the bookkeeping.
// Then a line whose space size is a typo (millions of bytes where five were meant) against one
// good line: refusing it should cost at most twice what installing the line does.
// Last the simulator's probe of an address just past a patch's displaced bytes (what the demo asks
// when code faults there): past a space of half a megabyte that corresponds, as one can over the
// host's padding, against past the good line's five bytes.
#include <fcntl.h>
#include <unistd.h>

#include <asmjit/x86.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_ratio.h"
#include "host/image.h"
#include "host/roster_sites.h"
#include "platform/win.h"
#include "sim/host/host_content.h"
#include "sim/host/host_image.h"
#include "tests/support/temp_folder.h"
#include "vesk2/patch/match_patches.h"
#include "vesk2/patch/patch_code_builder.h"
#include "vesk2/roster/roster.h"

extern "C" const char* PatchCodeAtForSimulator(uint32_t address);

namespace {

namespace x86 = asmjit::x86;

constexpr int kFunctions = 10;  // 10 blocks of 9 lines and 10 patch lines: 100 lines
constexpr uint32_t kFirstSite = sim::kScratchCode + 0x2000;
constexpr uint32_t kSiteSpacing = 0x20;
constexpr uint32_t kSiteLength = 5;  // the host's `mov eax, imm32` at each site
constexpr vesk2::Character kCharacter = 40;
constexpr vesk2::Character kOneLineCharacter = 41;
constexpr vesk2::Character kOversizedCharacter = 42;
// The start of the host's code with a space of almost all of it, as a typo would have it; its
// instructions decode for half a megabyte, up to bytes that do not (as in the demo, where they
// end at a mod's hook). The simulated host's code there is mostly int3 padding.
constexpr uint32_t kOversizedSite = 0x401000;
constexpr uint32_t kOversizedSpace = 4000000;
constexpr uint32_t kUndecodable = kOversizedSite + 0x80000;
constexpr vesk2::Character kLargeSpaceCharacter = 43;
// A site in that padding behind a `mov eax, imm32` whose last two bytes it holds: the decodings
// from the mov's bytes run into the site, and from there through the padding.
constexpr uint32_t kLargeSpaceSite = kOversizedSite + 0x100;

uint32_t site(int i) { return kFirstSite + kSiteSpacing * static_cast<uint32_t>(i); }

std::string hex(uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "%x", value);
    return text;
}

// Each function tests the side-1 character id and adds to eax for added characters.
std::string patch_file() {
    std::string text;
    for (int i = 0; i < kFunctions; ++i) {
        const std::string n = std::to_string(i);
        text += "func boost_" + n + "\n"
                "    push ecx\n"
                "    mov ecx, dword ptr ds:[0x" + hex(host::roster_sites::p1_character_id) + "]\n"
                "    cmp ecx, 22\n"
                "    jl short keep_" + n + "\n"
                "    add eax, 0x10\n"
                "keep_" + n + ":\n"
                "    pop ecx\n"
                "end\n";
    }
    for (int i = 0; i < kFunctions; ++i) text += hex(site(i)) + " = boost_" + std::to_string(i) + "\n";
    return text;
}

// One function and one line for it, as `line` has it.
std::string one_line_file(const std::string& line) {
    return "func step\n"
           "    add eax, 0x10\n"
           "end\n" +
           line + "\n";
}

void emit_directly(x86::Assembler& a, uint32_t resume) {
    asmjit::Label keep = a.newLabel();
    a.push(x86::ecx);
    a.mov(x86::ecx, x86::dword_ptr(host::roster_sites::p1_character_id));
    a.cmp(x86::ecx, 22);
    a.short_().jl(keep);
    a.add(x86::eax, 0x10);
    a.bind(keep);
    a.pop(x86::ecx);
    a.jmp(asmjit::imm(resume));
}

// The install prints its progress to standard output; while it runs, that goes nowhere, so the
// benchmark's own report stays readable. Restored before the report is printed.
class QuietStdout {
public:
    QuietStdout() {
        std::fflush(stdout);
        saved_ = ::dup(1);
        int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::close(null);
    }
    ~QuietStdout() {
        std::fflush(stdout);
        ::dup2(saved_, 1);
        ::close(saved_);
    }

private:
    int saved_;
};

// The host code at the sites, and the character whose patch file it is.
struct Setup {
    kr_test::TempFolder folder;
    std::vector<uint8_t> image;  // the host with the sites' code, before any install
    uint32_t large_space = 0;    // what the host's instructions from kLargeSpaceSite cover
    Setup() {
        sim::reset_host();
        for (int i = 0; i < kFunctions; ++i) sim::place_code(site(i), [](x86::Assembler& a) { a.mov(x86::eax, 100); });
        sim::place_bytes(kUndecodable, {0x0F, 0x04});
        add_character(kCharacter, "boost.asm", patch_file());
        add_character(kOneLineCharacter, "one.asm", one_line_file(hex(site(0)) + " = step"));
        add_character(kOversizedCharacter, "oversized.asm",
                      one_line_file(hex(kOversizedSite) + " = step:" + std::to_string(kOversizedSpace)));
        sim::place_bytes(kLargeSpaceSite - 3, {0xB8, 0x00, 0x00});
        large_space = corresponding_space();
        add_character(kLargeSpaceCharacter, "large.asm", one_line_file(hex(kLargeSpaceSite) + " = step:" + std::to_string(large_space)));
        image = sim::host().snapshot();
    }
    // The space that the host's instructions from kLargeSpaceSite cover up to the undecodable bytes.
    uint32_t corresponding_space() const {
        auto patch = std::make_shared<vesk2::patch_s>();
        patch->address = kLargeSpaceSite;
        patch->space_size = kOversizedSpace;
        QuietStdout quiet;
        vesk2::prepare_patch(patch);
        return patch->displaced_length;
    }
    void add_character(vesk2::Character id, const std::string& file, const std::string& text) {
        folder.write(file, text);
        vesk2::CharacterRecord& record = vesk2::roster[id];
        record.base_id = 3;
        record.name = "Bench";
        record.asm_path = folder.win(file);
    }
};

const Setup& setup() {
    static const Setup s;
    return s;
}


// Writes host bytes under one protection change of their own, as the install rules have it.
void write_site(uint32_t address, const uint8_t* bytes) {
    DWORD old = 0;
    VirtualProtect(host::at(address), kSiteLength, PAGE_EXECUTE_READWRITE, &old);
    std::memcpy(host::at(address), bytes, kSiteLength);
    VirtualProtect(host::at(address), kSiteLength, old, &old);
}

// The same code under the same rules (each site's code in executable memory of its own, each
// site written and restored under a protection change of its own), but emitted directly, with
// no file, no decoding of the host code and no text.
void BM_direct_emission(benchmark::State& state) {
    setup();
    for (auto _ : state) {
        std::unique_ptr<asmjit::JitAllocator> memory[kFunctions];
        uint8_t saved[kFunctions][kSiteLength];
        for (int i = 0; i < kFunctions; ++i) {
            memory[i] = std::make_unique<asmjit::JitAllocator>();
            void* rx = nullptr;
            void* rw = nullptr;
            if (memory[i]->alloc(&rx, &rw, 32)) state.SkipWithError("no executable memory");
            asmjit::CodeHolder code;
            code.init(asmjit::Environment(asmjit::Arch::kX86), reinterpret_cast<uintptr_t>(rx));
            x86::Assembler a(&code);
            emit_directly(a, site(i) + kSiteLength);
            code.copyFlattenedData(rw, code.codeSize());
            uint8_t jump[kSiteLength] = {0xE9};
            const uint32_t displacement = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(rx)) - (site(i) + kSiteLength);
            std::memcpy(&jump[1], &displacement, 4);
            std::memcpy(saved[i], host::at(site(i)), kSiteLength);
            write_site(site(i), jump);
        }
        for (int i = kFunctions - 1; i >= 0; --i) write_site(site(i), saved[i]);
    }
    if (!sim::host().diff_from(setup().image).empty()) state.SkipWithError("the host code was not restored");
}

void BM_patch_file_install(benchmark::State& state) {
    setup();
    QuietStdout quiet;
    for (auto _ : state) {
        if (!vesk2::install_patches(kCharacter, false) || vesk2::installed_patch_sets.front()->size() != kFunctions)
            state.SkipWithError("the patch file did not install whole");
        vesk2::uninstall_patches();
    }
    if (!sim::host().diff_from(setup().image).empty()) state.SkipWithError("the host code was not restored");
}

void BM_good_line_install(benchmark::State& state) {
    setup();
    QuietStdout quiet;
    for (auto _ : state) {
        if (!vesk2::install_patches(kOneLineCharacter, false)) state.SkipWithError("the good line was not installed");
        vesk2::uninstall_patches();
    }
    if (!sim::host().diff_from(setup().image).empty()) state.SkipWithError("the host code was not restored");
}

void BM_oversized_line_refusal(benchmark::State& state) {
    setup();
    QuietStdout quiet;
    for (auto _ : state) {
        if (vesk2::install_patches(kOversizedCharacter, false) || !vesk2::installed_patch_sets.empty())
            state.SkipWithError("the oversized line was installed");
    }
    if (!sim::host().diff_from(setup().image).empty()) state.SkipWithError("the host code was changed");
}

// The probe just past the displaced bytes of `character`'s one patch, whose space is `space`.
void probe_past(benchmark::State& state, vesk2::Character character, uint32_t space) {
    setup();
    {
        QuietStdout quiet;
        if (!vesk2::install_patches(character, false)) state.SkipWithError("the line was not installed");
    }
    const auto& patch = *vesk2::installed_patch_sets.front()->begin()->second;
    if (patch.displaced_length != space) state.SkipWithError("the space does not correspond");
    for (auto _ : state) benchmark::DoNotOptimize(PatchCodeAtForSimulator(patch.address + patch.displaced_length));
    vesk2::uninstall_patches();
    if (!sim::host().diff_from(setup().image).empty()) state.SkipWithError("the host code was not restored");
}

void BM_probe_past_good_line(benchmark::State& state) { probe_past(state, kOneLineCharacter, kSiteLength); }

void BM_probe_past_large_space(benchmark::State& state) {
    if (setup().large_space < 0x40000) state.SkipWithError("the host's instructions cover too little of the padding");
    probe_past(state, kLargeSpaceCharacter, setup().large_space);
}

BENCHMARK(BM_direct_emission)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_patch_file_install)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_good_line_install)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_oversized_line_refusal)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_probe_past_good_line)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_probe_past_large_space)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_RATIO_MAIN({"patch_file_install", "BM_patch_file_install", "BM_direct_emission", 1.5},
                     {"a line with an oversized space refused vs a good line installed", "BM_oversized_line_refusal",
                      "BM_good_line_install", 2.0},
                     {"probe past a large space that corresponds vs past a good line", "BM_probe_past_large_space",
                      "BM_probe_past_good_line", 2.0})
