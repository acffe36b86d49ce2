#pragma once
// The vocabulary of the pattern-data option edits: a row is a gate on the settings, the frames
// it edits and the edit, written so that each row reads like the row of the option it implements.
// Rows whose change has its own logic carry it as a function over the whole data instead.
// Whatever a row targets that the data lacks (a subsequence, a frame, a box) is skipped.
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <vector>

#include "nextvesk/options/balance_settings.h"
#include "nextvesk/pattern/pattern_data.h"

namespace nextvesk::pattern_edits {

using Pattern_Tools::AttackBox;
using Pattern_Tools::Box;
using Pattern_Tools::Frame;
using Pattern_Tools::PatternData;
using Pattern_Tools::SequenceEntry;

inline constexpr uint32_t kEveryFrame = std::numeric_limits<uint32_t>::max();

// The bits of a frame's fflags the edits name.
inline constexpr uint32_t kGuardCancel = 0x10;
inline constexpr uint32_t kAttackCancel = 0x20;
inline constexpr uint32_t kSuperArmor = 0x80;
inline constexpr uint32_t kGraze = 0x400;
inline constexpr uint32_t kInvincible = 0x2000;
inline constexpr uint32_t kMotionCancel = 0x200000;
// The bits of a frame's aflags the edits name.
inline constexpr uint32_t kUnblockableAir = 0x8;
inline constexpr uint32_t kUnblockable = 0x10;
inline constexpr uint32_t kGrab = 0x80;

// Frames first..last (inclusive, counted from 0) of subsequence sub of sequence seq.
struct Frames {
    int32_t seq;
    uint32_t sub;
    uint32_t first = 0;
    uint32_t last = kEveryFrame;
};

using Gate = bool (*)(const BalanceSettings&);
using FrameEdit = void (*)(Frame&, const BalanceSettings&);
using DataEdit = void (*)(PatternData&, const BalanceSettings&);

struct Row {
    int number;
    Gate gate;
    std::vector<Frames> frames;  // each existing frame of these gets frame_edit
    FrameEdit frame_edit = nullptr;
    DataEdit data_edit = nullptr;  // then this, for a change with logic of its own
};

// ---- gates

inline bool always(const BalanceSettings&) { return true; }
template <bool BalanceSettings::*Option>
bool is_set(const BalanceSettings& s) {
    return s.*Option;
}
template <int32_t BalanceSettings::*Option>
bool non_zero(const BalanceSettings& s) {
    return s.*Option != 0;
}

// ---- frame edits

template <uint32_t Bits>
void set_fflags(Frame& f, const BalanceSettings&) {
    f.fflags |= Bits;
}
template <uint32_t Bits>
void clear_fflags(Frame& f, const BalanceSettings&) {
    f.fflags &= ~Bits;
}
template <uint32_t Bits>
void set_aflags(Frame& f, const BalanceSettings&) {
    f.aflags |= Bits;
}
template <uint32_t Bits>
void clear_aflags(Frame& f, const BalanceSettings&) {
    f.aflags &= ~Bits;
}
template <uint16_t Value>
void set_duration(Frame& f, const BalanceSettings&) {
    f.duration = Value;
}

// An option value stored into a frame field keeps the field's low-order bits, as the host's own
// 16-bit fields would.
template <class Field>
void store(Field& field, int64_t value) {
    field = static_cast<Field>(value);
}

// ---- walking the targets

// Each existing frame of the target, in order.
template <class F>
void for_frames(PatternData& d, const Frames& t, F&& edit) {
    SequenceEntry* e = d.find_sequence(t.seq, t.sub);
    if (e == nullptr) return;
    for (uint32_t i = t.first; i < e->frames.size() && i <= t.last; ++i) edit(e->frames[i]);
}

template <class F>
void each_frame(PatternData& d, std::initializer_list<Frames> targets, F&& edit) {
    for (const Frames& t : targets) for_frames(d, t, edit);
}

inline void run_rows(PatternData& d, const BalanceSettings& s, const std::vector<Row>& rows) {
    for (const Row& row : rows) {
        if (!row.gate(s)) continue;
        if (row.frame_edit)
            for (const Frames& t : row.frames) for_frames(d, t, [&](Frame& f) { row.frame_edit(f, s); });
        if (row.data_edit) row.data_edit(d, s);
    }
}

}  // namespace nextvesk::pattern_edits
