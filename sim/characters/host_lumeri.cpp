// The host code at lumeri's sites: the thrown edge's state store and range checks, the dancing
// star sword's call set-up, the immediates, and the runs and branches the options replace.
#include "hook/code_writer.h"
#include "host/characters/lumeri.h"
#include "host/object_fields.h"
#include "sim/characters/character_sites.h"
#include "sim/host/host_content.h"
#include "sim/runner/site_operands.h"

namespace sim {

namespace x86 = asmjit::x86;
namespace off = host::offsets;

namespace {

void push_u32(uint32_t immediate) { place_push_imm32(immediate, 0x1000); }
void push_u8(uint32_t immediate) { place_push_imm8(immediate, 2); }
// A run of host code the options empty: a state store, then nops to its end.
void run_of(uint32_t start, uint32_t length) {
    place_code(start, [&](x86::Assembler& a) {
        a.mov(x86::byte_ptr(x86::esi, off::object_state), 1);
        nop_until(a, start, start + length);
    });
}

}  // namespace

void place_lumeri_sites() {
    place_code(0x4FDFB0, [](x86::Assembler& a) { a.mov(x86::byte_ptr(x86::esi, off::lumeri::thrown_edge_state), x86::al); });
    for (uint32_t immediate : {0x5061D9u, 0x5061E3u})
        place_code(immediate - 2, [](x86::Assembler& a) { a.mov(x86::ax, 0x1F0); });
    // The sword's own set-up the persistence replaces (9 bytes).
    place_padded_code(0x505E41, 0x505E4A, [](x86::Assembler& a) {
        a.push(0);
        a.push(0);
        a.push(0);
    });
    push_u8(0x4EFD84);
    for (uint32_t immediate : {0x5000A8u, 0x5000AFu, 0x5000FCu, 0x500110u, 0x50015Du, 0x4FFF68u, 0x4FFF6Fu, 0x4FFFBCu,
                               0x4FFFD0u, 0x50001Du, 0x500C6Fu, 0x500C76u, 0x500CC3u, 0x500CD7u, 0x500D24u, 0x500B2Bu,
                               0x500B32u, 0x500B7Fu, 0x500B93u, 0x500BE0u})
        push_u32(immediate);
    // The host's range checks take eax up to 2 on; the thrown edge's default widens that to 3. The
    // code on either side of the jump reads the compare's flags: not above where it goes on, above
    // where it jumps.
    for (auto [site, above] : {std::pair{0x4F2AA5u, 0x4F2AB5u}, {0x4F31ECu, 0x4F31FCu}, {0x4F3A02u, 0x4F3A12u},
                               {0x4F41F5u, 0x4F4205u}}) {
        place_code(site, [site, above](x86::Assembler& a) {
            a.cmp(x86::eax, 2);
            a.ja(asmjit::imm(above));
            nop_until(a, site, site + 9);
        });
        place_flag_reader(site + 9, x86::CondCode::kUnsignedLE);
        place_flag_reader(above, x86::CondCode::kUnsignedGT);
    }
    for (uint32_t immediate : {0x4F2A0Du, 0x4F315Au, 0x4F3923u, 0x4F4109u, 0x4F7DE1u}) push_u8(immediate);
    run_of(0x506C34, 44);
    // The moves the disable options jump over begin with their own sequence checks.
    for (uint32_t site : {0x50124Du, 0x501103u, 0x501074u, 0x501413u, 0x501398u})
        place_code(site, [](x86::Assembler& a) { a.movsx(x86::eax, x86::word_ptr(x86::esi, off::sequence_id)); });
    for (uint32_t immediate : {0x5010DFu, 0x5010FAu, 0x501463u, 0x5014AAu, 0x5015CBu, 0x501612u, 0x501599u, 0x5015B4u,
                               0x501511u, 0x50152Cu, 0x501670u, 0x50168Bu, 0x5016DEu, 0x5016B0u, 0x5016CBu})
        push_u32(immediate);
    for (auto [start, length] : {std::pair{0x5015BDu, 13u}, {0x50158Bu, 13u}, {0x501507u, 9u}, {0x501666u, 9u},
                                 {0x5016D4u, 9u}, {0x5016A6u, 9u}})
        run_of(start, length);
}

}  // namespace sim
