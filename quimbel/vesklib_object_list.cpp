/*
 * Builds and tears down the mirror object list, a block from the host allocator whose vtables,
 * critical section, player pointer and two node lists sit at the host layout's offsets.
 * new_object_list zero-fills the block and writes every vtable before anything can throw, so the
 * teardown can run on a partly built list. destroy_object_list destroys the second list and hands
 * the rest to destroy_handle_manager, which steps back from the manager's offset to reach the
 * whole list.
 */
#include <cstring>
#include <new>

#include "host/object_fields.h"
#include "host/player_layout.h"
#include "host/quimbel_sites.h"
#include "platform/win.h"
#include "quimbel/host_containers.h"
#include "quimbel/vesklib.h"

namespace quimbel::vesklib {

namespace {

namespace LL = host::layout::list;
using namespace hostlib;

// The section lies 4 bytes past its vtable pointer, the same offset critical_section_delete uses.
CRITICAL_SECTION* section_of(void* list) { return part<CRITICAL_SECTION>(list, LL::critical_section + 4); }

}  // namespace

void* new_object_list(void* player, const Slot* vtable) {
    void* list = host::game_operator_new(host::zandu::kObjectListSize);
    if (list == nullptr) return nullptr;
    // vtables() is null until build_vtables succeeded, so a list can only be made after that.
    const VTables& v = *vtables();
    // Fields not set below start at zero when the teardown reads them.
    std::memset(list, 0, host::zandu::kObjectListSize);
    host::write_field<const Slot*>(list, 0, vtable);
    host::write_field<const Slot*>(list, LL::secondary_vtable, v.object_list_secondary);
    host::write_field<const Slot*>(list, LL::handle_manager, v.handle_manager);
    host::write_field<const Slot*>(list, LL::critical_section, v.critical_section);
    InitializeCriticalSection(section_of(list));
    host::write_field<void*>(list, LL::player, player);
    try {
        list_construct(part<List>(list, LL::handles), 12);
        list_construct(part<List>(list, LL::second_list), 12);
    } catch (...) {
        // Either list may be unbuilt here; the teardown then sees its zero-filled fields. The
        // block is freed and the exception passes on, so no caller gets a partial list.
        destroy_object_list(list);
        host_free(list);
        throw;
    }
    return list;
}

void destroy_object_list(void* list) {
    list_destroy(part<List>(list, LL::second_list));
    destroy_handle_manager(part<void>(list, LL::handle_manager));
}

void destroy_handle_manager(void* manager) {
    // Its fields lie where the list's layout puts them, counted from the manager.
    void* list = static_cast<uint8_t*>(manager) - LL::handle_manager;
    // Every object it holds, deleted through the object's own slot 0.
    auto* objects = part<Vector>(list, LL::objects);
    for (uint32_t i = 0; i < objects->count(); ++i) {
        // Elements are 32-bit values read as object pointers; null entries are skipped, and flag 1
        // makes each object free itself.
        void* object = reinterpret_cast<void*>(static_cast<uintptr_t>(objects->begin[i]));
        if (object != nullptr) call_deleting_destructor(object, 1);
    }
    DeleteCriticalSection(section_of(list));
    list_destroy(part<List>(list, LL::handles));
    host_free(host::read_field<void*>(list, LL::owned_block));
    // Cleared, so a second teardown does not free the same block again.
    host::write_field<void*>(list, LL::owned_block, nullptr);
    // The vector goes only after every object it held was deleted.
    vector_destroy(objects);
}

}  // namespace quimbel::vesklib
