// Reading a ".pat" file. The file is outside input: every byte comes through the reader's checked
// read, a record cut off by the end of the data makes the file bad, and no count read from the
// file decides an allocation before the bytes for it have been seen.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <type_traits>

#include "nextvesk/pattern/byte_streams.h"
#include "nextvesk/pattern/pattern_data.h"

namespace Pattern_Tools {
namespace {

using nextvesk::BufferReader;
using nextvesk::IReader;

// Reads fields in order and remembers whether any of them ran past the end of the data.
// Templated so that the common BufferReader case reads without a virtual call per field.
template <class R>
struct FieldReader {
    R& in;
    bool complete = true;

    template <class T>
    void operator()(T& field) {
        bool whole;
        if constexpr (std::is_same_v<R, BufferReader>) whole = in.read_value(field);
        else whole = in.read(&field, sizeof(T));
        if (!whole) complete = false;
    }
    template <class T>
    T get() {
        T value{};
        (*this)(value);
        return value;
    }
    void box(Box& b) {
        (*this)(b.x1);
        (*this)(b.y1);
        (*this)(b.x2);
        (*this)(b.y2);
    }
    void boxes(std::vector<Box>& list) {
        const auto count = get<uint8_t>();
        if (!complete) return;
        list.resize(count);
        for (Box& b : list) box(b);
    }
};

// The frame record's fixed parts, in file order, for either reader below.
template <class F>
void head_fields(F& f, Frame& fr) {
    f(fr.tex_index);
    f(fr.tex_x);
    f(fr.tex_y);
    f(fr.tex_w);
    f(fr.tex_h);
    f(fr.tex_offset_x);
    f(fr.tex_offset_y);
    f(fr.duration);
    f(fr.data_format);
}
constexpr uint32_t kHeadSize = 4 + 6 * 2 + 2 + 1;

template <class F>
void render_fields(F& f, Frame& fr) {
    f(fr.blending_mode);
    f(fr.color_a);
    f(fr.color_r);
    f(fr.color_g);
    f(fr.color_b);
    f(fr.scale_x);
    f(fr.scale_y);
    f(fr.angle_x);
    f(fr.angle_y);
    f(fr.angle_z);
}
constexpr uint32_t kRenderSize = 2 + 4 + 5 * 2;

void default_render(Frame& fr) {
    fr.blending_mode = 0;
    fr.color_a = fr.color_r = fr.color_g = fr.color_b = 255;
    fr.scale_x = fr.scale_y = 200;
    fr.angle_x = fr.angle_y = fr.angle_z = 0;
}

template <class F>
void hit_fields(F& f, Frame& fr) {
    f(fr.damage);
    f(fr.proration);
    f(fr.chip_damage);
    f(fr.sp_damage);
    f(fr.untech);
    f(fr.unknown_9);
    f(fr.limit);
    f(fr.hitstop_self);
    f(fr.hitstop_enemy);
    f(fr.blockstop_self);
    f(fr.blockstop_enemy);
    f(fr.card_gain_hit);
    f(fr.card_gain_block);
    f(fr.hit_ani_air);
    f(fr.hit_ani_ground);
    f(fr.launch_vector_x);
    f(fr.launch_vector_y);
    f(fr.hit_sfx);
    f(fr.hit_effect);
    f(fr.attack_level);
    f(fr.combo_correction);
    f(fr.fflags);
    f(fr.aflags);
}
constexpr uint32_t kHitSize = 20 * 2 + 1 + 4 + 4;

template <class F>
void box_fields(F& f, Box& b) {
    f(b.x1);
    f(b.y1);
    f(b.x2);
    f(b.y2);
}
constexpr uint32_t kBoxSize = 16;

template <class F>
void extra_fields(F& f, Frame& fr) {
    for (int32_t& v : fr.extra1) f(v);
    for (uint16_t& v : fr.extra2) f(v);
}
constexpr uint32_t kExtraSize = 6 * 4 + 3 * 2;

template <class R>
bool read_frame_from(FieldReader<R>& f, uint8_t version, Frame& fr) {
    head_fields(f, fr);
    if (fr.data_format == kRenderBlockFormat) render_fields(f, fr);
    else default_render(fr);
    hit_fields(f, fr);
    f.boxes(fr.collision);
    f.boxes(fr.hurtbox);
    const auto attacks = f.template get<uint8_t>();
    if (f.complete) {
        fr.attackbox.resize(attacks);
        for (AttackBox& a : fr.attackbox) {
            f.box(a.box);
            f(a.has_second);
            if (a.has_second) f.box(a.second);
            else a.second = Box{};
        }
    }
    if (version == kExtraBlocksVersion) {
        extra_fields(f, fr);
    } else {
        fr.extra1 = {};
        fr.extra2 = {};
    }
    return f.complete;
}

// Fields in order from bytes already known to be there.
struct UncheckedFields {
    const uint8_t* at;
    template <class T>
    void operator()(T& field) {
        std::memcpy(&field, at, sizeof(T));
        at += sizeof(T);
    }
};

// A frame whose record lies whole in the buffer, with one check per part instead of one per field.
// False, having taken nothing from the reader, when the record runs past the end of the data: the
// checked reader then reads it as far as it goes (and the frame is dropped).
bool read_whole_frame(BufferReader& in, uint8_t version, Frame& fr) {
    const uint8_t* const start = in.unread();
    const uint8_t* const end = start + in.remaining();
    UncheckedFields f{start};
    auto room = [&](uint32_t n) { return static_cast<size_t>(end - f.at) >= n; };
    if (!room(kHeadSize)) return false;
    head_fields(f, fr);
    if (fr.data_format == kRenderBlockFormat) {
        if (!room(kRenderSize)) return false;
        render_fields(f, fr);
    } else {
        default_render(fr);
    }
    if (!room(kHitSize)) return false;
    hit_fields(f, fr);
    for (std::vector<Box>* list : {&fr.collision, &fr.hurtbox}) {
        if (!room(1)) return false;
        uint8_t count;
        f(count);
        if (!room(kBoxSize * count)) return false;
        list->resize(count);
        for (Box& b : *list) box_fields(f, b);
    }
    if (!room(1)) return false;
    uint8_t attacks;
    f(attacks);
    if (!room((kBoxSize + 1) * attacks)) return false;  // every attack box has at least its first box
    fr.attackbox.resize(attacks);
    for (AttackBox& a : fr.attackbox) {
        if (!room(kBoxSize + 1)) return false;
        box_fields(f, a.box);
        f(a.has_second);
        if (a.has_second) {
            if (!room(kBoxSize)) return false;
            box_fields(f, a.second);
        } else {
            a.second = Box{};
        }
    }
    if (version == kExtraBlocksVersion) {
        if (!room(kExtraSize)) return false;
        extra_fields(f, fr);
    } else {
        fr.extra1 = {};
        fr.extra2 = {};
    }
    in.skip(static_cast<uint32_t>(f.at - start));
    return true;
}

std::string describe(const char* what, uint32_t k, uint32_t offset) {
    char text[160];
    std::snprintf(text, sizeof text, "pattern data ends inside %s %u (at byte %u)", what, k, offset);
    return text;
}

template <class R>
bool parse(PatternData& d, R& in, std::string* error) {
    FieldReader<R> f{in};
    auto fail = [&](std::string text) {
        if (error) *error = std::move(text);
        return false;
    };

    f(d.version);
    f(d.image_count);
    if (!f.complete) return fail(describe("the header", 0, in.tell()));
    d.images.clear();
    d.images.reserve(std::min<uint32_t>(d.image_count, (in.size() - in.tell()) / kImageNameSize + 1));
    for (uint32_t i = 0; i < d.image_count; ++i) {
        char name[kImageNameSize];
        if (!in.read(name, kImageNameSize)) return fail(describe("image name", i, in.tell()));
        size_t length = 0;
        while (length < kImageNameSize && name[length] != 0) ++length;
        d.images.emplace_back(name, length);
    }
    f(d.entry_count);
    if (!f.complete) return fail(describe("the entry count", 0, in.tell()));

    d.sequences.clear();
    d.mappings.clear();
    d.index.clear();
    bool ok = true;
    for (uint32_t k = 0; k < d.entry_count; ++k) {
        if (in.tell() >= in.size()) {
            // Fewer records than announced is harmless: writers that count entries they do not
            // write make such files. Reading stops and the count records what was read.
            d.entry_count = k;
            break;
        }
        const auto first_word = f.template get<int32_t>();
        if (first_word == kMappingMarker) {
            Mapping m;
            f(m.id);
            f(m.target);
            if (!f.complete) {
                ok = fail(describe("entry", k, in.tell()));
                break;
            }
            d.mappings.push_back(m);
            continue;
        }
        SequenceEntry& e = d.sequences.emplace_back();
        e.id = first_word;
        e.continues_run = first_word == kFollowingSubsequence && d.sequences.size() > 1;
        f(e.priority_a);
        f(e.priority_b);
        f(e.looped);
        const auto frame_count = f.template get<uint32_t>();
        // The smallest frame record bounds how many frames the rest of the data can hold,
        // whatever count the file claims.
        e.frames.reserve(std::min<uint32_t>(frame_count, (in.size() - in.tell()) / kSmallestFrameSize));
        // The count is not trusted: frames are added one by one while whole records remain, so a
        // corrupt count ends at the end of the data instead of looping on.
        for (uint32_t i = 0; f.complete && i < frame_count; ++i) {
            Frame& fr = e.frames.emplace_back();
            bool whole = false;
            if constexpr (std::is_same_v<R, BufferReader>) whole = read_whole_frame(in, d.version, fr);
            if (!whole && !read_frame_from(f, d.version, fr)) e.frames.pop_back();
        }
        if (!f.complete) {
            ok = fail(describe("entry", k, in.tell()));
            break;
        }
    }
    d.build_index();
    return ok;
}

}  // namespace

bool read_frame(nextvesk::IReader& in, uint8_t version, Frame& out) {
    FieldReader<IReader> f{in};
    return read_frame_from(f, version, out);
}

bool PatternData::deserialize(nextvesk::IReader& in, std::string* error) {
    if (auto* buffer = dynamic_cast<BufferReader*>(&in)) return parse(*this, *buffer, error);
    return parse(*this, in, error);
}

}  // namespace Pattern_Tools
