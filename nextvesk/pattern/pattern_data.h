#pragma once
// The in-memory form of a host ".pat" pattern file: image names, sequences (moves) made of
// subsequences, their frames and boxes, and id aliases (mappings).
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace nextvesk {
class IReader;
class IWriter;
}  // namespace nextvesk

namespace Pattern_Tools {

struct Box {
    int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    bool operator==(const Box&) const = default;
};

struct AttackBox {
    Box box;
    uint8_t has_second = 0;
    Box second;  // zero unless has_second
    bool operator==(const AttackBox&) const = default;
};

// One frame record. Fields are stored as the file holds them; the integer types give the
// signedness under which scripts see them.
struct Frame {
    uint32_t tex_index = 0;
    int16_t tex_x = 0, tex_y = 0, tex_w = 0, tex_h = 0;
    int16_t tex_offset_x = 0, tex_offset_y = 0;
    uint16_t duration = 0;
    uint8_t data_format = 0;  // kRenderBlockFormat: the frame carries the render block
    // render block
    int16_t blending_mode = 0;
    uint8_t color_a = 0, color_r = 0, color_g = 0, color_b = 0;
    int16_t scale_x = 0, scale_y = 0;
    int16_t angle_x = 0, angle_y = 0, angle_z = 0;
    // hit data
    int16_t damage = 0, proration = 0;
    uint16_t chip_damage = 0, sp_damage = 0;
    int16_t untech = 0;
    uint16_t unknown_9 = 0;
    int16_t limit = 0;
    uint16_t hitstop_self = 0, hitstop_enemy = 0, blockstop_self = 0, blockstop_enemy = 0;
    uint16_t card_gain_hit = 0, card_gain_block = 0;
    uint16_t hit_ani_air = 0, hit_ani_ground = 0;
    int16_t launch_vector_x = 0, launch_vector_y = 0;
    uint16_t hit_sfx = 0, hit_effect = 0;
    int16_t attack_level = 0;
    uint8_t combo_correction = 0;
    uint32_t fflags = 0;
    uint32_t aflags = 0;
    std::vector<Box> collision;
    std::vector<Box> hurtbox;
    std::vector<AttackBox> attackbox;
    std::array<int32_t, 6> extra1{};   // file version kExtraBlocksVersion only
    std::array<uint16_t, 3> extra2{};  // file version kExtraBlocksVersion only

    bool operator==(const Frame&) const = default;
};

inline constexpr uint8_t kRenderBlockFormat = 2;
inline constexpr uint8_t kExtraBlocksVersion = 5;
// Entry ids with a meaning of their own in the file.
inline constexpr int32_t kMappingMarker = -1;
inline constexpr int32_t kFollowingSubsequence = -2;
// Box counts are stored in one byte.
inline constexpr size_t kMaxBoxes = 255;
inline constexpr uint32_t kImageNameSize = 128;
// The smallest frame record: no render block, no boxes, no extra blocks.
inline constexpr uint32_t kSmallestFrameSize = 4 + 6 * 2 + 2 + 1 + 20 * 2 + 1 + 4 + 4 + 3;

// One subsequence. The first subsequence of a sequence carries the sequence id, each further one
// carries kFollowingSubsequence.
struct SequenceEntry {
    int32_t id = 0;
    uint16_t priority_a = 0;
    uint16_t priority_b = 0;
    uint8_t looped = 0;
    std::vector<Frame> frames;
    // Set when this entry is a further subsequence of the entry right before it. A subsequence
    // belongs to the run of its sequence only through this link, so an entry appended on its own
    // never becomes part of whatever move happens to stand before it.
    bool continues_run = false;
};

struct Mapping {
    int32_t id = 0;
    int32_t target = 0;
};

struct SequenceIndexEntry {
    bool is_mapping = false;
    uint32_t slot = 0;  // position in mappings, or of the sequence's first entry
    // First entry of the sequence; for a mapping, its target's at the time it was indexed
    // (lookups follow the target as it is now instead: resolve_first).
    uint32_t first_sequence = 0;
};

class ISerializable {
public:
    virtual void serialize(nextvesk::IWriter& out) const = 0;

protected:
    ~ISerializable() = default;
};

class PatternData : public ISerializable {
public:
    uint8_t version = 0;
    uint16_t image_count = 0;
    uint32_t entry_count = 0;  // entries read; the writer counts what it writes
    std::vector<std::string> images;
    std::vector<SequenceEntry> sequences;
    std::vector<Mapping> mappings;
    std::map<int32_t, SequenceIndexEntry> index;

    // Fills a freshly created model. False when the data is not a whole pattern file (a record
    // cut off by the end of the data); *error then says where, and the model holds what was
    // read. Fewer records than the file announces is not an error: entry_count then holds how
    // many were read. Nothing outside the reader's data is read either way.
    bool deserialize(nextvesk::IReader& in, std::string* error = nullptr);
    // Writes every entry the index reaches, sorted by id, each sequence with its subsequences.
    // Throws PatternWriteError, having written nothing, when a frame has more boxes in a list
    // than the file's one-byte count holds.
    void serialize(nextvesk::IWriter& out) const override;
    // The exact number of bytes serialize writes.
    size_t serialized_size() const;

    SequenceEntry* sequence_at(uint32_t i);
    // Position of the first entry of the sequence id designates now, following aliases.
    std::optional<uint32_t> resolve_first(int32_t id) const;
    // Subsequence `sub` of the sequence `id` resolves to (a mapped id gives its target's), or null.
    SequenceEntry* find_sequence(int32_t id, uint32_t sub);
    const SequenceEntry* find_sequence(int32_t id, uint32_t sub) const;
    Frame* find_frame(int32_t id, uint32_t sub, uint32_t i);
    bool add_sequence(int32_t id, int32_t sub, bool looped, uint16_t priority_a, uint16_t priority_b);
    bool add_mapping(int32_t id, int32_t target);
    bool is_mapping(int32_t id) const;
    // Erases the alias from the index; the mapping record itself stays (and is no longer written).
    void remove_mapping(int32_t id);
    // Rebuilds the index from sequences and mappings, as after reading a file.
    void build_index();

    // Number of entries of the run that starts at position first (0 when there is none).
    uint32_t run_length(uint32_t first) const;
};

// What serialize and write_frame refuse to write.
class PatternWriteError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One frame record each; version decides the trailing extra blocks. read_frame returns false when
// the record is cut off by the end of the data; write_frame throws PatternWriteError, having
// written nothing, for a box list longer than kMaxBoxes.
bool read_frame(nextvesk::IReader& in, uint8_t version, Frame& out);
void write_frame(const Frame& frame, nextvesk::IWriter& out, uint8_t version);

}  // namespace Pattern_Tools
