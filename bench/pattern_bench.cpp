// Reading a large pattern file into the model and writing it back, and writing alone, against a
// plain loop that moves the same records between the same model and raw bytes: no reader or
// writer interface, no checks, each field copied where it stands. Targets: read + write at most
// 1.5 times the plain loop; the writer alone, which also checks every record against the region
// it sized, at most 2 times.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "bench/bench_ratio.h"
#include "nextvesk/pattern/byte_streams.h"
#include "nextvesk/pattern/pattern_data.h"
#include "tests/nextvesk/pattern_file_builder.h"

namespace {

using namespace Pattern_Tools;

// A large file: 300 sequences of 3 subsequences of 8 frames, the
// render format on every other frame, boxes in every frame, version 5.
const std::vector<uint8_t>& large_file() {
    // Built once, on the first call, through a static local, so every benchmark and read_model
    // share the same bytes: 200 image names and 900 entries.
    static const std::vector<uint8_t> bytes = [] {
        pat_test::PatBuilder b;
        std::vector<std::string> names;
        for (int k = 0; k < 200; ++k) names.push_back("data/character/x/image" + std::to_string(k) + ".bmp");
        b.header(5, names).entry_count(300 * 3);
        uint32_t seed = 0;
        for (int s = 0; s < 300; ++s) {
            for (int sub = 0; sub < 3; ++sub) {
                std::vector<pat_test::FrameValues> frames;
                // seed rises once per frame, so all 7200 frames get distinct sample values; f % 2
                // alternates 0 and 2 over f = 0..7, and 1 + f % 3 cycles through 1, 2, 3.
                for (int f = 0; f < 8; ++f, ++seed) frames.push_back(pat_test::sample_frame(seed, f % 2 ? 2 : 0, 1 + f % 3, true));
                // Only the first of the three subsequences carries the sequence number s as its
                // id; the other two get -2.
                b.subsequence(sub == 0 ? s : -2, 1, 2, 0, frames, 5);
            }
        }
        return b.bytes;
    }();
    return bytes;
}

// The plain loop: one visit of a frame's fields in file order, reading or writing through a
// bare pointer.
struct PlainIn {
    const uint8_t* p;
    template <class T>
    void operator()(T& v) {
        std::memcpy(&v, p, sizeof v);
        p += sizeof v;
    }
    template <class B>
    void list(std::vector<B>& boxes) {
        uint8_t n;
        (*this)(n);
        boxes.resize(n);
    }
};

struct PlainOut {
    uint8_t* p;
    template <class T>
    void operator()(const T& v) {
        std::memcpy(p, &v, sizeof v);
        p += sizeof v;
    }
    template <class B>
    void list(const std::vector<B>& boxes) {
        (*this)(static_cast<uint8_t>(boxes.size()));
    }
};

// One template serves both directions: with PlainIn each f(x) reads into x, and with PlainOut it
// writes x. Reading and writing therefore cannot differ in field order. data_format is visited
// before it is tested, so on a read the value just read decides whether the render block follows.
template <class F, class Fr>
void plain_frame(F& f, Fr& fr, uint8_t version) {
    f(fr.tex_index), f(fr.tex_x), f(fr.tex_y), f(fr.tex_w), f(fr.tex_h), f(fr.tex_offset_x), f(fr.tex_offset_y);
    f(fr.duration), f(fr.data_format);
    if (fr.data_format == kRenderBlockFormat) {
        f(fr.blending_mode), f(fr.color_a), f(fr.color_r), f(fr.color_g), f(fr.color_b);
        f(fr.scale_x), f(fr.scale_y), f(fr.angle_x), f(fr.angle_y), f(fr.angle_z);
    }
    f(fr.damage), f(fr.proration), f(fr.chip_damage), f(fr.sp_damage), f(fr.untech), f(fr.unknown_9), f(fr.limit);
    f(fr.hitstop_self), f(fr.hitstop_enemy), f(fr.blockstop_self), f(fr.blockstop_enemy);
    f(fr.card_gain_hit), f(fr.card_gain_block), f(fr.hit_ani_air), f(fr.hit_ani_ground);
    f(fr.launch_vector_x), f(fr.launch_vector_y), f(fr.hit_sfx), f(fr.hit_effect), f(fr.attack_level);
    f(fr.combo_correction), f(fr.fflags), f(fr.aflags);
    // Collision and hurt boxes share one layout: a count, then four coordinates per box.
    for (auto* list : {&fr.collision, &fr.hurtbox}) {
        f.list(*list);
        for (auto& b : *list) f(b.x1), f(b.y1), f(b.x2), f(b.y2);
    }
    f.list(fr.attackbox);
    for (auto& a : fr.attackbox) {
        f(a.box.x1), f(a.box.y1), f(a.box.x2), f(a.box.y2), f(a.has_second);
        // has_second, visited just before, decides whether the second box's four coordinates are
        // present.
        if (a.has_second) f(a.second.x1), f(a.second.y1), f(a.second.x2), f(a.second.y2);
    }
    if (version == kExtraBlocksVersion) {
        for (auto& v : fr.extra1) f(v);
        for (auto& v : fr.extra2) f(v);
    }
}

void plain_read(const std::vector<uint8_t>& bytes, PatternData& d) {
    PlainIn in{bytes.data()};
    in(d.version), in(d.image_count);
    // Each name sits in a fixed slot of kImageNameSize bytes; strnlen stops at the first zero or
    // at the slot's end, whichever comes first.
    for (uint32_t i = 0; i < d.image_count; ++i, in.p += kImageNameSize)
        d.images.emplace_back(reinterpret_cast<const char*>(in.p), strnlen(reinterpret_cast<const char*>(in.p), kImageNameSize));
    in(d.entry_count);
    for (uint32_t k = 0; k < d.entry_count; ++k) {
        int32_t first;
        in(first);
        // An entry whose first word equals kMappingMarker is a mapping; any other value is the id
        // of a sequence.
        if (first == kMappingMarker) {
            Mapping& m = d.mappings.emplace_back();
            in(m.id), in(m.target);
            continue;
        }
        SequenceEntry& e = d.sequences.emplace_back();
        e.id = first;
        uint32_t frames;
        in(e.priority_a), in(e.priority_b), in(e.looped), in(frames);
        e.frames.resize(frames);
        for (Frame& fr : e.frames) plain_frame(in, fr, d.version);
    }
}

// The exact size first, then one write in file order.
std::vector<uint8_t> plain_write(const PatternData& d) {
    // PlainOut writes without a bound, so this sum must equal exactly what the writes below emit;
    // a field added to plain_frame needs its width added here and in the per-frame sum below.
    size_t size = 1 + 2 + kImageNameSize * d.images.size() + 4 + 12 * d.mappings.size();
    for (const SequenceEntry& e : d.sequences) {
        size += 4 + 2 + 2 + 1 + 4;
        for (const Frame& fr : e.frames) {
            size += 71 + (fr.data_format == kRenderBlockFormat ? 16 : 0) + 16 * (fr.collision.size() + fr.hurtbox.size()) +
                    (d.version == kExtraBlocksVersion ? 30 : 0);
            // The per-box size depends on has_second, as the conditional in plain_frame does.
            for (const AttackBox& a : fr.attackbox) size += a.has_second ? 33 : 17;
        }
    }
    std::vector<uint8_t> bytes(size);
    PlainOut out{bytes.data()};
    out(d.version), out(d.image_count);
    for (const std::string& name : d.images) {
        std::memset(out.p, 0, kImageNameSize);
        std::memcpy(out.p, name.data(), name.size());
        out.p += kImageNameSize;
    }
    // All mappings are written before all sequences, whatever their order in the file that was
    // read.
    out(static_cast<uint32_t>(d.sequences.size() + d.mappings.size()));
    for (const Mapping& m : d.mappings) out(kMappingMarker), out(m.id), out(m.target);
    for (const SequenceEntry& e : d.sequences) {
        out(e.id), out(e.priority_a), out(e.priority_b), out(e.looped), out(static_cast<uint32_t>(e.frames.size()));
        for (const Frame& fr : e.frames) plain_frame(out, fr, d.version);
    }
    return bytes;
}

// The model as the module reads it, for the write-only pair.
const PatternData& read_model() {
    // Reads a malloc'd copy through the module's reader, as BM_read_and_write does, so the
    // write-only pair starts from the model that reader produces.
    static const PatternData model = [] {
        const auto& bytes = large_file();
        auto* buffer = static_cast<uint8_t*>(std::malloc(bytes.size()));
        std::memcpy(buffer, bytes.data(), bytes.size());
        nextvesk::BufferReader in(static_cast<uint32_t>(bytes.size()), buffer);
        PatternData d;
        d.deserialize(in);
        return d;
    }();
    return model;
}

void BM_plain_read_write(benchmark::State& state) {
    const auto& bytes = large_file();
    for (auto _ : state) {
        PatternData d;
        plain_read(bytes, d);
        std::vector<uint8_t> out = plain_write(d);
        // The round trip must give back the file byte for byte; otherwise the run is marked as an
        // error and its ratio is not measured.
        if (out != bytes) state.SkipWithError("the plain loop did not give the file back");
        benchmark::DoNotOptimize(out.data());
    }
    // Throughput is counted over the file's size per iteration on each side, so the
    // bytes-per-second columns compare directly.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}

void BM_read_and_write(benchmark::State& state) {
    const auto& bytes = large_file();
    for (auto _ : state) {
        // The copy into a fresh buffer is excluded from the timing, so this side is not charged
        // for a copy that the reference, reading the shared bytes, never makes.
        state.PauseTiming();
        auto* buffer = static_cast<uint8_t*>(std::malloc(bytes.size()));
        std::memcpy(buffer, bytes.data(), bytes.size());
        state.ResumeTiming();
        nextvesk::BufferReader in(static_cast<uint32_t>(bytes.size()), buffer);
        PatternData data;
        if (!data.deserialize(in)) state.SkipWithError("the file did not read");
        nextvesk::MemoryStream out;
        data.serialize(out);
        if (out.bytes() != bytes) state.SkipWithError("the file did not write back byte for byte");
        benchmark::DoNotOptimize(out.bytes().data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}

void BM_plain_write(benchmark::State& state) {
    const PatternData& model = read_model();
    for (auto _ : state) {
        std::vector<uint8_t> out = plain_write(model);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * large_file().size()));
}

void BM_write(benchmark::State& state) {
    const PatternData& model = read_model();
    for (auto _ : state) {
        nextvesk::MemoryStream out;
        model.serialize(out);
        benchmark::DoNotOptimize(out.bytes().data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * large_file().size()));
}

// Each reference is registered before its measured benchmark, so its time is known when the
// measured row is printed.
BENCHMARK(BM_plain_read_write)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_read_and_write)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_plain_write)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_write)->Unit(benchmark::kMicrosecond);

}  // namespace

// The read and write pair is held to 1.5 times the plain loop, and the writer alone to 2 times.
BENCHMARK_RATIO_MAIN({"pattern_read_write", "BM_read_and_write", "BM_plain_read_write", 1.5},
                     {"pattern_write", "BM_write", "BM_plain_write", 2.0})
