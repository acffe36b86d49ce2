/*
 * Builds an executable image holding the rollback module's set-up code, character-id read and id
 * compare at their site offsets, registers it as an in-process module, and runs each piece alone
 * through run_site. Where the read and compare sit depends on the file name: for VeskRoll.dll they
 * sit at the handle, and for any other name one image size further on in the same allocation. Both
 * branches after the compare jump to one end address, and only the taken one leaves a mark in ecx.
 * The static player object, set-up record and exported base are shared by all loaded modules, and
 * each run refills what it reads.
 */
#include "sim/programs/rollback_module.h"

#include <cstring>
#include <vector>

#include "hook/code_writer.h"
#include "host/rollback_sites.h"
#include "platform/linux/test_control.h"
#include "sim/host/host_content.h"
#include "sim/runner/site_runner.h"

namespace sim {

namespace x86 = asmjit::x86;
namespace sites = host::rollback_sites;

namespace {

// Bytes of one image. With the other layout the allocation is twice this, with the code image
// right after the handle image.
constexpr uint32_t kImageSize = 0x20000;
// A QELVeskRoll.dll's code runs from this far past its handle, in the same allocation.
constexpr uint32_t kCodeDistance = kImageSize;
// Where each path of the module's code ends up, so that one run can tell them apart.
constexpr uint32_t kEndOfRun = 0x1F000;
// The value the taken branch puts in ecx. run_id_compare reads a jump from it, since ecx enters
// the run as 0.
constexpr uint32_t kTakenMark = 0x7A4E;
// The player object and the set-up record the runs hand the module.
uint8_t player[0x400];
// Word 1 is the base the set-up code is handed; word 0 is set to 0 before each run.
uint32_t setup_record[2];

// What the export answers. Only a load that asks for the export sets it, so it follows the most
// recent such module.
uint32_t export_base = 0;

uint32_t __attribute__((cdecl)) get_module_base_address() { return export_base; }

// Matches only the file name: everything after the last backslash or slash, with ASCII letters
// lowered, compared with veskroll.dll. So "C:\Mods\VESKROLL.DLL" gives true and "QELVeskRoll.dll"
// gives false.
bool runs_from_its_handle(const std::wstring& path) {
    size_t slash = path.find_last_of(L"\\/");
    std::wstring name = path.substr(slash == std::wstring::npos ? 0 : slash + 1);
    for (wchar_t& c : name)
        if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
    return name == L"veskroll.dll";
}

// Recovers the layout from the module itself: base equal to image means the code sits at the
// handle. The result has to match the size load_rollback_module allocated.
uint32_t allocation_size(const RollbackModule& module) {
    return module.base == module.image ? kImageSize : kCodeDistance + kImageSize;
}

}  // namespace

RollbackModule load_rollback_module(const std::wstring& path, bool with_base_export, bool other_code) {
    bool at_handle = runs_from_its_handle(path);
    uint32_t size = at_handle ? kImageSize : kCodeDistance + kImageSize;
    void* image = VirtualAlloc(nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_EXECUTE_READWRITE);
    RollbackModule module;
    // On failure the module stays empty, with a null handle that unload_rollback_module skips.
    if (image == nullptr) return module;
    // Bytes that no site fills are int3, so a stray jump traps instead of running on.
    std::memset(image, 0xCC, size);
    uint32_t handle = hook::address_of(image);
    // Example: a handle of 0x10000000 gives a base of 0x10020000, unless the name is VeskRoll.dll.
    uint32_t base = at_handle ? handle : handle + kCodeDistance;
    // The set-up code sits at the handle in both layouts; only the read and the compare move with
    // base.
    place_bytes(handle + sites::capture_offset,
                std::vector<uint8_t>(sites::capture_code, sites::capture_code + sites::capture_length));
    std::vector<uint8_t> read(sites::character_id_code, sites::character_id_code + sites::character_id_length);
    if (other_code) read[1] = 0x8B;  // mov al, [ebx+...] becomes another register
    place_bytes(base + sites::character_id_offset, read);
    place_bytes(base + sites::id_compare_offset,
                std::vector<uint8_t>(sites::id_compare_code, sites::id_compare_code + sites::id_compare_length));
    // The two ways on from the compare end in the same place, the taken branch marking ecx.
    place_code(base + sites::id_compare_resume, [base](x86::Assembler& a) { a.jmp(asmjit::imm(base + kEndOfRun)); });
    place_code(base + sites::id_compare_taken, [base](x86::Assembler& a) {
        a.mov(x86::ecx, kTakenMark);
        a.jmp(asmjit::imm(base + kEndOfRun));
    });
    DWORD old = 0;
    // All code is in place before the image becomes read and execute only.
    VirtualProtect(image, size, PAGE_EXECUTE_READ, &old);

    kr::winsim::InProcessModule registration;
    registration.path = path;
    registration.image = image;
    if (with_base_export) {
        // Set only here, so a module loaded without the export leaves the previous value in place.
        export_base = base;
        registration.exports["GetModuleBaseAddress"] = reinterpret_cast<void*>(&get_module_base_address);
    }
    module.handle = kr::winsim::register_module(std::move(registration));
    module.image = handle;
    module.base = base;
    return module;
}

void unload_rollback_module(const RollbackModule& module) {
    if (module.handle == nullptr) return;
    kr::winsim::unregister_module(module.handle);
    // MEM_RELEASE with size 0 frees the whole allocation from its start, the handle, which covers
    // both layouts.
    VirtualFree(host::at(module.image), 0, MEM_RELEASE);
}

std::vector<uint8_t> rollback_image(const RollbackModule& module) {
    // Copies allocation_size bytes from the handle, so with the other layout the code at base is
    // included.
    const auto* p = host::at<const uint8_t>(module.image);
    return std::vector<uint8_t>(p, p + allocation_size(module));
}

bool run_rollback_setup(const RollbackModule& module, uint32_t base) {
    // The record is refilled on each run: word 0 is zero and word 1 is the base under test.
    setup_record[0] = 0;
    setup_record[1] = base;
    SiteRun run;
    run.entry = module.image + sites::capture_offset;
    run.resume = module.image + sites::capture_resume;
    // eax, ebx and ecx get distinctive values, and the check after the run expects to find them
    // unchanged.
    run.regs.eax = hook::address_of(setup_record);
    run.regs.ebx = 0xB0B0B0B0;
    run.regs.ecx = 0xC0C0C0C0;
    run.stack = {0, 0};  // the two words the set-up code takes off
    // Success also needs esp 8 above its entry value (both stack words taken off) and the zero
    // flag (0x40) clear.
    SiteResult r = run_site(run);
    // The module goes on with its own registers; only esp and the flags of the test changed.
    return r.reached && r.regs.esp == r.entry_esp + 8 && (r.regs.eflags & 0x40) == 0 &&
           r.regs.eax == hook::address_of(setup_record) && r.regs.ebx == 0xB0B0B0B0 && r.regs.ecx == 0xC0C0C0C0;
}

CharacterIdRead run_character_id_read(const RollbackModule& module, uint8_t id, uint32_t eflags) {
    // The whole player object is zeroed on each run, so only the id byte differs between runs.
    std::memset(player, 0, sizeof player);
    player[sites::player_character_id_field] = id;
    SiteRun run;
    run.entry = module.base + sites::character_id_offset;
    run.resume = module.base + sites::character_id_resume;
    run.regs.ebx = hook::address_of(player);
    // The low byte is clear and the upper bytes are set, so the result shows which parts of eax
    // the read wrote.
    run.regs.eax = 0xAAAAAA00;
    run.regs.eflags = eflags;
    SiteResult r = run_site(run);
    CharacterIdRead out;
    out.flags = r.flags();
    // The run counts only if ebx still points at the player afterwards.
    out.reached = r.reached && r.regs.ebx == hook::address_of(player);
    out.edx = r.regs.edx;
    out.eax = r.regs.eax;
    // Read back after the run, to show whether the code wrote the player's byte.
    out.player_byte = player[sites::player_character_id_field];
    return out;
}

IdCompare run_id_compare(const RollbackModule& module, uint8_t al, bool zero_flag) {
    SiteRun run;
    run.entry = module.base + sites::id_compare_offset;
    // Both paths after the compare end at base + kEndOfRun, so one resume address covers either.
    run.resume = module.base + kEndOfRun;
    // Example: an al of 0x12 gives an eax of 0x55555512.
    run.regs.eax = 0x55555500u | al;
    // 0x202 is the default flags; 0x40 adds the zero flag.
    run.regs.eflags = 0x202 | (zero_flag ? 0x40 : 0);
    SiteResult r = run_site(run);
    IdCompare out;
    out.reached = r.reached;
    // ecx enters as 0, so only the taken branch makes it equal the mark.
    out.jumped = r.regs.ecx == kTakenMark;
    out.eax = r.regs.eax;
    return out;
}

}  // namespace sim
