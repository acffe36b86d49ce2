/*
 * Fakes of host routines, routed in at the host's own addresses by place_fake_routines. Each fake
 * writes a HostCall into the FakeHost singleton before doing its small part. The allocator and the
 * random routine read scripted state that tests set on that singleton: a failure countdown, a fill
 * byte and queued values. live_blocks lets delete free only blocks that the fake new handed out.
 * reset restores the defaults, and tests read the record back through calls or calls_to.
 */
#include "sim/host/fake_host.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "hook/code_writer.h"
#include "host/routines.h"
#include "sim/host/host_content.h"

namespace sim {

namespace {

HOST_ENTRY void* HOST_CDECL fake_operator_new(uint32_t size) {
    FakeHost& h = fake_host();
    record_host_call("game_operator_new", nullptr, {size});
    // Zero fails this and every later allocation; a negative value never fails and is never
    // decremented. Starting from 2 gives two blocks, then null.
    if (h.allocations_before_failure == 0) return nullptr;
    if (h.allocations_before_failure > 0) --h.allocations_before_failure;
    // A zero size asks calloc for one byte, so calloc is never asked for zero bytes.
    void* p = std::calloc(1, size ? size : 1);
    // Only size bytes are filled, so a zero-size request stays zeroed.
    if (h.new_block_fill >= 0) std::memset(p, h.new_block_fill, size);
    h.live_blocks.emplace_back(hook::address_of(p), size);
    return p;
}

HOST_ENTRY void HOST_CDECL fake_operator_delete(void* p) {
    FakeHost& h = fake_host();
    record_host_call("game_operator_delete", nullptr, {hook::address_of(p)});
    // Pointers that fake_operator_new never returned, null among them, are recorded but not freed.
    auto it = std::find_if(h.live_blocks.begin(), h.live_blocks.end(), [&](auto& b) { return b.first == hook::address_of(p); });
    if (it != h.live_blocks.end()) {
        h.live_blocks.erase(it);
        std::free(p);
    }
}

HOST_ENTRY int HOST_CDECL fake_add_archive(const char* path) {
    record_host_call("game_add_archive", nullptr, {hook::address_of(path)}, path ? path : "");
    return 1;
}

HOST_ENTRY uint32_t HOST_CDECL fake_random(uint32_t n) {
    FakeHost& h = fake_host();
    record_host_call("game_random", nullptr, {n});
    uint32_t v;
    if (!h.random_values.empty()) {
        v = h.random_values.front();
        h.random_values.pop_front();
    } else {
        // Once the queue is empty, the counter hands out 0, 1, 2 and so on in turn.
        v = h.random_counter++;
    }
    // A queued 14 with n = 6 returns 2; n = 0 returns 0 instead of dividing by zero.
    return n ? v % n : 0;
}

HOST_ENTRY void* HOST_THISCALL fake_create_object(void* self, int sequence, float x, float y, int direction, int layer,
                                                  const float* parameters, int parameter_count) {
    record_host_call("game_create_object", self,
                     create_object_words(sequence, x, y, direction, layer, parameters, parameter_count));
    return nullptr;
}

HOST_ENTRY void HOST_THISCALL fake_consume_spirit(void* player, int amount, int delay) {
    record_host_call("game_consume_spirit", player, {static_cast<uint32_t>(amount), static_cast<uint32_t>(delay)});
}

HOST_ENTRY void HOST_THISCALL fake_routine_487870(void* player, int amount) {
    record_host_call("game_routine_487870", player, {static_cast<uint32_t>(amount)});
}

HOST_ENTRY void HOST_THISCALL fake_slot3(void* object, int value) {
    record_host_call("game_object_base_slot3", object, {static_cast<uint32_t>(value)});
}

HOST_ENTRY void HOST_THISCALL fake_slot5(void* object) { record_host_call("game_object_base_slot5", object, {}); }

}  // namespace

FakeHost& FakeHost::instance() {
    static FakeHost h;
    return h;
}

std::vector<HostCall> FakeHost::calls_to(const std::string& routine) const {
    std::vector<HostCall> out;
    for (const auto& c : calls)
        if (c.routine == routine) out.push_back(c);
    return out;
}

void record_host_call(std::string routine, const void* self, std::vector<uint32_t> args, std::string text) {
    record_host_call({std::move(routine), hook::address_of(self), std::move(args), std::move(text)});
}

void record_host_call(HostCall call) { fake_host().calls.push_back(std::move(call)); }

float HostCall::f32(size_t index) const {
    float f;
    // args.at throws std::out_of_range for an index past the recorded words.
    std::memcpy(&f, &args.at(index), 4);
    return f;
}

std::vector<uint32_t> create_object_words(int sequence, float x, float y, int direction, int layer,
                                          const float* parameters, int parameter_count) {
    std::vector<uint32_t> words{static_cast<uint32_t>(sequence), f32_bits(x), f32_bits(y), static_cast<uint32_t>(direction),
                                static_cast<uint32_t>(layer), hook::address_of(parameters),
                                static_cast<uint32_t>(parameter_count)};
    // The seven fixed words always come first. After them come at most 16 parameter floats, and
    // none for a null array, so three parameters give ten words.
    for (int i = 0; parameters && i < parameter_count && i < 16; ++i) words.push_back(f32_bits(parameters[i]));
    return words;
}

void FakeHost::reset() {
    calls.clear();
    // live_blocks is left as it is, so blocks allocated before a reset can still be deleted
    // afterwards.
    allocations_before_failure = -1;
    random_values.clear();
    random_counter = 0;
    new_block_fill = -1;
}

void place_fake_routines() {
    using namespace host::addr;
    // route_to_fake points each host address at its fake, so code under test reaches these fakes
    // when it calls the game's routines.
    route_to_fake(game_operator_new, reinterpret_cast<const void*>(&fake_operator_new));
    route_to_fake(game_operator_delete, reinterpret_cast<const void*>(&fake_operator_delete));
    route_to_fake(game_add_archive, reinterpret_cast<const void*>(&fake_add_archive));
    route_to_fake(game_random, reinterpret_cast<const void*>(&fake_random));
    route_to_fake(game_create_object, reinterpret_cast<const void*>(&fake_create_object));
    // After the routine's 2-byte first instruction (host_balance.cpp).
    route_to_fake(game_consume_spirit + 2, reinterpret_cast<const void*>(&fake_consume_spirit));
    route_to_fake(game_routine_487870, reinterpret_cast<const void*>(&fake_routine_487870));
    // game_object_base_slot2 has host code of its own (host_balance.cpp).
    route_to_fake(game_object_base_slot3, reinterpret_cast<const void*>(&fake_slot3));
    route_to_fake(game_object_base_slot5, reinterpret_cast<const void*>(&fake_slot5));
}

}  // namespace sim
