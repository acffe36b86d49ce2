/*
 * Fake host routines for the character sets' hooks. place_character_routines routes each host
 * routine address to a fake that records its call; a few fakes also return answers scripted in
 * CharacterHostAnswers or BalanceHostAnswers. It also writes fake entries into the base vtable's
 * create-object slot and into single swapped vtable slots of named characters. place_balance_sites
 * calls it after place_routines and before place_vtables, so the create-object entry reaches the
 * copied vtable too.
 */
#include "sim/host/host_character_routines.h"

#include "hook/code_writer.h"
#include "host/character_routines.h"
#include "host/object_fields.h"
#include "sim/host/fake_host.h"
#include "sim/host/host_balance.h"
#include "sim/host/host_content.h"

namespace sim {

namespace {

// Reinterprets an int as the stack word that carries it, so -1 records as 0xFFFFFFFF.
uint32_t word(int value) { return static_cast<uint32_t>(value); }

HOST_ENTRY void HOST_THISCALL fake_464980(void* object, int value) {
    record_host_call("game_routine_464980", object, {word(value)});
}
HOST_ENTRY void HOST_THISCALL fake_487ca0(void* player) { record_host_call("game_routine_487ca0", player, {}); }
HOST_ENTRY float HOST_THISCALL fake_4397f0(void* player) {
    record_host_call("game_routine_4397f0", player, {});
    // The height comes from the shared balance answers rather than the character answers.
    return balance_host_answers().routine_4397f0;
}
HOST_ENTRY bool HOST_THISCALL fake_438c60(void* self) {
    record_host_call("game_routine_438c60", self, {});
    // A non-zero answer moves the object to that subsequence before the boolean is returned; zero
    // leaves the subsequence unchanged.
    if (uint16_t next = character_host_answers().routine_438c60_moves_to_subsequence)
        host::set_subsequence(self, next);
    return character_host_answers().routine_438c60;
}
HOST_ENTRY void HOST_THISCALL fake_4636b0(void* self) { record_host_call("game_routine_4636b0", self, {}); }
HOST_ENTRY void HOST_THISCALL fake_438ce0(void* self, int effect, float x, float y, int direction, int layer) {
    record_host_call("game_routine_438ce0", self, {word(effect), f32_bits(x), f32_bits(y), word(direction), word(layer)});
}
// A free routine, recorded with self 0, whose two floats are recorded as their bits; it returns
// the scripted double.
HOST_ENTRY double HOST_CDECL fake_409760(float a, float b) {
    record_host_call("game_routine_409760", nullptr, {f32_bits(a), f32_bits(b)});
    return character_host_answers().routine_409760;
}
HOST_ENTRY void HOST_THISCALL fake_439490(void* self, int value) {
    record_host_call("game_routine_439490", self, {word(value)});
}
HOST_ENTRY void HOST_THISCALL fake_439470(void* self, float value) {
    record_host_call("game_routine_439470", self, {f32_bits(value)});
}
HOST_ENTRY uint32_t HOST_THISCALL fake_463530(void* self) {
    record_host_call("game_routine_463530", self, {});
    return character_host_answers().routine_463530;
}
HOST_ENTRY void HOST_THISCALL fake_46cac0(void* self) { record_host_call("game_routine_46cac0", self, {}); }
HOST_ENTRY void HOST_THISCALL fake_487b60(void* self, int sequence, int value) {
    record_host_call("game_routine_487b60", self, {word(sequence), word(value)});
}
// fastcall passes self in ecx and a second value in edx. edx goes into HostCall::edx rather than
// args, so args holds only a and b.
HOST_ENTRY void HOST_FASTCALL fake_46b370(void* self, uint32_t edx, int a, int b) {
    record_host_call({"game_routine_46b370", hook::address_of(self), {word(a), word(b)}, {}, edx});
}
HOST_ENTRY void HOST_FASTCALL fake_469c70(void* self, uint32_t edx, int a, int b) {
    record_host_call({"game_routine_469c70", hook::address_of(self), {word(a), word(b)}, {}, edx});
}
HOST_ENTRY void HOST_THISCALL fake_483db0(void* self) { record_host_call("game_routine_483db0", self, {}); }
// The seven stack arguments are recorded in order a to g, so args.at(6) is g.
HOST_ENTRY void HOST_THISCALL fake_4b0e40(void* self, int a, int b, int c, int d, int e, int f, int g) {
    record_host_call("game_routine_4b0e40", self, {word(a), word(b), word(c), word(d), word(e), word(f), word(g)});
}
HOST_ENTRY void HOST_THISCALL fake_438c00(void* sub_object, float a, float b) {
    record_host_call("game_routine_438c00", sub_object, {f32_bits(a), f32_bits(b)});
}
HOST_ENTRY void HOST_THISCALL fake_48cde0(void* self, int value) {
    record_host_call("game_routine_48cde0", self, {word(value)});
}
HOST_ENTRY void HOST_THISCALL fake_48ce90(void* self, int a, int b, int c) {
    record_host_call("game_routine_48ce90", self, {word(a), word(b), word(c)});
}
HOST_ENTRY void HOST_THISCALL fake_483ce0(void* self) { record_host_call("game_routine_483ce0", self, {}); }
HOST_ENTRY void HOST_THISCALL fake_489660(void* self) { record_host_call("game_routine_489660", self, {}); }
HOST_ENTRY void HOST_THISCALL fake_487ba0(void* self, int sequence, int value) {
    record_host_call("game_routine_487ba0", self, {word(sequence), word(value)});
}

// It records the same words as game_create_object through create_object_words, so a test can
// compare the two records word for word. It returns null as if no object were created.
HOST_ENTRY void* HOST_THISCALL fake_object_slot17(void* self, int sequence, float x, float y, int direction, int layer,
                                                  const float* parameters, int parameter_count) {
    record_host_call("object_slot17", self,
                     create_object_words(sequence, x, y, direction, layer, parameters, parameter_count));
    return nullptr;
}

// The host entries of the swapped vtable slots.
HOST_ENTRY void HOST_THISCALL fake_nadro_pass_through(void* self) { record_host_call("nadro_pass_through", self, {}); }
// Like the other swapped-slot entries, it only records the call under the character's own name.
HOST_ENTRY void HOST_THISCALL fake_nadro_frame_update(void* self) { record_host_call("nadro_frame_update", self, {}); }
HOST_ENTRY void HOST_THISCALL fake_wistel_pass_through(void* self) { record_host_call("wistel_pass_through", self, {}); }
HOST_ENTRY void HOST_THISCALL fake_kembo_ground_melt(void* self) { record_host_call("kembo_ground_melt", self, {}); }
HOST_ENTRY void HOST_THISCALL fake_zandu_object_slot(void* self) { record_host_call("zandu_object_slot", self, {}); }

// Taking any function pointer type lets each fake keep its own signature and convention; only its
// address is handed on.
template <class Fn>
void route(uint32_t host_address, Fn* fake) {
    route_to_fake(host_address, reinterpret_cast<const void*>(fake));
}

// Writes the fake's address as the 32-bit entry at a vtable slot's address.
template <class Fn>
void place_slot(uint32_t slot, Fn* fake) {
    place_u32(slot, hook::address_of(fake));
}

}  // namespace

CharacterHostAnswers& character_host_answers() {
    static CharacterHostAnswers answers;
    return answers;
}

void place_character_routines() {
    using namespace host::addr;
    route(game_routine_464980, &fake_464980);
    route(game_routine_487ca0, &fake_487ca0);
    route(game_routine_4397f0, &fake_4397f0);
    route(game_routine_438c60, &fake_438c60);
    route(game_routine_4636b0, &fake_4636b0);
    route(game_routine_438ce0, &fake_438ce0);
    route(game_routine_409760, &fake_409760);
    route(game_routine_439490, &fake_439490);
    route(game_routine_439470, &fake_439470);
    route(game_routine_463530, &fake_463530);
    route(game_routine_46cac0, &fake_46cac0);
    route(game_routine_487b60, &fake_487b60);
    route(game_routine_46b370, &fake_46b370);
    route(game_routine_469c70, &fake_469c70);
    route(game_routine_483db0, &fake_483db0);
    route(game_routine_4b0e40, &fake_4b0e40);
    route(game_routine_438c00, &fake_438c00);
    route(game_routine_48cde0, &fake_48cde0);
    route(game_routine_48ce90, &fake_48ce90);
    route(game_routine_483ce0, &fake_483ce0);
    route(game_routine_489660, &fake_489660);
    route(game_routine_487ba0, &fake_487ba0);

    // The slot index times 4 bytes per entry gives the slot's address in the base vtable.
    place_slot(kBaseObjectVtable + 4 * host::kCreateObjectSlot, &fake_object_slot17);
    namespace slots = host::vtable_slots;
    // Each of these is the address of a single vtable entry, so only that slot is replaced and the
    // rest of that vtable stays the host's.
    place_slot(slots::nadro_pass_through, &fake_nadro_pass_through);
    place_slot(slots::nadro_frame_update, &fake_nadro_frame_update);
    place_slot(slots::wistel_pass_through, &fake_wistel_pass_through);
    place_slot(slots::kembo_ground_melt, &fake_kembo_ground_melt);
    place_slot(slots::zandu_object, &fake_zandu_object_slot);
}

}  // namespace sim
