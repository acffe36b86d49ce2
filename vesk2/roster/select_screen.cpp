/*
 * Hooks the character-select screen and the profile deck list. Each stub jumps out of host code to
 * a body that reads and rewrites the saved registers and host stack words, then resumes at the
 * site. Per-id sprites live in std::map nodes, which do not move, so the host can keep the
 * addresses it is given. The list-place hook records each entry's address by id, and the cursor
 * and entry hooks look it up later. All stubs are built once in a function-local static; the two
 * install functions write their jumps into separate patch groups.
 */
#include "vesk2/roster/select_screen.h"

#include <cstring>
#include <memory>

#include "hook/code_writer.h"
#include "hook/stub.h"
#include "host/image.h"
#include "vesk2/patch/patch_groups.h"
#include "vesk2/patch/stub_jump.h"
#include "vesk2/roster/roster.h"
#include "vesk2/roster/select_order.h"

namespace vesk2 {

std::map<int32_t, uint32_t> name_items;
std::map<int32_t, host::HostSprite> name_sprites;
std::map<int32_t, host::HostSprite> slot_sprites;
std::map<int32_t, host::HostSprite> list_sprites;
std::map<int32_t, uint32_t> list_items;

namespace sites = host::select_screen_sites;
namespace x86 = asmjit::x86;

namespace {

using hook::address_of;
// A reference straight into host memory, so assigning through it writes the host's word.
uint32_t& host_word(uint32_t address) { return *host::at<uint32_t>(address); }
uint32_t sprite_setup() { return host_word(host::sprite_setup_slot); }

// A fresh sprite in the map's entry for `key` (made again when the key is there already).
uint32_t new_sprite(std::map<int32_t, host::HostSprite>& sprites, int32_t key) {
    // Reassigning resets the sprite in place. An address handed out earlier for the same key now
    // points at the fresh sprite.
    host::HostSprite& sprite = sprites[key];
    sprite = host::HostSprite{};
    return address_of(&sprite);
}

// Copies the float's four bytes to a host address that the host then reads as a float.
void put_float(uint32_t address, float value) { std::memcpy(host::at(address), &value, 4); }

}  // namespace

float select_icon_spacing(size_t count) {
    if (count <= sites::order_length_limit) return sites::host_spacing;
    // Orders up to the limit keep the host's spacing; a longer one spreads spacing_width over
    // count - 1 gaps, e.g. 41 entries give spacing_width / 40.
    return sites::spacing_width / static_cast<float>(count - 1);
}

// The position comes from a host register: the step past 20 wraps as the host's own add would,
// in unsigned arithmetic, so no value overflows.
Character list_position_id(int32_t position) {
    // Positions 0-19 are their own ids. From 20 on, one is added to skip id 20: position 20 is id
    // 21, position 21 is id 22.
    return position < kSelectOrderEnd ? position : static_cast<Character>(static_cast<uint32_t>(position) + 1u);
}

uint32_t list_item(Character id) {
    // Room for the fields the host reads of an entry (its positions included).
    alignas(4) static uint8_t fallback_entry[0x40] = {};
    auto it = list_items.find(id);
    // An id that is missing, or stored as 0, gets the zeroed fallback entry.
    return it != list_items.end() && it->second != 0 ? it->second : address_of(fallback_entry);
}

namespace {

// The bodies change only maps and the host values their hook hands back; none can throw except
// on allocation, which is caught at each edge.
template <void (*Body)(hook::RegFrame*)>
void guarded(hook::RegFrame* frame) noexcept {
    // Host code reached by a jump cannot unwind an exception, so it is swallowed. Any register
    // changes the body made before the throw are kept.
    try {
        Body(frame);
    } catch (...) {
    }
}

// Records the host's item for the id in eax, hands back a fresh sprite in ecx and the setup word
// in edx, and puts the item back in eax.
void name_item_body(hook::RegFrame* f) {
    const int32_t id = static_cast<int32_t>(f->eax);
    const uint32_t item = f->ecx;
    name_items[id] = item;
    f->ecx = new_sprite(name_sprites, id);
    f->edx = sprite_setup();
    f->eax = item;
}

// operator[] makes a default sprite for an id that the name-item hook has not seen.
void name_sprite_body(hook::RegFrame* f) { f->ecx = address_of(&name_sprites[static_cast<int32_t>(f->edx)]); }

void slot_sprite_body(hook::RegFrame* f) {
    // The id comes from the host's stack; the new sprite's address goes to ecx and also to the
    // host stack slot the host reads it from.
    const uint32_t id = f->stack(sites::slot_sprite_id_esp_offset);
    f->edx = id;
    f->ecx = new_sprite(slot_sprites, static_cast<int32_t>(id));
    host_word(f->host_esp() + sites::slot_sprite_out_esp_offset) = f->ecx;
}

void slot_select_body(hook::RegFrame* f) {
    // The count field at ebx is set from roster_count() less 2 on each pass, so it grows with
    // added ids.
    host_word(f->ebx + sites::slot_select_count_field) = static_cast<uint32_t>(roster_count()) - 2;
    host::HostSprite& sprite = slot_sprites[static_cast<int32_t>(f->edi)];
    f->esi = address_of(&sprite);
    // edx gets the vtable word of the sprite now in esi.
    f->edx = sprite.vtable;
}

void order_length_body(hook::RegFrame* f) {
    // The count includes the trailing 20 that set_select_order keeps.
    const uint32_t count = static_cast<uint32_t>(select_order.size());
    host_word(f->host_esp() + sites::order_length_count_esp_offset) = count;
    host_word(f->host_esp() + sites::order_length_limit_esp_offset) = sites::order_length_limit;
    f->eax = count;
}

// The spacing goes to the host stack slot that the stub's fld then loads, and its bits also go to
// eax.
void spacing_body(hook::RegFrame* f) {
    const float spacing = select_icon_spacing(select_order.size());
    put_float(f->host_esp() + sites::spacing_esp_offset, spacing);
    std::memcpy(&f->eax, &spacing, 4);
}

void list_place_body(hook::RegFrame* f) {
    const int32_t id = static_cast<int32_t>(f->ebp);
    // Id 20 gets no cell. Ids above 20 move down one to close the gap: with list_columns of 3, id
    // 22 gives i 21, column 0, row 7.
    if (id != kSelectOrderEnd) {
        const int32_t i = id > kSelectOrderEnd ? id - 1 : id;
        const auto column = static_cast<float>(i % static_cast<int32_t>(sites::list_columns));
        const auto row = static_cast<float>(i / static_cast<int32_t>(sites::list_columns));
        put_float(f->ecx + sites::list_entry_x, column * sites::list_dx + sites::list_x0);
        put_float(f->ecx + sites::list_entry_y, row * sites::list_dy + sites::list_y0);
    }
    // Recorded for every id, id 20 included, so list_item can find the entry.
    list_items[id] = f->ecx;
    // The unsigned compare advances the host counter by one word only for ids 0-20; negative ids
    // and ids above 20 leave it unchanged.
    if (static_cast<uint32_t>(id) <= static_cast<uint32_t>(kSelectOrderEnd))
        host_word(f->host_esp() + sites::list_place_counter_esp_offset) += 4;
}

void cursor_item_body(hook::RegFrame* f) {
    // Row (eax) times columns plus the cursor's column field gives the grid position, which is
    // then mapped to an id.
    const int32_t position = static_cast<int32_t>(sites::list_columns * f->eax + host_word(f->esi + sites::cursor_column_field));
    f->eax = list_item(list_position_id(position));
}

void list_entry_body(hook::RegFrame* f) {
    const int32_t position = static_cast<int32_t>(f->ebp);
    // List sprites are keyed by position, while the entry is looked up by the id that position
    // stands for.
    f->edi = address_of(&list_sprites[position]);
    f->eax = list_item(list_position_id(position));
}

void list_sprite_body(hook::RegFrame* f) {
    f->ebp = new_sprite(list_sprites, static_cast<int32_t>(f->ebx));
    f->edx = sprite_setup();
}

// The built stub runs the body, then the `then` code, then jumps to the site's resume address.
std::unique_ptr<hook::Stub> out(hook::FrameBody body, const sites::HookSite& s, const hook::Emitter& then = hook::nothing()) {
    return hook::jump_out(body, then, s.resume);
}

// All stubs live in one object, so `one` lives as long as the compare stub that reads it by
// address.
struct SelectScreenStubs {
    uint8_t one = 1;  // the compare hook's constant, compared from memory
    std::unique_ptr<hook::Stub> name_item = out(&guarded<name_item_body>, sites::name_item, [](x86::Assembler& a) {
        // Both pushes use the same operand: the first lowers esp by 4, so the second reads the
        // word 4 below it. The pair is pushed again in its original order.
        a.push(x86::dword_ptr(x86::esp, sites::name_item_arg_esp_offset + 4));
        a.push(x86::dword_ptr(x86::esp, sites::name_item_arg_esp_offset + 4));
    });
    std::unique_ptr<hook::Stub> name_sprite = out(&guarded<name_sprite_body>, sites::name_sprite);
    std::unique_ptr<hook::Stub> slot_sprite = out(&guarded<slot_sprite_body>, sites::slot_sprite);
    std::unique_ptr<hook::Stub> slot_select = out(&guarded<slot_select_body>, sites::slot_select,
                                                  [](x86::Assembler& a) { a.sub(x86::esp, 8); });
    std::unique_ptr<hook::Stub> compare = hook::assembly([this](x86::Assembler& a) {
        a.mov(x86::edx, x86::dword_ptr(x86::esp, sites::compare_edx_esp_offset));
        a.cmp(x86::byte_ptr(address_of(&one)), x86::bl);  // the flags of 1 - bl
        a.jmp(asmjit::imm(sites::compare.resume));
    });
    std::unique_ptr<hook::Stub> order_length = out(&guarded<order_length_body>, sites::order_length);
    std::unique_ptr<hook::Stub> spacing = out(&guarded<spacing_body>, sites::spacing, [](x86::Assembler& a) {
        // Loads onto the FPU stack the spacing that spacing_body stored in this slot.
        a.fld(x86::dword_ptr(x86::esp, sites::spacing_esp_offset));
    });
    std::unique_ptr<hook::Stub> list_place = out(&guarded<list_place_body>, sites::list_place);
    std::unique_ptr<hook::Stub> cursor_item = out(&guarded<cursor_item_body>, sites::cursor_item);
    std::unique_ptr<hook::Stub> list_entry = out(&guarded<list_entry_body>, sites::list_entry, [](x86::Assembler& a) {
        // Reads the y field of the entry list_item put in eax; for the fallback entry it reads
        // 0.0.
        a.fld(x86::dword_ptr(x86::eax, sites::list_entry_y));
    });
    std::unique_ptr<hook::Stub> list_sprite = out(&guarded<list_sprite_body>, sites::list_sprite);
};

// The first call builds every stub of both groups, whichever install function calls first.
SelectScreenStubs& stubs() {
    static SelectScreenStubs s;
    return s;
}

void hook_into(KRMemPatcher& group, const sites::HookSite& s, const std::unique_ptr<hook::Stub>& stub) {
    hook_stub(group, s.site, stub, s.length);
}

}  // namespace

void install_select_screen_hooks() {
    SelectScreenStubs& s = stubs();
    hook_into(select_screen_group, sites::name_item, s.name_item);
    hook_into(select_screen_group, sites::name_sprite, s.name_sprite);
    hook_into(select_screen_group, sites::slot_sprite, s.slot_sprite);
    hook_into(select_screen_group, sites::slot_select, s.slot_select);
    hook_into(select_screen_group, sites::compare, s.compare);
    hook_into(select_screen_group, sites::order_length, s.order_length);
    hook_into(select_screen_group, sites::spacing, s.spacing);
}

void install_deck_list_hooks() {
    SelectScreenStubs& s = stubs();
    hook_into(deck_list_group, sites::list_place, s.list_place);
    hook_into(deck_list_group, sites::cursor_item, s.cursor_item);
    hook_into(deck_list_group, sites::list_entry, s.list_entry);
    hook_into(deck_list_group, sites::list_sprite, s.list_sprite);
}

}  // namespace vesk2
