/*
 * Builds the hand-laid vtables of the mirror classes, once, into one static VTables. Slot 0 of
 * each is a module-side deleting destructor; the other slots point at fixed host addresses (with
 * the host's pure and empty methods swapped for local ones) or at small assembled stubs that jump
 * through a host vtable cell read at each call. Stubs are kept in a static vector so their code
 * stays valid. build_vtables fills a local copy and publishes it only when every stub was made, so
 * vtables() stays null otherwise.
 */
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "hook/stub.h"
#include "host/player_layout.h"
#include "host/quimbel_sites.h"
#include "platform/win.h"
#include "quimbel/host_containers.h"
#include "quimbel/vesklib.h"

namespace quimbel::vesklib {

namespace {

namespace x86 = asmjit::x86;
using host::zandu::kEmptyMethod;
using host::zandu::kPure;

VTables tables;
bool built = false;
std::vector<std::unique_ptr<hook::Stub>>& forwarders() {
    // Holds every stub whose entry any vtable slot points at.
    static std::vector<std::unique_ptr<hook::Stub>> all;
    return all;
}

Slot at(uint32_t address) { return reinterpret_cast<Slot>(static_cast<uintptr_t>(address)); }

// A tail jump through a host cell: the cell is read at each call, and the callee sees exactly the
// caller's registers and stack, whatever the slot's arguments.
Slot through(uint32_t cell) {
    // An indirect jump builds no frame: the return address stays the caller's, so the host method
    // returns straight to it.
    auto stub = hook::assembly([cell](x86::Assembler& a) { a.jmp(x86::dword_ptr(cell)); });
    if (!stub) return nullptr;
    Slot entry = at(stub->entry());
    // The entry address is valid only while this stub lives, hence the move into the static
    // vector.
    forwarders().push_back(std::move(stub));
    return entry;
}

[[noreturn]] void pure_call() {
    std::printf("Quimbel: pure virtual method called\n");
    std::fflush(stdout);
    std::abort();
}

HOST_ENTRY void HOST_THISCALL empty_method(void*) {}

// The secondary vtable sits at +4 of the list.
HOST_ENTRY void* HOST_THISCALL object_list_secondary_delete(void* self, uint32_t flags) noexcept {
    // A call through the secondary vtable gets `this` as list + 4; stepping back reaches the list,
    // which is deleted through its own slot 0.
    void* list = static_cast<uint8_t*>(self) - host::layout::list::secondary_vtable;
    return call_deleting_destructor(list, flags);
}

// Sprites hold nothing of their own to give back: only a deleting call with bit 0 frees them.
HOST_ENTRY void* HOST_THISCALL part_delete(void* self, uint32_t flags) noexcept {
    if (flags & 1) hostlib::host_free(self);
    return self;
}

HOST_ENTRY void* HOST_THISCALL critical_section_delete(void* self, uint32_t flags) noexcept {
    DeleteCriticalSection(reinterpret_cast<CRITICAL_SECTION*>(static_cast<uint8_t*>(self) + 4));
    if (flags & 1) hostlib::host_free(self);
    return self;
}

Slot fixed(uint32_t address) {
    if (address == kPure) return slot(&pure_call);
    if (address == kEmptyMethod) return slot(&empty_method);
    return at(address);
}

template <size_t N>
void fill_fixed(Slot (&table)[N], const uint32_t (&addresses)[N], Slot slot0) {
    table[0] = slot0;
    // Entry 0 of the address table is not read; slot 0 is always the module's destructor.
    for (size_t k = 1; k < N; ++k) table[k] = fixed(addresses[k]);
}

}  // namespace

bool build_vtables() {
    // A second call builds no further stubs.
    if (built) return true;
    VTables t{};
    fill_fixed(t.animation_object, host::zandu::kAnimationObjectSlots, slot(&deleting_destructor<destroy_animation_object>));
    fill_fixed(t.game_object_base, host::zandu::kGameObjectBaseSlots, slot(&deleting_destructor<destroy_game_object_base>));
    fill_fixed(t.player, host::zandu::kPlayerSlots, slot(&deleting_destructor<destroy_player>));
    t.player_zandu[0] = slot(&deleting_destructor<destroy_player>);
    for (uint32_t k = 1; k < host::zandu::kPlayerSlotCount; ++k) t.player_zandu[k] = through(host::zandu::player_slot_cell(k));

    t.object_list[0] = slot(&deleting_destructor<destroy_object_list>);
    t.object_list[1] = slot(&pure_call);
    // The host slot table starts at slot 2, hence the index k - 2.
    for (uint32_t k = 2; k < host::zandu::kObjectListSlotCount; ++k) t.object_list[k] = at(host::zandu::kObjectListHostSlots[k - 2]);
    for (uint32_t k = 0; k < host::zandu::kObjectListSlotCount; ++k) t.vtable_object_list[k] = t.object_list[k];
    // The copy differs in slot 1 only: a forwarder through the host's Zandu list vtable instead of
    // pure_call.
    t.vtable_object_list[1] = through(host::zandu::object_list_slot_cell(1));
    t.object_list_secondary[0] = slot(&object_list_secondary_delete);
    t.handle_manager[0] = slot(&deleting_destructor<destroy_handle_manager>);
    t.critical_section[0] = slot(&critical_section_delete);

    t.sprite[0] = slot(&part_delete);
    // Cells lie 4 bytes apart: sprite slot 3 reads the cell 8 bytes past the first.
    for (uint32_t k = 1; k < 8; ++k) t.sprite[k] = through(host::zandu::kSpriteSlotCells + 4 * (k - 1));
    t.sprite_ex[0] = slot(&part_delete);
    for (uint32_t k = 1; k < 4; ++k) t.sprite_ex[k] = through(host::zandu::kSpriteExSlotCells + 4 * (k - 1));

    // Only stub-built slots can be null; any one of them null leaves the tables unpublished.
    for (Slot s : t.player_zandu)
        if (s == nullptr) return false;
    for (Slot s : t.sprite)
        if (s == nullptr) return false;
    for (Slot s : t.sprite_ex)
        if (s == nullptr) return false;
    if (t.vtable_object_list[1] == nullptr) return false;
    // Published only after every check passed.
    tables = t;
    built = true;
    return true;
}

const VTables* vtables() { return built ? &tables : nullptr; }

}  // namespace quimbel::vesklib
