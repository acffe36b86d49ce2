#include "sim/host/host_roster.h"

#include <cstring>

#include "hook/code_writer.h"
#include "sim/host/host_content.h"

namespace sim {

namespace x86 = asmjit::x86;
namespace sites = host::roster_sites;

namespace {

// The frame of the name routine: the table at esp + 0x134, its guard, and some room above.
constexpr uint32_t kLoadNamesFrame = sites::name_table_esp_offset + kNameTableBytes + kNameTableGuard + 0x20;
constexpr uint32_t kCopiedBytes = kNameTableBytes + kNameTableGuard;
constexpr uint32_t kSavedRegisters = 4;

}  // namespace

void place_roster_sites() {
    // A call in the host's start-up code that registration turns into `mov eax, imm32`.
    place_bytes(sites::startup_opcode, {0xE8, 0x00, 0x00, 0x00, 0x00});
    // Loop bounds over the 22 host characters: cmp esi, 22 | cmp edi, 22 | cmp ebx, 22.
    place_bytes(sites::count_bytes[0] - 2, {0x83, 0xFE, 0x16});
    place_bytes(sites::count_bytes[1] - 2, {0x83, 0xFF, 0x16});
    place_bytes(sites::count_bytes[2] - 2, {0x83, 0xFB, 0x16});
    // mov [esi+0x10], eax, which registration NOPs out.
    place_bytes(sites::nop_site, {0x89, 0x46, 0x10});

    place_code(kFighterForId, [](x86::Assembler& a) {
        asmjit::Label known = a.newLabel();
        a.push(x86::esi);
        a.push(x86::edi);
        a.mov(x86::edi, x86::dword_ptr(x86::esp, 12));
        nop_until(a, kFighterForId, sites::base_id_site);
        a.xor_(x86::esi, x86::esi);  // the site: 7 bytes
        a.mov(x86::eax, x86::dword_ptr(x86::edi));
        a.cmp(x86::eax, sites::last_host_id);
        a.jbe(known);  // the resume address
        a.xor_(x86::eax, x86::eax);
        a.bind(known);
        a.pop(x86::edi);
        a.pop(x86::esi);
        a.ret();
    });

    place_code(kLoadNames, [](x86::Assembler& a) {
        a.push(x86::ebx);
        a.push(x86::esi);
        a.push(x86::edi);
        a.push(x86::ebp);
        a.sub(x86::esp, kLoadNamesFrame);
        a.cld();
        a.lea(x86::edi, x86::ptr(x86::esp, sites::name_table_esp_offset));
        a.mov(x86::ecx, kNameTableBytes);
        a.mov(x86::al, kUnwrittenName);
        a.rep().stosb();
        a.mov(x86::ecx, kNameTableGuard);
        a.mov(x86::al, kGuardByte);
        a.rep().stosb();
        a.mov(x86::eax, 0x5A5A5A5A);
        nop_until(a, kLoadNames, sites::name_table_site);
        a.lea(x86::esi, x86::ptr(x86::esp, sites::name_table_esp_offset));  // the site: 7 bytes
        // The resume address: keep eax after the copy, copy the table and its guard out.
        a.mov(x86::edi, x86::dword_ptr(x86::esp, kLoadNamesFrame + 4 * kSavedRegisters + 4));
        a.mov(x86::dword_ptr(x86::edi, kCopiedBytes), x86::eax);
        a.mov(x86::ecx, kCopiedBytes);
        a.rep().movsb();
        a.add(x86::esp, kLoadNamesFrame);
        a.pop(x86::ebp);
        a.pop(x86::edi);
        a.pop(x86::esi);
        a.pop(x86::ebx);
        a.ret();
    });
}

uint32_t run_fighter_for_id(int32_t id) {
    static int32_t cell;
    cell = id;
    SiteResult r = call_by_convention(Convention::kCdecl, kFighterForId, {hook::address_of(&cell)});
    return r.reached ? r.regs.eax : 0xFFFFFFFF;
}

std::array<uint8_t, 16> NameTableCopy::entry(uint32_t id) const {
    std::array<uint8_t, 16> out{};
    std::memcpy(out.data(), table.data() + id * sites::name_entry_size, out.size());
    return out;
}

NameTableCopy run_load_names() {
    static uint8_t buffer[kCopiedBytes + 4];
    std::memset(buffer, 0, sizeof buffer);
    SiteResult r = call_by_convention(Convention::kCdecl, kLoadNames, {hook::address_of(buffer)});
    NameTableCopy copy;
    copy.reached = r.reached;
    copy.table.assign(buffer, buffer + kNameTableBytes);
    copy.guard.assign(buffer + kNameTableBytes, buffer + kCopiedBytes);
    std::memcpy(&copy.eax_after_site, buffer + kCopiedBytes, 4);
    return copy;
}

}  // namespace sim
