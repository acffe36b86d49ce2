/*
 * Builds a PlayerZandu mirror in caller memory from the host's init record, and tears it down.
 * Construction goes in base-class order, animation object, game-object base, player, and
 * overwrites the vtable pointer at offset 0 at each stage, then sets the PlayerZandu vtable and a
 * new object list. destroy_player_parts gives handles back to the host's registry and handle table
 * only for an object whose construction finished; it then frees heap parts and nulls their fields,
 * destroys the embedded containers and ends with the base destructors. A failed construction runs
 * that same teardown and rethrows.
 */
#include <cstring>

#include "host/object_fields.h"
#include "host/player_layout.h"
#include "host/quimbel_sites.h"
#include "quimbel/host_containers.h"
#include "quimbel/vesklib.h"

namespace quimbel::vesklib {

namespace {

namespace L = host::layout;
namespace R = host::zandu::init_record;
using namespace hostlib;

using ReleaseFn = void(HOST_THISCALL*)(void* registry, uint32_t value);

void release_handle(uint32_t handle) {
    // The host routine is called as thiscall, with the registry object as `this`.
    host::routine<ReleaseFn>(host::zandu::kReleaseHandle)(host::at(host::zandu::kHandleRegistry), handle);
}

void release_table_entry(uint32_t entry) {
    host::routine<ReleaseFn>(host::zandu::kReleaseTableEntry)(host::at(host::zandu::kHandleTable), entry);
}

void release_deque_handles(const Deque& deque) {
    for (uint32_t i = 0; i < deque.size; ++i) release_handle(deque_element(deque, kHandleDeque, i));
}

void place_sprite(void* object, uint32_t offset, const Slot* vtable) {
    host::write_field<const Slot*>(object, offset, vtable);
    // A sprite part is its vtable pointer followed by a word set to zero.
    host::write_field<uint32_t>(object, offset + 4, 0);
}

// The base object's fields (its vtable, embedded sprite and constructor values).
void construct_animation_object(void* self, const VTables& v) {
    host::write_field<const Slot*>(self, 0, v.animation_object);
    place_sprite(self, L::sprite_ex, v.sprite_ex);
    host::write_field<int32_t>(self, L::field_110, -1);
    host::write_field<float>(self, L::scale_x, 1.0f);
    host::write_field<float>(self, L::scale_y, 1.0f);
    host::write_field<uint8_t>(self, L::field_18C, 0xFF);
    host::write_field<float>(self, L::field_198, 1.0f);
    host::write_field<uint8_t>(self, L::field_1AC, 1);
}

void construct_player(void* self, const void* record, const VTables& v) {
    construct_animation_object(self, v);
    // The game-object base vtable replaces the animation one before the base's child list is
    // built.
    host::write_field<const Slot*>(self, 0, v.game_object_base);
    list_construct(part<List>(self, L::child_list), 12);

    host::write_field<const Slot*>(self, 0, v.player);
    place_sprite(self, L::sprite_358, v.sprite);
    place_sprite(self, L::sprite_3F0, v.sprite);
    map_construct(part<Map>(self, L::card_map), kCardMap);
    place_sprite(self, L::sprite_610, v.sprite);
    list_construct(part<List>(self, L::list_714), L::list_714_node_size);
    host::write_field<uint8_t>(self, L::field_720, 5);
    host::write_field<uint16_t>(self, L::field_722, 15);
    // record28 also decides field_7CC below: nonzero gives 0 there, zero copies the record's
    // byte6.
    uint32_t record28 = host::read_field<uint32_t>(record, R::dword28);
    host::write_field<uint32_t>(self, L::record_28_copy, record28);
    host::write_field<void*>(self, L::self_168, self);
    host::write_field<void*>(self, L::self_16C, self);

    // Each pointer is stored before its copy runs, so a throwing copy leaves the block reachable
    // for the teardown to free.
    auto* map = static_cast<Map*>(host_alloc_zeroed(sizeof(Map)));
    host::write_field<Map*>(self, L::id_map, map);
    map_copy(map, *host::at<Map>(host::zandu::kHostMap), kIdMap);
    auto* ids = static_cast<Vector*>(host_alloc_zeroed(sizeof(Vector)));
    host::write_field<Vector*>(self, L::id_vector, ids);
    vector_copy(ids, *host::at<Vector>(host::zandu::kHostIdVector));
    // The table is allocated zeroed and nothing here fills it.
    host::write_field<void*>(self, L::handle_table, host_alloc_zeroed(L::handle_table_size));

    host::write_field<uint32_t>(self, host::offsets::character_id, host::read_field<uint32_t>(record, R::character_id));
    host::write_field<uint8_t>(self, host::offsets::player_index, host::read_field<uint8_t>(record, R::player_index));
    host::write_field<uint8_t>(self, L::player_index_byte5, host::read_field<uint8_t>(record, R::byte5));
    const Deque& cards = *static_cast<const Deque*>(static_cast<const void*>(static_cast<const uint8_t*>(record) + R::card_deque));
    // Both deques get their own copy of the record's one card deque.
    deque_copy(part<Deque>(self, L::card_deque_a), cards, kCardDeque);
    deque_copy(part<Deque>(self, L::card_deque_b), cards, kCardDeque);
    host::write_field<uint8_t>(self, L::field_7CC, record28 != 0 ? 0 : host::read_field<uint8_t>(record, R::byte6));
}

// The player destructor's steps. A construction cut short holds no registrations yet (its
// constructor never finished), so `registered` false gives back its memory and nothing else.
void destroy_player_parts(void* self, bool registered) {
    // 1. Ids added beyond the host's own.
    auto* ids = host::read_field<Vector*>(self, L::id_vector);
    if (ids != nullptr && registered) {
        // Entries below the host vector's count are the copied host ids; only later ones are
        // released. With 3 host ids and 5 here, indices 3 and 4 are released.
        uint32_t own = host::at<Vector>(host::zandu::kHostIdVector)->count();
        for (uint32_t i = own; i < ids->count(); ++i) release_handle(ids->begin[i]);
    }
    // 2. Handles.
    if (registered) {
        release_deque_handles(*part<Deque>(self, L::handle_deque));
        release_handle(host::read_field<uint32_t>(self, L::handle_354));
    }
    // 3. The handle table.
    if (auto* table = host::read_field<uint32_t*>(self, L::handle_table)) {
        if (registered)
            for (uint32_t i = 0; i < L::handle_table_entries; ++i) release_table_entry(table[i]);
        host_free(table);
        // Nulled, so a second pass skips the table.
        host::write_field<void*>(self, L::handle_table, nullptr);
    }
    // 4. The object list.
    if (void* list = host::read_field<void*>(self, L::object_list)) {
        // Cleared first, so the player no longer points at the list while flag 1 makes the list
        // free itself.
        host::write_field<void*>(self, L::object_list, nullptr);
        call_deleting_destructor(list, 1);
    }
    // 5. The id vector and the map.
    if (auto* ids = host::read_field<Vector*>(self, L::id_vector)) {
        vector_destroy(ids);
        host_free(ids);
        host::write_field<void*>(self, L::id_vector, nullptr);
    }
    if (auto* map = host::read_field<Map*>(self, L::id_map)) {
        map_destroy(map, kIdMap);
        host_free(map);
        host::write_field<void*>(self, L::id_map, nullptr);
    }
    // 6. The card block's handles.
    if (registered) {
        release_deque_handles(*part<Deque>(self, L::card_handles));
        release_handle(host::read_field<uint32_t>(self, L::handle_3EC));
    }
    // 7. The remaining containers, from the top of the layout down, then the base parts.
    deque_destroy(part<Deque>(self, L::container_7B0));
    deque_destroy(part<Deque>(self, L::handle_deque));
    list_destroy(part<List>(self, L::list_714));
    deque_destroy(part<Deque>(self, L::container_6FC));
    deque_destroy(part<Deque>(self, L::containers_5FC));
    deque_destroy(part<Deque>(self, L::containers_5E8));
    deque_destroy(part<Deque>(self, L::card_deque_b));
    deque_destroy(part<Deque>(self, L::card_deque_a));
    map_destroy(part<Map>(self, L::card_map), kCardMap);
    deque_destroy(part<Deque>(self, L::card_handles));
    // The base destructor ends with the animation object's, so the chain mirrors construction in
    // reverse.
    destroy_game_object_base(self);
}

}  // namespace

void construct_player_zandu(void* self, const void* record) {
    const VTables& v = *vtables();
    // With everything zeroed, the teardown's null checks skip any part not reached before a throw.
    std::memset(self, 0, host::zandu::kPlayerSize);
    bool constructed = false;
    try {
        construct_player(self, record, v);
        // Set only after construct_player returns; a throw from new_object_list after this point
        // tears down with registrations released.
        constructed = true;
        host::write_field<const Slot*>(self, 0, v.player_zandu);
        // A null result is stored as it is; step 4 of the teardown skips it.
        host::write_field<void*>(self, L::object_list, new_object_list(self, v.vtable_object_list));
    } catch (...) {
        destroy_player_parts(self, constructed);
        throw;
    }
}

void destroy_player(void* self) { destroy_player_parts(self, true); }

void destroy_game_object_base(void* self) {
    host_free(host::read_field<void*>(self, L::owned_block));
    host::write_field<void*>(self, L::owned_block, nullptr);
    // Leave the parent's child list.
    if (void* parent = host::read_field<void*>(self, L::parent)) {
        List* siblings = part<List>(parent, L::child_list);
        ListNode* head = siblings->head;
        // The list is circular around a sentinel head: the walk starts after it and stops on
        // returning to it, and a null head means no node to look at. Only the first node holding
        // this object is unlinked.
        for (ListNode* n = head ? head->next : nullptr; n && n != head; n = n->next) {
            if (host::read_field<void*>(n, kListNodeValue) == self) {
                n->previous->next = n->next;
                n->next->previous = n->previous;
                host_free(n);
                --siblings->size;
                break;
            }
        }
        host::write_field<void*>(self, L::parent, nullptr);
    }
    // Children lose their parent.
    List* children = part<List>(self, L::child_list);
    // Children keep no pointer to this object once it is gone.
    if (ListNode* head = children->head) {
        for (ListNode* n = head->next; n != head; n = n->next) {
            if (void* child = host::read_field<void*>(n, kListNodeValue)) host::write_field<void*>(child, L::parent, nullptr);
        }
    }
    list_destroy(children);
    destroy_animation_object(self);
}

void destroy_animation_object(void* self) {
    if (void* owned = host::read_field<void*>(self, L::owned_object)) {
        host::write_field<void*>(self, L::owned_object, nullptr);
        // Flags 0 runs the destructor without freeing; the block is freed here, after the field
        // was cleared.
        call_deleting_destructor(owned, 0);
        host_free(owned);
    }
}

}  // namespace quimbel::vesklib
