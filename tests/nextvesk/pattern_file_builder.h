/*
 * Writes little-endian pattern file bytes for tests: sample_frame fills a FrameValues with values
 * derived from a seed, and PatBuilder appends the header, the entry count, and mapping and
 * subsequence records with their frames to its public byte vector. Each append returns the builder
 * so calls chain, and bytes land in call order, so a test calls header, then entry_count, then its
 * records. A frame's layout depends on its data_format and on the version passed to frame(), and
 * the caller keeps that version in line with the header's.
 */
#pragma once
// Builds ".pat" bytes field by field, straight from the file layout, for tests. It shares no code
// with the module's reader or writer, so a round trip proves more than the writer agreeing with
// itself.
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace pat_test {

using Quad = std::array<int32_t, 4>;

// An attack box: frame() always writes the has_second byte, and writes second only when that byte
// is nonzero.
struct AttackValues {
    Quad box{};
    uint8_t has_second = 0;
    Quad second{};
};

// One frame record's values, in file order.
struct FrameValues {
    uint32_t tex_index = 0;
    std::array<int16_t, 6> tex{};  // x, y, w, h, offset_x, offset_y
    uint16_t duration = 0;
    uint8_t data_format = 0;
    int16_t blending_mode = 0;
    std::array<uint8_t, 4> color{};       // a, r, g, b
    std::array<int16_t, 5> scale_angle{};  // scale_x, scale_y, angle_x, angle_y, angle_z
    std::array<uint16_t, 20> hit{};        // damage ... attack_level, raw 16-bit words
    uint8_t combo_correction = 0;
    uint32_t fflags = 0;
    uint32_t aflags = 0;
    std::vector<Quad> collision;
    std::vector<Quad> hurtbox;
    std::vector<AttackValues> attackbox;
    std::array<int32_t, 6> extra1{};
    std::array<uint16_t, 3> extra2{};
};

// Distinct values in every field, negative ones included, so a field read into the wrong place
// shows.
inline FrameValues sample_frame(uint32_t seed, uint8_t data_format = 0, int boxes = 1, bool second_box = true) {
    FrameValues f;
    // The top bit makes the index exceed INT32_MAX, so a signed read shows; seed 1 gives
    // 0x80001EEF.
    f.tex_index = 0x80000000u + seed * 7919u;
    // Signs alternate: seed 1 gives 14, -15, 16, -17, 18, -19.
    for (int k = 0; k < 6; ++k) f.tex[k] = static_cast<int16_t>((k % 2 ? -1 : 1) * static_cast<int>(seed * 13 + k + 1));
    f.duration = static_cast<uint16_t>(seed + 2);
    f.data_format = data_format;
    f.blending_mode = static_cast<int16_t>(-static_cast<int>(seed) - 1);
    f.color = {static_cast<uint8_t>(seed), static_cast<uint8_t>(seed + 1), static_cast<uint8_t>(seed + 2), static_cast<uint8_t>(seed + 3)};
    f.scale_angle = {static_cast<int16_t>(100 + seed), static_cast<int16_t>(150 + seed), static_cast<int16_t>(-seed),
                     static_cast<int16_t>(seed * 3), static_cast<int16_t>(-7)};
    // Every word is 0xFF00 or more, with the sign bit set; for seed 1, word 0 is 0xFF1F.
    for (int k = 0; k < 20; ++k) f.hit[k] = static_cast<uint16_t>(0xFF00u + seed * 31u + k);
    f.combo_correction = static_cast<uint8_t>(seed * 5);
    f.fflags = 0xF0000001u ^ seed;
    f.aflags = 0x0F000010u ^ (seed << 4);
    for (int b = 0; b < boxes; ++b) {
        // Steps of 10 per box keep every corner distinct; seed 2, box 1 gives s = 210 and
        // collision {-210, -211, 212, 213}.
        const int32_t s = static_cast<int32_t>(seed * 100 + b * 10);
        f.collision.push_back({-s, -s - 1, s + 2, s + 3});
        f.hurtbox.push_back({-s - 4, -s - 5, s + 6, s + 7});
        AttackValues a;
        a.box = {-s - 8, -s - 9, s + 10, s + 11};
        // Only even-indexed boxes get a second box, so a frame with several boxes mixes both
        // record shapes.
        a.has_second = second_box && b % 2 == 0 ? 1 : 0;
        if (a.has_second) a.second = {-s - 12, -s - 13, s + 14, s + 15};
        f.attackbox.push_back(a);
    }
    for (int k = 0; k < 6; ++k) f.extra1[k] = static_cast<int32_t>(seed * 1000 + k) * (k % 2 ? -1 : 1);
    // Values of 60000 and up lie outside int16 range.
    for (int k = 0; k < 3; ++k) f.extra2[k] = static_cast<uint16_t>(60000 + seed + k);
    return f;
}

class PatBuilder {
public:
    std::vector<uint8_t> bytes;

    PatBuilder& u8(uint8_t v) { return raw(&v, 1); }
    PatBuilder& u16(uint16_t v) { return put_le(v, 2); }
    PatBuilder& i16(int16_t v) { return put_le(static_cast<uint16_t>(v), 2); }
    PatBuilder& u32(uint32_t v) { return put_le(v, 4); }
    PatBuilder& i32(int32_t v) { return put_le(static_cast<uint32_t>(v), 4); }
    PatBuilder& raw(const void* p, size_t n) {
        const auto* b = static_cast<const uint8_t*>(p);
        bytes.insert(bytes.end(), b, b + n);
        return *this;
    }

    // version, image count and the 128-byte name slots.
    PatBuilder& header(uint8_t version, const std::vector<std::string>& names) {
        u8(version);
        u16(static_cast<uint16_t>(names.size()));
        for (const std::string& name : names) {
            char slot[128] = {};
            // Longer names are cut to 128 bytes and shorter ones are zero-padded, so a 128-byte
            // name leaves no terminator.
            std::memcpy(slot, name.data(), name.size() < 128 ? name.size() : 128);
            raw(slot, 128);
        }
        return *this;
    }
    PatBuilder& entry_count(uint32_t n) { return u32(n); }
    // -1 stands where a subsequence's id would, and the id and its target follow.
    PatBuilder& mapping(int32_t id, int32_t target) { return i32(-1).i32(id).i32(target); }
    // The subsequence record's head; its frames follow through frame().
    PatBuilder& entry(int32_t id, uint16_t priority_a, uint16_t priority_b, uint8_t looped, uint32_t frame_count) {
        // The head is 13 bytes; frame_count is written as given, so a test can announce more
        // frames than follow.
        return i32(id).u16(priority_a).u16(priority_b).u8(looped).u32(frame_count);
    }
    PatBuilder& frame(const FrameValues& f, uint8_t version) {
        u32(f.tex_index);
        for (int16_t v : f.tex) i16(v);
        u16(f.duration);
        u8(f.data_format);
        // Only data_format 2 adds these 16 bytes (2 + 4 + 10).
        if (f.data_format == 2) {
            i16(f.blending_mode);
            for (uint8_t c : f.color) u8(c);
            for (int16_t v : f.scale_angle) i16(v);
        }
        for (uint16_t v : f.hit) u16(v);
        u8(f.combo_correction);
        u32(f.fflags);
        u32(f.aflags);
        boxes(f.collision);
        boxes(f.hurtbox);
        u8(static_cast<uint8_t>(f.attackbox.size()));
        for (const AttackValues& a : f.attackbox) {
            quad(a.box);
            u8(a.has_second);
            if (a.has_second) quad(a.second);
        }
        // Only version 5 appends these 30 bytes (24 + 6); version 4 or 7 leaves them out.
        if (version == 5) {
            for (int32_t v : f.extra1) i32(v);
            for (uint16_t v : f.extra2) u16(v);
        }
        return *this;
    }
    // A whole subsequence record.
    PatBuilder& subsequence(int32_t id, uint16_t pa, uint16_t pb, uint8_t looped, const std::vector<FrameValues>& frames,
                            uint8_t version) {
        entry(id, pa, pb, looped, static_cast<uint32_t>(frames.size()));
        for (const FrameValues& f : frames) frame(f, version);
        return *this;
    }

    size_t size() const { return bytes.size(); }

private:
    PatBuilder& put_le(uint32_t v, int n) {
        // Low byte first: 0x1234 with n = 2 gives 34 12; signed values arrive cast to unsigned, so
        // -1 through i16 gives FF FF.
        for (int k = 0; k < n; ++k) bytes.push_back(static_cast<uint8_t>(v >> (8 * k)));
        return *this;
    }
    PatBuilder& quad(const Quad& q) {
        for (int32_t v : q) i32(v);
        return *this;
    }
    PatBuilder& boxes(const std::vector<Quad>& list) {
        // One count byte, then four int32 per box, 16 bytes each.
        u8(static_cast<uint8_t>(list.size()));
        for (const Quad& q : list) quad(q);
        return *this;
    }
};

}  // namespace pat_test
