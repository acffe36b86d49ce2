// The host code at the zandu block's sites: the grand patriots elixir's two runs the mutual
// explosion empties. The slot of the Zandu object vtable is placed with the shared vtables.
#include "hook/code_writer.h"
#include "host/characters/zandu.h"
#include "host/object_fields.h"
#include "sim/characters/character_sites.h"
#include "sim/host/host_content.h"
#include "sim/runner/site_operands.h"

namespace sim {

namespace x86 = asmjit::x86;
namespace off = host::offsets;

void place_zandu_balance_sites() {
    place_code(0x62F32C, [](x86::Assembler& a) {
        a.mov(x86::byte_ptr(x86::esi, host::offsets::zandu::object_mode), 1);
        nop_until(a, 0x62F32C, 0x62F32C + 9);
    });
    place_code(0x62F33E, [](x86::Assembler& a) {
        a.mov(x86::ecx, x86::dword_ptr(x86::esi, off::owner));
        a.push(0);
        a.call(asmjit::imm(host::addr::game_object_base_slot3));
        nop_until(a, 0x62F33E, 0x62F33E + 36);
    });
}

}  // namespace sim
