#pragma once
// Host-mirror classes: objects laid out as the host's own, so the host reads their fields at its
// offsets and calls them through their vtables. The vtables are laid out by hand, slot for slot
// as the host calls them (thiscall); every slot the module does not implement forwards to the
// host, to a fixed address or through a cell of a host vtable read at each call.
#include <cstdint>

#include "host/routines.h"
#include "quimbel/host_containers.h"

namespace quimbel::vesklib {

using Slot = void*;

struct VTables {
    Slot animation_object[15];
    Slot game_object_base[17];
    Slot player[25];
    Slot player_zandu[25];
    Slot object_list[10];            // GameObjectList
    Slot object_list_secondary[1];   // at +4 of every object list
    Slot vtable_object_list[10];     // VTableGameObjectList, over the host's Zandu list vtable
    Slot handle_manager[1];
    Slot critical_section[1];
    Slot sprite[8];
    Slot sprite_ex[4];
};

// Builds the forwarders once (module attach); false when they cannot be built.
bool build_vtables();
// Null until build_vtables succeeded.
const VTables* vtables();

// A function as a vtable entry.
inline Slot slot(auto* fn) { return reinterpret_cast<Slot>(fn); }

using DeletingDestructor = void*(HOST_THISCALL*)(void* self, uint32_t flags);
inline Slot* vtable_of(void* object) { return *static_cast<Slot**>(object); }
inline void* call_deleting_destructor(void* object, uint32_t flags) {
    return reinterpret_cast<DeletingDestructor>(vtable_of(object)[0])(object, flags);
}

// Slot 0 of a mirror class: runs `Destroy`, then frees the object when bit 0 of the flags is set.
template <void (*Destroy)(void* self)>
HOST_ENTRY void* HOST_THISCALL deleting_destructor(void* self, uint32_t flags) noexcept {
    Destroy(self);
    if (flags & 1) hostlib::host_free(self);
    return self;
}

// A part embedded in a host object, by its offset.
template <class T>
T* part(void* object, uint32_t offset) {
    return reinterpret_cast<T*>(static_cast<uint8_t*>(object) + offset);
}

// Builds a PlayerZandu in `self` (2,232 bytes, zero-filled here first) from the host's
// PlayerInitRecord. On a failure part-way the parts built so far are destroyed and the exception
// passes on. A null object list allocation leaves +0x6F8 null.
void construct_player_zandu(void* self, const void* record);
// The player destructor: ids, handles, the handle table, the object list, containers, sprites,
// then the base object. Every handle is given to the host's registry, a zero one too; containers
// and blocks still zero are skipped.
void destroy_player(void* self);

// The base parts' destructors, which the player destructor ends with.
void destroy_game_object_base(void* self);
void destroy_animation_object(void* self);

// A VTableGameObjectList (104 bytes from the host allocator) for `player`, with `vtable` as its
// vtable; null when the host allocator yields null.
void* new_object_list(void* player, const Slot* vtable);
void destroy_object_list(void* list);
// The list's HandleManagerEx (at +8): its objects, its critical section, its list, its block and
// its vector.
void destroy_handle_manager(void* manager);

}  // namespace quimbel::vesklib
