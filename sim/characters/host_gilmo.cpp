// The host code at gilmo's sites: the instructions the jumps displace, the call the butterfly's
// replacement takes over, the operands and the immediates the installer rewrites.
#include "host/balance_routines.h"
#include "host/characters/gilmo.h"
#include "host/object_fields.h"
#include "sim/characters/character_sites.h"
#include "sim/host/host_content.h"
#include "sim/runner/site_operands.h"

namespace sim {

namespace x86 = asmjit::x86;
namespace off = host::offsets;
namespace own = host::offsets::gilmo;
namespace site = host::sites::gilmo;

void place_gilmo_sites() {
    for (uint32_t operand : {0x5CC884u, 0x5CC80Eu, 0x5CDA15u, 0x5D02E4u, 0x5D1A26u, 0x5D1D13u, 0x5D1FB2u, 0x5D1A32u,
                             0x5D1D1Fu, 0x5D1FBEu, 0x5D1A3Eu, 0x5D1D2Bu, 0x5D1FCAu, 0x5D72EEu, 0x5D730Cu, 0x5E6F1Fu,
                             0x5E6F2Cu})
        place_operand_read(operand, OperandRead::f32, place_host_f32(2.25f));
    for (uint32_t operand : {0x5D2D2Au, 0x5D3275u, 0x5D2EC5u, 0x5D347Eu}) place_operand_read(operand, OperandRead::f64, place_host_f64(3.25));
    for (uint32_t immediate : {0x5D23F7u, 0x5D2660u, 0x5D2532u, 0x5D2819u, 0x5D2D37u, 0x5D3282u, 0x5D2ECEu, 0x5D3487u,
                               0x5DF0DDu, 0x5D79F9u, 0x5D7A00u, 0x5D7A0Au, 0x5D7A14u})
        place_push_imm32(immediate, 77);
    for (uint32_t immediate : {0x5CD218u, 0x5D4DA8u, 0x5D500Cu, 0x5D4B61u, 0x5D4B84u}) place_push_imm8(immediate, 9);

    place_code(0x5CD040, [](x86::Assembler& a) { a.cmp(x86::byte_ptr(x86::esi, off::frame_index), 1); });
    for (uint32_t site : {0x5DD8F9u, 0x5CF4ECu, 0x5E28A2u})
        place_code(site, [](x86::Assembler& a) { a.movsx(x86::eax, x86::word_ptr(x86::esi, off::subsequence)); });
    place_code(0x5E2539, [](x86::Assembler& a) { a.cmp(x86::dword_ptr(x86::esi, off::object_state), 5); });
    place_code(0x5EBEED, [](x86::Assembler& a) { a.mov(x86::byte_ptr(x86::esi, own::parasol_state), 5); });
    place_code(0x5E4C06, [](x86::Assembler& a) { a.mov(x86::ecx, x86::dword_ptr(x86::esi, off::owner)); });
    place_code(0x5E0690, [](x86::Assembler& a) { a.cmp(x86::word_ptr(x86::esi, own::waves_compare), x86::bp); });
    place_code(0x5DF9D3, [](x86::Assembler& a) { a.call(asmjit::imm(host::addr::game_routine_489610)); });
    place_code(0x5D4B6C, [](x86::Assembler& a) { a.movsx(x86::edx, x86::word_ptr(x86::esi, off::frame_tick)); });
    // The code after the brains-and-feet compare reads its flags: at or past the threshold at the
    // first address, below it at the other.
    place_flag_reader(0x5D28DB, x86::CondCode::kSignedGE);
    place_flag_reader(0x5D4B79, x86::CondCode::kSignedLT);
}

}  // namespace sim
