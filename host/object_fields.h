/*
 * Gives typed access to host objects by fixed byte offsets, for players and for the objects they
 * spawn. Every accessor goes through read_field or write_field, which copy exactly sizeof(T) bytes
 * at the object's address plus the offset. Each setter writes the same width as its getter reads,
 * except set_character_id, which stores 32 bits where the getter reads one byte. side is derived
 * from the player index rather than stored.
 */
#pragma once
// Fields of the base layout that players and the objects they spawn share.
#include <cstdint>
#include <cstring>

namespace host {

namespace offsets {
// The four motion floats sit 4 bytes apart from 0xEC to 0xFB; gravity follows at 0x100.
inline constexpr uint32_t position_x = 0xEC;
inline constexpr uint32_t position_y = 0xF0;
inline constexpr uint32_t speed_x = 0xF4;
inline constexpr uint32_t speed_y = 0xF8;
inline constexpr uint32_t gravity = 0x100;
inline constexpr uint32_t direction = 0x104;
// The sequence fields are u16 at 0x13C to 0x143, then the u32 tick at 0x144.
inline constexpr uint32_t sequence_id = 0x13C;
inline constexpr uint32_t subsequence = 0x13E;
inline constexpr uint32_t frame_index = 0x140;
inline constexpr uint32_t frame_tick = 0x142;
inline constexpr uint32_t sequence_tick = 0x144;
inline constexpr uint32_t opponent = 0x170;
inline constexpr uint32_t hp = 0x184;
inline constexpr uint32_t object_state = 0x190;
inline constexpr uint32_t character_id = 0x34C;
inline constexpr uint32_t player_index = 0x350;
inline constexpr uint32_t owner = 0x398;
// skill_levels is the first of skill_level_count one-byte levels, so indices 0 to 15 cover 0x6A4
// to 0x6B3.
inline constexpr uint32_t skill_levels = 0x6A4;
inline constexpr uint32_t skill_level_count = 16;
}  // namespace offsets

// A field of a host object by offset; the host's objects carry no alignment promise beyond
// their own layout, so every access goes through memcpy.
template <class T>
inline T read_field(const void* object, uint32_t offset) {
    // Left uninitialized because the memcpy below fills all sizeof(T) bytes; T must be trivially
    // copyable.
    T value;
    std::memcpy(&value, static_cast<const char*>(object) + offset, sizeof(T));
    return value;
}

template <class T>
inline void write_field(void* object, uint32_t offset, T value) {
    // Writes exactly sizeof(T) bytes, so the type chosen by the caller or deduced from value sets
    // the width.
    std::memcpy(static_cast<char*>(object) + offset, &value, sizeof(T));
}

inline float position_x(const void* o) { return read_field<float>(o, offsets::position_x); }
inline float position_y(const void* o) { return read_field<float>(o, offsets::position_y); }
inline float speed_x(const void* o) { return read_field<float>(o, offsets::speed_x); }
inline float speed_y(const void* o) { return read_field<float>(o, offsets::speed_y); }
inline float gravity(const void* o) { return read_field<float>(o, offsets::gravity); }
inline int8_t direction(const void* o) { return read_field<int8_t>(o, offsets::direction); }
// Stored unsigned, compared signed by the host.
inline int16_t sequence_id(const void* o) { return read_field<int16_t>(o, offsets::sequence_id); }
inline uint16_t subsequence(const void* o) { return read_field<uint16_t>(o, offsets::subsequence); }
inline uint16_t frame_index(const void* o) { return read_field<uint16_t>(o, offsets::frame_index); }
inline uint16_t frame_tick(const void* o) { return read_field<uint16_t>(o, offsets::frame_tick); }
inline uint32_t sequence_tick(const void* o) { return read_field<uint32_t>(o, offsets::sequence_tick); }
inline void* opponent(const void* o) { return read_field<void*>(o, offsets::opponent); }
inline int16_t hp(const void* o) { return read_field<int16_t>(o, offsets::hp); }
inline uint32_t object_state(const void* o) { return read_field<uint32_t>(o, offsets::object_state); }
// Read as a byte, written as a 32-bit value.
inline uint8_t character_id(const void* o) { return read_field<uint8_t>(o, offsets::character_id); }
// Stores 4 bytes from 0x34C to 0x34F, while character_id reads back only the byte at 0x34C.
inline void set_character_id(void* o, uint32_t id) { write_field<uint32_t>(o, offsets::character_id, id); }
inline uint8_t player_index(const void* o) { return read_field<uint8_t>(o, offsets::player_index); }
// The remainder of the unsigned index is 0 or 1: index 2 gives side 0, index 3 gives side 1.
inline int side(const void* o) { return player_index(o) % 2; }
inline void* owner(const void* o) { return read_field<void*>(o, offsets::owner); }
inline uint8_t skill_level(const void* o, int i) {
    return read_field<uint8_t>(o, offsets::skill_levels + static_cast<uint32_t>(i));
}

inline void set_position_x(void* o, float v) { write_field(o, offsets::position_x, v); }
inline void set_position_y(void* o, float v) { write_field(o, offsets::position_y, v); }
inline void set_speed_x(void* o, float v) { write_field(o, offsets::speed_x, v); }
inline void set_speed_y(void* o, float v) { write_field(o, offsets::speed_y, v); }
inline void set_gravity(void* o, float v) { write_field(o, offsets::gravity, v); }
inline void set_direction(void* o, int8_t v) { write_field(o, offsets::direction, v); }
// Takes the unsigned form, so storing 0xFFFF reads back through sequence_id as -1.
inline void set_sequence_id(void* o, uint16_t v) { write_field(o, offsets::sequence_id, v); }
inline void set_subsequence(void* o, uint16_t v) { write_field(o, offsets::subsequence, v); }
inline void set_frame_index(void* o, uint16_t v) { write_field(o, offsets::frame_index, v); }
inline void set_frame_tick(void* o, uint16_t v) { write_field(o, offsets::frame_tick, v); }
inline void set_sequence_tick(void* o, uint32_t v) { write_field(o, offsets::sequence_tick, v); }
// hp is signed 16-bit, so values range from -32768 to 32767.
inline void set_hp(void* o, int16_t v) { write_field(o, offsets::hp, v); }
inline void set_object_state(void* o, uint32_t v) { write_field(o, offsets::object_state, v); }

}  // namespace host
