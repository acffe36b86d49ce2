// Opening a character's pattern file through the substitution (an empty generator, served from
// the cache after the first open) against the host opening and reading the same bytes raw, and,
// for reference, the one-time generation of the first open (parse, generator, write-back).
// Target: the substituted open at most 3x the raw one.
#include <lua.hpp>

#include <cstdlib>
#include <vector>

#include "bench/bench_ratio.h"
#include "host/file_reader.h"
#include "host/nextvesk_sites.h"
#include "nextvesk/open_file_hook.h"
#include "nextvesk/pattern/pattern_substitution.h"
#include "nextvesk/script/lua_environment.h"
#include "nextvesk/script/pattern_lua.h"
#include "sim/host/fake_host.h"
#include "sim/host/host_image.h"
#include "sim/host/host_nextvesk.h"
#include "tests/nextvesk/pattern_file_builder.h"

namespace {

namespace fr = host::file_reader;

constexpr const char* kCharacterPath = "data/character/pelvo/pelvo.pat";
constexpr const char* kRawPath = "data/character/pelvo/raw.pat";

// A character-sized file: 120 sequences of 2 subsequences of 6 frames, boxes in every frame.
std::vector<uint8_t> character_file() {
    pat_test::PatBuilder b;
    std::vector<std::string> names;
    for (int k = 0; k < 60; ++k) names.push_back("data/character/pelvo/image" + std::to_string(k) + ".bmp");
    b.header(4, names).entry_count(120 * 2);
    uint32_t seed = 0;
    for (int s = 0; s < 120; ++s)
        for (int sub = 0; sub < 2; ++sub) {
            std::vector<pat_test::FrameValues> frames;
            for (int f = 0; f < 6; ++f, ++seed) frames.push_back(pat_test::sample_frame(seed, f % 2 ? 2 : 0, 1 + f % 2, true));
            b.subsequence(sub == 0 ? s : -2, 1, 2, 0, frames, 4);
        }
    return b.bytes;
}

struct Setup {
    size_t size;
    Setup() {
        sim::reset_host();
        auto file = character_file();
        size = file.size();
        sim::host_files()[kCharacterPath] = file;
        sim::host_files()[kRawPath] = file;
        lua_State* L = nextvesk::new_script_state();
        luaL_dostring(L, "register_pattern_generator('pelvo', function(data) end)");
    }
};

const Setup& setup() {
    static const Setup s;
    return s;
}

// What the host does with a reader: ask its size, read it whole, destroy it. The simulated host
// notes every call of its routines; the note is dropped each round so that it does not grow
// through the run.
void read_and_destroy(host::IFileReader* reader, std::vector<uint8_t>& buffer, benchmark::State& state) {
    const uint32_t n = fr::size(reader);
    buffer.resize(n);
    fr::read(reader, buffer.data(), n);
    if (fr::last_read(reader) != n) state.SkipWithError("short read");
    fr::destroy(reader, fr::kFreeObject);
    benchmark::DoNotOptimize(buffer.data());
    sim::fake_host().calls.clear();
}

void BM_host_open_raw(benchmark::State& state) {
    const size_t size = setup().size;
    std::vector<uint8_t> buffer;
    for (auto _ : state) {
        host::IFileReader* reader = nullptr;
        if (!host::game_open_file(&reader, kRawPath)) state.SkipWithError("no file");
        read_and_destroy(reader, buffer, state);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
}

void BM_substituted_open(benchmark::State& state) {
    const size_t size = setup().size;
    std::vector<uint8_t> buffer;
    host::IFileReader* first = nullptr;
    nextvesk::open_file_hook(&first, kCharacterPath);  // the one-time generation, outside the loop
    fr::destroy(first, fr::kFreeObject);
    for (auto _ : state) {
        host::IFileReader* reader = nullptr;
        if (!nextvesk::open_file_hook(&reader, kCharacterPath)) state.SkipWithError("not served");
        read_and_destroy(reader, buffer, state);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
}

void BM_first_open_generation(benchmark::State& state) {
    const size_t size = setup().size;
    for (auto _ : state) {
        nextvesk::PatternBytes bytes = nextvesk::wrap_game_file("pelvo");
        if (!bytes.ok || bytes.size != size) state.SkipWithError("generation changed the file");
        std::free(bytes.data);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
}

BENCHMARK(BM_host_open_raw)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_substituted_open)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_first_open_generation)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_RATIO_MAIN({"substituted_open", "BM_substituted_open", "BM_host_open_raw", 3.0})
