#pragma once
// Fake host routines at their real addresses, with the host's conventions and stack cleanup.
// Every call is recorded; tests script the allocator and the random numbers.
#include <cstdint>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

namespace sim {

// An f32 argument as the stack word that carries it.
inline uint32_t f32_bits(float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}

struct HostCall {
    std::string routine;
    uint32_t self = 0;             // ecx for methods, 0 for free routines
    std::vector<uint32_t> args;    // raw stack words (floats as their bits)
    std::string text;              // narrow string argument, where the routine takes one
    uint32_t edx = 0;              // for the routines that take edx as well, 0 for the others

    // A stack word that carries an f32.
    float f32(size_t index) const;
};

class FakeHost {
public:
    static FakeHost& instance();

    std::vector<HostCall> calls;
    std::vector<HostCall> calls_to(const std::string& routine) const;

    // The allocator fails (returns null) once this many more allocations have succeeded; -1 never.
    int allocations_before_failure = -1;
    // Values handed out by game_random before the fallback (a counter modulo n).
    std::deque<uint32_t> random_values;
    uint32_t random_counter = 0;
    // The byte new blocks are filled with; -1 leaves them zeroed. The host's heap makes no promise.
    int new_block_fill = -1;
    // Live blocks of the host allocator (address -> size).
    std::vector<std::pair<uint32_t, uint32_t>> live_blocks;

    void reset();
};

inline FakeHost& fake_host() { return FakeHost::instance(); }

// Notes a call of a fake routine in fake_host().calls.
void record_host_call(std::string routine, const void* self, std::vector<uint32_t> args, std::string text = {});
void record_host_call(HostCall call);

// What game_create_object and slot 17 of the base vtable record: their seven stack words, then the
// parameter array's floats (at most 16) as bits.
std::vector<uint32_t> create_object_words(int sequence, float x, float y, int direction, int layer,
                                          const float* parameters, int parameter_count);

}  // namespace sim
