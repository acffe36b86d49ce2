// Writing a ".pat" file, byte for byte in the host's layout: the output is served to the host in
// place of its own file.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "nextvesk/pattern/byte_streams.h"
#include "nextvesk/pattern/pattern_data.h"

namespace Pattern_Tools {
namespace {

using nextvesk::IWriter;
using nextvesk::MemoryStream;

// Writes fields in order. Templated so that the common MemoryStream case appends without a
// virtual call per field; CountingSink only adds up the sizes.
template <class W>
struct FieldWriter {
    W& out;
    template <class T>
    void operator()(const T& field) {
        out.write(&field, sizeof(T));
    }
    void bytes(const void* p, uint32_t n) { out.write(p, n); }
    void box(const Box& b) {
        (*this)(b.x1);
        (*this)(b.y1);
        (*this)(b.x2);
        (*this)(b.y2);
    }
    // Lists longer than a one-byte count were refused before anything was written.
    template <class Box_>
    static uint8_t count_of(const std::vector<Box_>& list) {
        return static_cast<uint8_t>(list.size());
    }
    void boxes(const std::vector<Box>& list) {
        const uint8_t n = count_of(list);
        (*this)(n);
        for (uint8_t i = 0; i < n; ++i) box(list[i]);
    }
};

// A count is one byte in the file: a longer list cannot be written, and cutting it would silently
// lose boxes. `where` names the frame for the message.
void check_box_counts(const Frame& fr, const std::string& where) {
    const struct {
        const char* name;
        size_t count;
    } lists[] = {{"collision", fr.collision.size()}, {"hurtbox", fr.hurtbox.size()}, {"attackbox", fr.attackbox.size()}};
    for (const auto& list : lists) {
        if (list.count <= kMaxBoxes) continue;
        char text[200];
        std::snprintf(text, sizeof text, "%s has %zu %s boxes; a pattern file holds at most %zu", where.c_str(),
                      list.count, list.name, kMaxBoxes);
        throw PatternWriteError(text);
    }
}

struct CountingSink {
    size_t total = 0;
    void write(const void*, uint32_t n) { total += n; }
};

// Fills a region sized beforehand by CountingSink; the end check only guards against the two
// passes ever disagreeing.
struct RegionSink {
    uint8_t* at;
    uint8_t* end;
    void write(const void* p, uint32_t n) {
        if (static_cast<size_t>(end - at) < n) std::abort();
        std::memcpy(at, p, n);
        at += n;
    }
};

template <class W>
void write_frame_to(FieldWriter<W>& w, const Frame& fr, uint8_t version) {
    w(fr.tex_index);
    w(fr.tex_x);
    w(fr.tex_y);
    w(fr.tex_w);
    w(fr.tex_h);
    w(fr.tex_offset_x);
    w(fr.tex_offset_y);
    w(fr.duration);
    w(fr.data_format);
    if (fr.data_format == kRenderBlockFormat) {
        w(fr.blending_mode);
        w(fr.color_a);
        w(fr.color_r);
        w(fr.color_g);
        w(fr.color_b);
        w(fr.scale_x);
        w(fr.scale_y);
        w(fr.angle_x);
        w(fr.angle_y);
        w(fr.angle_z);
    }
    w(fr.damage);
    w(fr.proration);
    w(fr.chip_damage);
    w(fr.sp_damage);
    w(fr.untech);
    w(fr.unknown_9);
    w(fr.limit);
    w(fr.hitstop_self);
    w(fr.hitstop_enemy);
    w(fr.blockstop_self);
    w(fr.blockstop_enemy);
    w(fr.card_gain_hit);
    w(fr.card_gain_block);
    w(fr.hit_ani_air);
    w(fr.hit_ani_ground);
    w(fr.launch_vector_x);
    w(fr.launch_vector_y);
    w(fr.hit_sfx);
    w(fr.hit_effect);
    w(fr.attack_level);
    w(fr.combo_correction);
    w(fr.fflags);
    w(fr.aflags);
    w.boxes(fr.collision);
    w.boxes(fr.hurtbox);
    const uint8_t attacks = w.count_of(fr.attackbox);
    w(attacks);
    for (uint8_t i = 0; i < attacks; ++i) {
        const AttackBox& a = fr.attackbox[i];
        w.box(a.box);
        w(a.has_second);
        if (a.has_second) w.box(a.second);
    }
    if (version == kExtraBlocksVersion) {
        for (int32_t v : fr.extra1) w(v);
        for (uint16_t v : fr.extra2) w(v);
    }
}

template <class W>
void write_entry(FieldWriter<W>& w, const SequenceEntry& e, uint8_t version) {
    w(e.id);
    w(e.priority_a);
    w(e.priority_b);
    w(e.looped);
    const auto frames = static_cast<uint32_t>(e.frames.size());
    w(frames);
    for (const Frame& fr : e.frames) write_frame_to(w, fr, version);
}

// The records written: one per indexed mapping, one per entry of each indexed sequence's run.
uint32_t records_written(const PatternData& d) {
    uint32_t n = 0;
    for (const auto& [id, at] : d.index) n += at.is_mapping ? (at.slot < d.mappings.size() ? 1 : 0) : d.run_length(at.first_sequence);
    return n;
}

// Every frame the writer would write, checked before the first byte goes out.
void check_writable(const PatternData& d) {
    for (const auto& [id, at] : d.index) {
        if (at.is_mapping) continue;
        const uint32_t length = d.run_length(at.first_sequence);
        for (uint32_t sub = 0; sub < length; ++sub) {
            const auto& frames = d.sequences[at.first_sequence + sub].frames;
            for (size_t i = 0; i < frames.size(); ++i)
                check_box_counts(frames[i], "frame (" + std::to_string(id) + ", " + std::to_string(sub) + ", " +
                                                std::to_string(i) + ")");
        }
    }
}

template <class W>
void write_model(const PatternData& d, W& sink) {
    FieldWriter<W> w{sink};
    w(d.version);
    w(d.image_count);
    static const char zeros[kImageNameSize] = {};
    for (const std::string& name : d.images) {
        const uint32_t length = static_cast<uint32_t>(std::min<size_t>(std::strlen(name.c_str()), kImageNameSize));
        w.bytes(name.data(), length);
        w.bytes(zeros, kImageNameSize - length);
    }
    // Announce exactly the records that follow: entries the index no longer reaches are not
    // written, and a larger count would make the host read past the end.
    w(records_written(d));
    for (const auto& [id, at] : d.index) {
        if (at.is_mapping) {
            if (at.slot >= d.mappings.size()) continue;
            const Mapping& m = d.mappings[at.slot];
            w(kMappingMarker);
            w(m.id);
            w(m.target);
            continue;
        }
        const uint32_t length = d.run_length(at.first_sequence);
        for (uint32_t k = 0; k < length; ++k) write_entry(w, d.sequences[at.first_sequence + k], d.version);
    }
}

}  // namespace

void write_frame(const Frame& frame, nextvesk::IWriter& out, uint8_t version) {
    check_box_counts(frame, "the frame");
    FieldWriter<IWriter> w{out};
    write_frame_to(w, frame, version);
}

size_t PatternData::serialized_size() const {
    CountingSink sink;
    write_model(*this, sink);
    return sink.total;
}

void PatternData::serialize(nextvesk::IWriter& out) const {
    check_writable(*this);
    if (auto* stream = dynamic_cast<MemoryStream*>(&out)) {
        const size_t n = serialized_size();
        uint8_t* region = stream->extend(n);
        RegionSink sink{region, region + n};
        write_model(*this, sink);
        return;
    }
    write_model(*this, out);
}

}  // namespace Pattern_Tools
