/*
 * Assembles, at each character-select and deck-list site that vesk2 hooks, the host instructions
 * padded to the length its jump covers. Sprite addresses are an index times
 * sizeof(host::HostSprite) into the fixed arrays at kHostSprites. The cursor site reads its entry
 * from kHostListEntries.
 */
#include "sim/host/host_select_screen.h"

#include "host/select_screen_sites.h"
#include "sim/host/host_content.h"

namespace sim {

namespace x86 = asmjit::x86;
namespace sites = host::select_screen_sites;

namespace {

constexpr uint32_t kHostSprites = 0x89B000;  // the host's fixed sprite arrays
constexpr uint32_t kSpriteSize = sizeof(host::HostSprite);

// Pads with NOPs until the site's code is length bytes long; code already that long gets none.
void nop_to(x86::Assembler& a, uint32_t length) {
    while (a.offset() < length) a.nop();
}

}  // namespace

void place_select_screen_sites() {
    // The host's instructions at each site, as long as the jump that replaces them.
    place_code(sites::name_item.site, [](x86::Assembler& a) { nop_to(a, sites::name_item.length); });
    place_code(sites::name_sprite.site, [](x86::Assembler& a) {
        // Address of sprite edx in the fixed arrays: edx = 2 gives 0x89B000 + 2 × kSpriteSize.
        a.imul(x86::ecx, x86::edx, kSpriteSize);
        a.add(x86::ecx, kHostSprites);
        nop_to(a, sites::name_sprite.length);
    });
    place_code(sites::slot_sprite.site, [](x86::Assembler& a) {
        a.mov(x86::edx, x86::dword_ptr(x86::esp, sites::slot_sprite_id_esp_offset));
        a.imul(x86::ecx, x86::edx, kSpriteSize);
    });
    place_code(sites::slot_select.site, [](x86::Assembler& a) {
        a.sub(x86::esp, 8);
        a.mov(x86::edx, x86::dword_ptr(x86::esi));
    });
    place_code(sites::compare.site, [](x86::Assembler& a) {
        a.mov(x86::edx, x86::dword_ptr(x86::esp, sites::compare_edx_esp_offset));
        a.cmp(x86::byte_ptr(x86::esp, 0x10), x86::bl);
    });
    place_code(sites::order_length.site, [](x86::Assembler& a) {
        a.mov(x86::dword_ptr(x86::esp, sites::order_length_count_esp_offset), sites::order_length_limit);
        a.mov(x86::eax, sites::order_length_limit);
    });
    place_code(sites::spacing.site, [](x86::Assembler& a) {
        a.fld(x86::dword_ptr(x86::esp, sites::spacing_esp_offset));
        a.mov(x86::eax, x86::dword_ptr(x86::esp, sites::spacing_esp_offset));
    });
    place_code(sites::list_place.site, [](x86::Assembler& a) {
        a.add(x86::dword_ptr(x86::esp, sites::list_place_counter_esp_offset), 4);
    });
    place_code(sites::cursor_item.site, [](x86::Assembler& a) {
        // eax becomes eax × 3 plus the column field, then the dword at kHostListEntries + eax × 4:
        // eax 2 with column 1 reads index 7 at 0x89A81C.
        a.lea(x86::eax, x86::ptr(x86::eax, x86::eax, 1));
        a.add(x86::eax, x86::dword_ptr(x86::esi, sites::cursor_column_field));
        a.mov(x86::eax, x86::dword_ptr(kHostListEntries, x86::eax, 2));
    });
    place_code(sites::list_entry.site, [](x86::Assembler& a) {
        a.fld(x86::dword_ptr(x86::eax, sites::list_entry_y));
        a.mov(x86::edi, x86::ebp);
    });
    place_code(sites::list_sprite.site, [](x86::Assembler& a) { a.imul(x86::ebp, x86::ebx, kSpriteSize); });
}

}  // namespace sim
