#pragma once
// The number fields of a frame, listed once: by the key a generator's frame table gives each, in
// the table's order (the file's). The frame table and the report of what a merge left out both
// walk this list, so a field is named the same everywhere and none is forgotten in one of them.
#include "nextvesk/pattern/pattern_data.h"

namespace nextvesk {

// The render block is part of a frame's table only when its data_format is kRenderBlockFormat.
enum class FrameBlock { always, render };

// Calls f(key, pointer to the Frame member, block) for every number field, in table order.
template <class F>
constexpr void for_each_frame_number(F&& f) {
    using Pattern_Tools::Frame;
    f("tex_index", &Frame::tex_index, FrameBlock::always);
    f("tex_x", &Frame::tex_x, FrameBlock::always);
    f("tex_y", &Frame::tex_y, FrameBlock::always);
    f("tex_w", &Frame::tex_w, FrameBlock::always);
    f("tex_h", &Frame::tex_h, FrameBlock::always);
    f("tex_offset_x", &Frame::tex_offset_x, FrameBlock::always);
    f("tex_offset_y", &Frame::tex_offset_y, FrameBlock::always);
    f("duration", &Frame::duration, FrameBlock::always);
    f("data_format", &Frame::data_format, FrameBlock::always);
    f("blending_mode", &Frame::blending_mode, FrameBlock::render);
    f("color_a", &Frame::color_a, FrameBlock::render);
    f("color_r", &Frame::color_r, FrameBlock::render);
    f("color_g", &Frame::color_g, FrameBlock::render);
    f("color_b", &Frame::color_b, FrameBlock::render);
    f("scale_x", &Frame::scale_x, FrameBlock::render);
    f("scale_y", &Frame::scale_y, FrameBlock::render);
    f("angle_x", &Frame::angle_x, FrameBlock::render);
    f("angle_y", &Frame::angle_y, FrameBlock::render);
    f("angle_z", &Frame::angle_z, FrameBlock::render);
    f("damage", &Frame::damage, FrameBlock::always);
    f("proration", &Frame::proration, FrameBlock::always);
    f("chip_damage", &Frame::chip_damage, FrameBlock::always);
    f("sp_damage", &Frame::sp_damage, FrameBlock::always);
    f("untech", &Frame::untech, FrameBlock::always);
    f("unknown_9", &Frame::unknown_9, FrameBlock::always);
    f("limit", &Frame::limit, FrameBlock::always);
    f("hitstop_self", &Frame::hitstop_self, FrameBlock::always);
    f("hitstop_enemy", &Frame::hitstop_enemy, FrameBlock::always);
    f("blockstop_self", &Frame::blockstop_self, FrameBlock::always);
    f("blockstop_enemy", &Frame::blockstop_enemy, FrameBlock::always);
    f("card_gain_hit", &Frame::card_gain_hit, FrameBlock::always);
    f("card_gain_block", &Frame::card_gain_block, FrameBlock::always);
    f("hit_ani_air", &Frame::hit_ani_air, FrameBlock::always);
    f("hit_ani_ground", &Frame::hit_ani_ground, FrameBlock::always);
    f("launch_vector_x", &Frame::launch_vector_x, FrameBlock::always);
    f("launch_vector_y", &Frame::launch_vector_y, FrameBlock::always);
    f("hit_sfx", &Frame::hit_sfx, FrameBlock::always);
    f("hit_effect", &Frame::hit_effect, FrameBlock::always);
    f("attack_level", &Frame::attack_level, FrameBlock::always);
    f("combo_correction", &Frame::combo_correction, FrameBlock::always);
    f("fflags", &Frame::fflags, FrameBlock::always);
    f("aflags", &Frame::aflags, FrameBlock::always);
}

}  // namespace nextvesk
