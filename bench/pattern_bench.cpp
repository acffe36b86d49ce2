// Reading a large pattern file into the model and writing it back, against memcpy of the same
// bytes. Both report bytes per second over the file's size.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "nextvesk/pattern/byte_streams.h"
#include "nextvesk/pattern/pattern_data.h"
#include "tests/nextvesk/pattern_file_builder.h"

namespace {

// A large file: 300 sequences of 3 subsequences of 8 frames, the
// render format on every other frame, boxes in every frame, version 5.
const std::vector<uint8_t>& large_file() {
    static const std::vector<uint8_t> bytes = [] {
        pat_test::PatBuilder b;
        std::vector<std::string> names;
        for (int k = 0; k < 200; ++k) names.push_back("data/character/x/image" + std::to_string(k) + ".bmp");
        b.header(5, names).entry_count(300 * 3);
        uint32_t seed = 0;
        for (int s = 0; s < 300; ++s) {
            for (int sub = 0; sub < 3; ++sub) {
                std::vector<pat_test::FrameValues> frames;
                for (int f = 0; f < 8; ++f, ++seed) frames.push_back(pat_test::sample_frame(seed, f % 2 ? 2 : 0, 1 + f % 3, true));
                b.subsequence(sub == 0 ? s : -2, 1, 2, 0, frames, 5);
            }
        }
        return b.bytes;
    }();
    return bytes;
}

void BM_memcpy(benchmark::State& state) {
    const auto& bytes = large_file();
    std::vector<uint8_t> out(bytes.size());
    for (auto _ : state) {
        std::memcpy(out.data(), bytes.data(), bytes.size());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}

// The same copy into a new buffer each time, as the output of a write-out is: on 32-bit glibc a
// buffer this large is a fresh mapping, and touching its pages is a large part of the cost.
void BM_memcpy_into_new_buffer(benchmark::State& state) {
    const auto& bytes = large_file();
    for (auto _ : state) {
        auto* out = static_cast<uint8_t*>(std::malloc(bytes.size()));
        std::memcpy(out, bytes.data(), bytes.size());
        benchmark::DoNotOptimize(out);
        benchmark::ClobberMemory();
        std::free(out);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}

void BM_read_and_write(benchmark::State& state) {
    const auto& bytes = large_file();
    for (auto _ : state) {
        state.PauseTiming();
        auto* buffer = static_cast<uint8_t*>(std::malloc(bytes.size()));
        std::memcpy(buffer, bytes.data(), bytes.size());
        state.ResumeTiming();
        nextvesk::BufferReader in(static_cast<uint32_t>(bytes.size()), buffer);
        Pattern_Tools::PatternData data;
        if (!data.deserialize(in)) state.SkipWithError("the file did not read");
        nextvesk::MemoryStream out;
        data.serialize(out);
        if (out.bytes().size() != bytes.size()) state.SkipWithError("the file did not write back whole");
        benchmark::DoNotOptimize(out.bytes().data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}

BENCHMARK(BM_memcpy)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_memcpy_into_new_buffer)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_read_and_write)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
