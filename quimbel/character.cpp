/*
 * Builds the Quimbel character's vtables and constructs the character in host memory. At attach,
 * load_character has the host's vtables built and copies Zandu's player and object-list slots into
 * player_slots and list_slots. It then overrides the destructor, seven player methods and two list
 * methods, and finally loads the fragment file and builds the trampolines. Each overriding method
 * runs the host's own code through patched_call with its patch lists applied. build_character
 * constructs a Zandu player, points it at player_slots, and swaps its object list for one built on
 * list_slots. slots_built gates both vtable getters and build_character.
 */
#include "quimbel/character.h"

#include <cstdio>

#include "host/object_fields.h"
#include "host/player_layout.h"
#include "host/quimbel_sites.h"
#include "quimbel/fragment_file.h"
#include "quimbel/host_containers.h"
#include "quimbel/patch_engine.h"

namespace quimbel {

namespace {

using vesklib::Slot;
using vesklib::slot;
using Id = PatchListId;
namespace Z = host::zandu;

// Filled from the host's player vtable and then partly overridden; a built character's word at
// offset 0 points here.
Slot player_slots[Z::kPlayerSlotCount];
Slot list_slots[Z::kObjectListSlotCount];
// Set only once both arrays are complete, so neither getter and no build_character call ever sees
// a half-filled table.
bool slots_built = false;

template <class Fn>
Fn host_slot(uint32_t cell) {
    // Reads the function pointer stored at host address `cell` each time, instead of calling one
    // fixed target.
    return *host::at<Fn>(cell);
}

using Method = void(HOST_THISCALL*)(void* self);
using ByteMethod = uint8_t(HOST_THISCALL*)(void* self, uint32_t value);
using NineArgMethod = uint32_t(HOST_THISCALL*)(void* self, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t,
                                               uint32_t, uint32_t, uint32_t);

// A player method without arguments or result, run with its list applied. The host's entry is
// read at each call: another module may have swapped it.
template <uint32_t Slot_, Id List>
HOST_ENTRY void HOST_THISCALL patched_player_method(void* self) noexcept {
    // The lambda returns 0u only so that patched_call gets a uint32_t; the value is discarded.
    patched_call({List}, [self] {
        host_slot<Method>(Z::player_slot_cell(Slot_))(self);
        return 0u;
    });
}

HOST_ENTRY uint8_t HOST_THISCALL patched_player_slot24(void* self, uint32_t value) noexcept {
    // The byte result is widened to pass through patched_call's uint32_t and narrowed back, so no
    // bits are lost.
    return static_cast<uint8_t>(patched_call({Id::PlayerSlot24}, [self, value] {
        return static_cast<uint32_t>(host_slot<ByteMethod>(Z::player_slot_cell(24))(self, value));
    }));
}

// Nine raw 32-bit values: the fourth and fifth are floats and pass on as their bits.
HOST_ENTRY uint32_t HOST_THISCALL patched_list_slot1(void* self, uint32_t a1, uint32_t a2, uint32_t a3, uint32_t a4,
                                                        uint32_t a5, uint32_t a6, uint32_t a7, uint32_t a8, uint32_t a9) noexcept {
    // Captures by reference: the lambda runs inside this call, so every argument is still alive.
    return patched_call({Id::ObjectListSlot1}, [&] {
        return host_slot<NineArgMethod>(Z::object_list_slot_cell(1))(self, a1, a2, a3, a4, a5, a6, a7, a8, a9);
    });
}

HOST_ENTRY void HOST_THISCALL patched_list_slot4(void* self) noexcept {
    // Applies the sites of list 4 and of list 1 together, and calls the routine at a fixed host
    // address instead of reading a slot cell.
    patched_call({Id::ObjectListSlot4, Id::ObjectListSlot1}, [self] {
        host::routine<Method>(Z::kObjectListSlot4)(self);
        return 0u;
    });
}

void build_slots(const vesklib::VTables& v) {
    // The full copy must come first, or the overrides below would be overwritten; untouched slots
    // keep Zandu's entries.
    for (uint32_t k = 0; k < Z::kPlayerSlotCount; ++k) player_slots[k] = v.player_zandu[k];
    player_slots[0] = slot(&vesklib::deleting_destructor<vesklib::destroy_player>);
    player_slots[10] = slot(&patched_player_method<10, Id::PlayerSlot10>);
    player_slots[15] = slot(&patched_player_method<15, Id::PlayerSlot15>);
    player_slots[17] = slot(&patched_player_method<17, Id::PlayerSlot17>);
    player_slots[20] = slot(&patched_player_method<20, Id::PlayerSlot20>);
    player_slots[22] = slot(&patched_player_method<22, Id::PlayerSlot22>);
    player_slots[23] = slot(&patched_player_method<23, Id::PlayerSlot23>);
    player_slots[24] = slot(&patched_player_slot24);
    for (uint32_t k = 0; k < Z::kObjectListSlotCount; ++k) list_slots[k] = v.vtable_object_list[k];
    list_slots[1] = slot(&patched_list_slot1);
    list_slots[4] = slot(&patched_list_slot4);
    slots_built = true;
}

void load_character(const std::wstring& fragment_path) {
    // On failure slots_built stays false, so every later build_character returns null.
    if (!vesklib::build_vtables()) {
        std::printf("Quimbel: cannot build the forwarding slots; no character can be built\n");
        std::fflush(stdout);
        return;
    }
    build_slots(*vesklib::vtables());
    std::string error;
    auto fragments = load_fragment_file(fragment_path, error);
    // The slots are already built here, so the character still builds; with empty patch lists
    // every forwarder runs Zandu's method unchanged.
    if (!fragments) {
        std::printf("Quimbel: the character plays as Zandu, no usable fragment file: %s\n", error.c_str());
        std::fflush(stdout);
        return;
    }
    // The result is not needed: on failure build_patch_trampolines empties the lists itself.
    build_patch_trampolines(*fragments);
}

}  // namespace

// Null until build_slots has run.
const vesklib::Slot* quimbel_vtable() { return slots_built ? player_slots : nullptr; }
const vesklib::Slot* quimbel_object_list_vtable() { return slots_built ? list_slots : nullptr; }

void attach_module(const std::wstring& fragment_path) noexcept {
    try {
        load_character(fragment_path);
    } catch (...) {
        std::printf("Quimbel: the module could not be set up; the character plays as Zandu\n");
        std::fflush(stdout);
        // Empties whatever lists were partly filled, so no patched call applies an incomplete set
        // of sites.
        clear_patch_lists();
    }
}

void detach_module() noexcept { clear_patch_lists(); }

void* build_character(const void* record) noexcept {
    // Without built slots no vtable could be installed, so nothing is allocated.
    if (record == nullptr || !slots_built) return nullptr;
    void* self = host::game_operator_new(Z::kPlayerSize);
    if (self == nullptr) return nullptr;
    try {
        vesklib::construct_player_zandu(self, record);
    } catch (...) {
        hostlib::host_free(self);
        return nullptr;
    }
    // The vtable is swapped before the object list is touched, so a destructor run from here on
    // uses Quimbel's slots.
    host::write_field<const Slot*>(self, 0, player_slots);
    // Zandu's list goes; Quimbel's takes its place.
    if (void* zandu_list = host::read_field<void*>(self, host::layout::object_list)) {
        // The field is cleared before the old list is destroyed, so the player never points at a
        // freed list.
        host::write_field<void*>(self, host::layout::object_list, nullptr);
        vesklib::call_deleting_destructor(zandu_list, 1);
    }
    void* list = nullptr;
    try {
        list = vesklib::new_object_list(self, list_slots);
    } catch (...) {
        // Any exception counts as a failed allocation and leads to the cleanup below.
        list = nullptr;
    }
    if (list == nullptr) {
        // A character without its object list cannot play: nothing half-built reaches the host.
        std::printf("Quimbel: cannot allocate the character's object list\n");
        std::fflush(stdout);
        // Flag 1 has the destructor free the player too; its list field is null at this point.
        vesklib::deleting_destructor<vesklib::destroy_player>(self, 1);
        return nullptr;
    }
    host::write_field<void*>(self, host::layout::object_list, list);
    return self;
}

}  // namespace quimbel
