// Writing a ".pat" file, byte for byte in the host's layout: the output is served to the host in
// place of its own file.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "nextvesk/pattern/byte_streams.h"
#include "nextvesk/pattern/pattern_data.h"

namespace Pattern_Tools {
namespace {

using nextvesk::IWriter;
using nextvesk::MemoryStream;

// A count is one byte in the file. Lists longer than that are refused before anything is written;
// where they are only measured, the size follows what the count byte would say.
template <class Box_>
uint8_t count_of(const std::vector<Box_>& list) {
    return static_cast<uint8_t>(list.size());
}

// Bytes of the fixed parts of the records.
constexpr size_t kHeaderSize = 1 + 2;            // version, image count
constexpr size_t kEntryCountSize = 4;
constexpr size_t kMappingRecordSize = 4 + 4 + 4;  // marker, id, target
constexpr size_t kEntryHeaderSize = 4 + 2 + 2 + 1 + 4;  // id, priorities, looped, frame count
constexpr size_t kRenderBlockSize = 16;
constexpr size_t kBoxSize = 16;
constexpr size_t kExtraBlocksSize = 6 * 4 + 3 * 2;

size_t frame_size(const Frame& fr, uint8_t version) {
    size_t n = kSmallestFrameSize + kBoxSize * (count_of(fr.collision) + count_of(fr.hurtbox));
    if (fr.data_format == kRenderBlockFormat) n += kRenderBlockSize;
    if (version == kExtraBlocksVersion) n += kExtraBlocksSize;
    const uint8_t attacks = count_of(fr.attackbox);
    for (uint8_t i = 0; i < attacks; ++i) n += fr.attackbox[i].has_second ? 2 * kBoxSize + 1 : kBoxSize + 1;
    return n;
}

// The first of a frame's box lists that its one-byte count cannot hold, if any.
const char* overlong_list(const Frame& fr, size_t& count) {
    const struct {
        const char* name;
        size_t count;
    } lists[] = {{"collision", fr.collision.size()}, {"hurtbox", fr.hurtbox.size()}, {"attackbox", fr.attackbox.size()}};
    for (const auto& list : lists) {
        if (list.count <= kMaxBoxes) continue;
        count = list.count;
        return list.name;
    }
    return nullptr;
}

// Refuses the frame named `where` when a box list is too long for its count byte; cutting the list
// would silently lose boxes.
[[noreturn]] void refuse(const std::string& where, const char* list, size_t count) {
    char text[200];
    std::snprintf(text, sizeof text, "%s has %zu %s boxes; a pattern file holds at most %zu", where.c_str(), count, list,
                  kMaxBoxes);
    throw PatternWriteError(text);
}

using IndexItem = std::map<int32_t, SequenceIndexEntry>::value_type;

// The index entries in the order their records are written: ascending id, except that an alias
// of an alias comes after the alias it names. Readers index mappings in file order and skip one
// whose target is not indexed yet, so a lower id written first would be lost on the way back.
std::vector<const IndexItem*> write_order(const PatternData& d) {
    std::vector<const IndexItem*> order;
    order.reserve(d.index.size());
    std::set<int32_t> placed;  // aliases only: nothing else is ever reached through a target
    std::vector<const IndexItem*> chain;
    for (const IndexItem& item : d.index) {
        if (!item.second.is_mapping) {
            order.push_back(&item);
            continue;
        }
        if (placed.count(item.first)) continue;
        // Follow the aliases this one names until a record that is placed already or is no alias;
        // a loop ends where it closes.
        chain.clear();
        for (const IndexItem* at = &item; at && !placed.count(at->first);) {
            placed.insert(at->first);
            chain.push_back(at);
            const SequenceIndexEntry& e = at->second;
            if (!e.is_mapping || e.slot >= d.mappings.size()) break;
            auto target = d.index.find(d.mappings[e.slot].target);
            at = target != d.index.end() && target->second.is_mapping ? &*target : nullptr;
        }
        order.insert(order.end(), chain.rbegin(), chain.rend());
    }
    return order;
}

// What serialize will write: its exact size and the number of records.
struct WritePlan {
    size_t bytes = 0;
    uint32_t records = 0;
};

// One walk over everything the writer writes. With `refuse_overlong`, a frame with a box list its
// count byte cannot hold is refused here, before a byte is written; its label for the message is
// built only then.
WritePlan plan_write(const PatternData& d, const std::vector<const IndexItem*>& order, bool refuse_overlong) {
    WritePlan plan;
    plan.bytes = kHeaderSize + kImageNameSize * d.images.size() + kEntryCountSize;
    for (const IndexItem* item : order) {
        const auto& [id, at] = *item;
        if (at.is_mapping) {
            if (at.slot >= d.mappings.size()) continue;
            plan.bytes += kMappingRecordSize;
            ++plan.records;
            continue;
        }
        const uint32_t length = d.run_length(at.first_sequence);
        plan.records += length;
        for (uint32_t sub = 0; sub < length; ++sub) {
            const auto& frames = d.sequences[at.first_sequence + sub].frames;
            plan.bytes += kEntryHeaderSize;
            for (size_t i = 0; i < frames.size(); ++i) {
                size_t count = 0;
                if (const char* list = refuse_overlong ? overlong_list(frames[i], count) : nullptr)
                    refuse("frame (" + std::to_string(id) + ", " + std::to_string(sub) + ", " + std::to_string(i) + ")",
                           list, count);
                plan.bytes += frame_size(frames[i], d.version);
            }
        }
    }
    return plan;
}

// Fields in order through any writer's interface.
struct StreamFields {
    IWriter* out;
    template <class T>
    void operator()(const T& field) {
        out->write(&field, sizeof(T));
    }
    void bytes(const void* p, uint32_t n) { out->write(p, n); }
    void room(size_t) {}
};

// Fields in order into a region that plan_write sized. Each part of a record is checked against
// the region before its fields go in; the checks only guard against the plan and the writing ever
// disagreeing.
struct RegionFields {
    uint8_t* at;
    uint8_t* end;
    template <class T>
    void operator()(const T& field) {
        std::memcpy(at, &field, sizeof(T));
        at += sizeof(T);
    }
    void bytes(const void* p, uint32_t n) {
        std::memcpy(at, p, n);
        at += n;
    }
    void room(size_t n) {
        if (static_cast<size_t>(end - at) < n) std::abort();
    }
};

template <class W>
[[gnu::always_inline]] inline void box(W& w, const Box& b) {
    w(b.x1);
    w(b.y1);
    w(b.x2);
    w(b.y2);
}

// A list of boxes with its count byte before it; the writer goes by value, as in write_frame_to.
template <class W>
[[gnu::always_inline]] inline W boxes(W w, const std::vector<Box>& list) {
    const uint8_t n = count_of(list);
    w.room(1 + kBoxSize * n);
    w(n);
    for (uint8_t i = 0; i < n; ++i) box(w, list[i]);
    return w;
}

// Takes the writer by value and hands it back, so that a region's cursor stays in a register
// while the fields go in.
template <class W>
[[gnu::always_inline]] inline W write_frame_to(W w, const Frame& fr, uint8_t version) {
    // Each room check covers exactly what is written up to the next one: the fields before the
    // box lists, then each list, each attack box, the extra blocks.
    constexpr size_t kCountBytes = 3;
    w.room(kSmallestFrameSize - kCountBytes + (fr.data_format == kRenderBlockFormat ? kRenderBlockSize : 0));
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
    w = boxes(w, fr.collision);
    w = boxes(w, fr.hurtbox);
    const uint8_t attacks = count_of(fr.attackbox);
    w.room(1);
    w(attacks);
    for (uint8_t i = 0; i < attacks; ++i) {
        const AttackBox& a = fr.attackbox[i];
        w.room(a.has_second ? 2 * kBoxSize + 1 : kBoxSize + 1);
        box(w, a.box);
        w(a.has_second);
        if (a.has_second) box(w, a.second);
    }
    if (version == kExtraBlocksVersion) {
        w.room(kExtraBlocksSize);
        for (int32_t v : fr.extra1) w(v);
        for (uint16_t v : fr.extra2) w(v);
    }
    return w;
}

template <class W>
W write_model(const PatternData& d, const std::vector<const IndexItem*>& order, W w, uint32_t records) {
    w.room(kHeaderSize + kImageNameSize * d.images.size() + kEntryCountSize);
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
    w(records);
    for (const IndexItem* item : order) {
        const SequenceIndexEntry& at = item->second;
        if (at.is_mapping) {
            if (at.slot >= d.mappings.size()) continue;
            const Mapping& m = d.mappings[at.slot];
            w.room(kMappingRecordSize);
            w(kMappingMarker);
            w(m.id);
            w(m.target);
            continue;
        }
        const uint32_t length = d.run_length(at.first_sequence);
        for (uint32_t k = 0; k < length; ++k) {
            const SequenceEntry& e = d.sequences[at.first_sequence + k];
            w.room(kEntryHeaderSize);
            w(e.id);
            w(e.priority_a);
            w(e.priority_b);
            w(e.looped);
            w(static_cast<uint32_t>(e.frames.size()));
            for (const Frame& fr : e.frames) w = write_frame_to(w, fr, d.version);
        }
    }
    return w;
}

}  // namespace

void write_frame(const Frame& frame, nextvesk::IWriter& out, uint8_t version) {
    size_t count = 0;
    if (const char* list = overlong_list(frame, count)) refuse("the frame", list, count);
    write_frame_to(StreamFields{&out}, frame, version);
}

size_t PatternData::serialized_size() const { return plan_write(*this, write_order(*this), false).bytes; }

void PatternData::serialize(nextvesk::IWriter& out) const {
    const std::vector<const IndexItem*> order = write_order(*this);
    const WritePlan plan = plan_write(*this, order, true);
    if (auto* stream = dynamic_cast<MemoryStream*>(&out)) {
        uint8_t* region = stream->extend(plan.bytes);
        RegionFields written = write_model(*this, order, RegionFields{region, region + plan.bytes}, plan.records);
        if (written.at != written.end) std::abort();
        return;
    }
    write_model(*this, order, StreamFields{&out}, plan.records);
}

}  // namespace Pattern_Tools
