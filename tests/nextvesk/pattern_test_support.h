/*
 * Helpers that feed pattern bytes to PatternData::deserialize through a heap copy sized exactly to
 * the input, turn serialize output back into a byte vector, and check a parsed Frame field by
 * field against the FrameValues and Quad values a test built the file from. A test writes bytes
 * with the builder, calls parse, then calls expect_frame on each frame. expect_frame takes the
 * file version because the two extra arrays are compared with the builder's values only for
 * version 5. Frames whose data_format is not 2 must carry fixed defaults instead of the builder's
 * colour, scale and angle values.
 */
#pragma once
// Reading and writing pattern bytes the way the module does (malloc'd buffer in, byte vector out),
// and comparing a parsed frame with the builder's values.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "nextvesk/pattern/byte_streams.h"
#include "nextvesk/pattern/pattern_data.h"
#include "tests/nextvesk/pattern_file_builder.h"

namespace pat_test {

// A reader over an exact-size malloc'd copy, so any read past the end is a heap overflow that
// AddressSanitizer reports.
inline nextvesk::BufferReader reader_over(const uint8_t* data, size_t n) {
    // An empty input still gets a one-byte block so the reader is handed a real allocation. The
    // memcpy is skipped then because an empty vector's data() may be null.
    auto* copy = static_cast<uint8_t*>(std::malloc(n ? n : 1));
    if (n) std::memcpy(copy, data, n);
    return nextvesk::BufferReader(static_cast<uint32_t>(n), copy);
}

inline bool parse(const std::vector<uint8_t>& bytes, Pattern_Tools::PatternData& out, std::string* error = nullptr) {
    // The bytes are copied so that a read past the end lands outside the allocation, rather than
    // in the vector's spare capacity where it would go unnoticed.
    auto reader = reader_over(bytes.data(), bytes.size());
    return out.deserialize(reader, error);
}

inline std::vector<uint8_t> write(const Pattern_Tools::PatternData& data) {
    nextvesk::MemoryStream out;
    data.serialize(out);
    return out.bytes();
}

inline void expect_box(const Pattern_Tools::Box& b, const Quad& q) {
    EXPECT_EQ(b.x1, q[0]);
    EXPECT_EQ(b.y1, q[1]);
    EXPECT_EQ(b.x2, q[2]);
    EXPECT_EQ(b.y2, q[3]);
}

inline void expect_frame(const Pattern_Tools::Frame& f, const FrameValues& s, uint8_t version) {
    EXPECT_EQ(f.tex_index, s.tex_index);
    const int16_t tex[6] = {f.tex_x, f.tex_y, f.tex_w, f.tex_h, f.tex_offset_x, f.tex_offset_y};
    for (int k = 0; k < 6; ++k) EXPECT_EQ(tex[k], s.tex[k]) << "tex field " << k;
    EXPECT_EQ(f.duration, s.duration);
    EXPECT_EQ(f.data_format, s.data_format);
    // Only format 2 frames are checked against the builder's blending, colour, scale and angle
    // values. For every other format the parser must leave its defaults in place.
    if (s.data_format == 2) {
        EXPECT_EQ(f.blending_mode, s.blending_mode);
        EXPECT_EQ(f.color_a, s.color[0]);
        EXPECT_EQ(f.color_r, s.color[1]);
        EXPECT_EQ(f.color_g, s.color[2]);
        EXPECT_EQ(f.color_b, s.color[3]);
        EXPECT_EQ(f.scale_x, s.scale_angle[0]);
        EXPECT_EQ(f.scale_y, s.scale_angle[1]);
        EXPECT_EQ(f.angle_x, s.scale_angle[2]);
        EXPECT_EQ(f.angle_y, s.scale_angle[3]);
        EXPECT_EQ(f.angle_z, s.scale_angle[4]);
    } else {
        EXPECT_EQ(f.blending_mode, 0);
        EXPECT_EQ(f.color_a, 255);
        EXPECT_EQ(f.color_r, 255);
        EXPECT_EQ(f.color_g, 255);
        EXPECT_EQ(f.color_b, 255);
        EXPECT_EQ(f.scale_x, 200);
        EXPECT_EQ(f.scale_y, 200);
        EXPECT_EQ(f.angle_x, 0);
        EXPECT_EQ(f.angle_y, 0);
        EXPECT_EQ(f.angle_z, 0);
    }
    // The casts bring the signed fields to the same unsigned 16-bit type as the rest, so all
    // twenty fit one array compared in s.hit order. The streamed message names the failing index.
    const uint16_t hit[20] = {uint16_t(f.damage),          uint16_t(f.proration),      f.chip_damage,    f.sp_damage,
                              uint16_t(f.untech),          f.unknown_9,                uint16_t(f.limit), f.hitstop_self,
                              f.hitstop_enemy,             f.blockstop_self,           f.blockstop_enemy, f.card_gain_hit,
                              f.card_gain_block,           f.hit_ani_air,              f.hit_ani_ground, uint16_t(f.launch_vector_x),
                              uint16_t(f.launch_vector_y), f.hit_sfx,                  f.hit_effect,     uint16_t(f.attack_level)};
    for (int k = 0; k < 20; ++k) EXPECT_EQ(hit[k], s.hit[k]) << "hit field " << k;
    EXPECT_EQ(f.combo_correction, s.combo_correction);
    EXPECT_EQ(f.fflags, s.fflags);
    EXPECT_EQ(f.aflags, s.aflags);
    // On a count mismatch, ASSERT returns from this helper, not from the test. That keeps the
    // element loops from indexing past the shorter list.
    ASSERT_EQ(f.collision.size(), s.collision.size());
    for (size_t k = 0; k < s.collision.size(); ++k) expect_box(f.collision[k], s.collision[k]);
    ASSERT_EQ(f.hurtbox.size(), s.hurtbox.size());
    for (size_t k = 0; k < s.hurtbox.size(); ++k) expect_box(f.hurtbox[k], s.hurtbox[k]);
    ASSERT_EQ(f.attackbox.size(), s.attackbox.size());
    for (size_t k = 0; k < s.attackbox.size(); ++k) {
        expect_box(f.attackbox[k].box, s.attackbox[k].box);
        EXPECT_EQ(f.attackbox[k].has_second, s.attackbox[k].has_second);
        // An attack box without a second box must still read back as an all-zero second Quad.
        expect_box(f.attackbox[k].second, s.attackbox[k].has_second ? s.attackbox[k].second : Quad{});
    }
    // The extra arrays are compared with the builder's values only for version 5. For any other
    // version they must read back as zero.
    for (int k = 0; k < 6; ++k) EXPECT_EQ(f.extra1[k], version == 5 ? s.extra1[k] : 0);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(f.extra2[k], version == 5 ? s.extra2[k] : 0);
}

}  // namespace pat_test
