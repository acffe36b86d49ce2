#include "vesk2/netplay/rollback_mod.h"

#include <cstring>
#include <cwchar>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "hook/code_writer.h"
#include "hook/stub.h"
#include "host/rollback_sites.h"
#include "vesk2/patch/patch_groups.h"
#include "vesk2/patch/stub_jump.h"
#include "vesk2/roster/roster.h"

namespace vesk2 {

uint32_t rollback_base = 0;
bool rollback_patched = false;
bool rollback_reorder_box_shown = false;
bool rollback_unsupported_box_shown = false;

namespace sites = host::rollback_sites;
namespace x86 = asmjit::x86;

namespace {

constexpr char kReorderText[] =
    "Place the line with `QELVeskRoll.dll` below `Vesk2.dll` module in Modstack config\nor\nUpdate your QELVeskRoll "
    "version";
constexpr wchar_t kModuleNameWide[] = L"QELVeskRoll.dll";

// The detour runs on whichever thread loads a library, the match start on the host's thread:
// both change the rollback-mod group and the base. Recursive: the module's export, called with
// the lock held, may itself load a library through the detour.
std::recursive_mutex rollback_mutex;

// Where the hooks go on, from the base (or module handle) at the time they were queued.
uint32_t character_id_resume = 0;
uint32_t id_compare_taken = 0;
uint32_t id_compare_resume = 0;
uint32_t capture_resume = 0;

uint8_t* at(uint32_t address) { return reinterpret_cast<uint8_t*>(static_cast<uintptr_t>(address)); }

// The bytes are readable and are the code this patch was written for.
bool code_matches(uint32_t address, const uint8_t* expected, uint32_t length) {
    MEMORY_BASIC_INFORMATION info{};
    if (address == 0 || VirtualQuery(at(address), &info, sizeof info) == 0 || info.State != MEM_COMMIT) return false;
    if (info.Protect == PAGE_NOACCESS) return false;
    uint32_t region_end = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(info.BaseAddress)) +
                          static_cast<uint32_t>(info.RegionSize);
    if (region_end - address < length) return false;
    return std::memcmp(at(address), expected, length) == 0;
}

// Shown without holding the lock: the box waits for the user.
void show_unsupported_box() {
    MessageBoxA(nullptr,
                "The rollback mod found in this process has other code at the places vesk2 patches; it is left as it is "
                "and may not see added characters.",
                nullptr, 0);
}

// --- hooks -------------------------------------------------------------------------------

uint32_t character_id_body(hook::RegFrame* f) noexcept {
    uint8_t* field = at(f->ebx + sites::player_character_id_field);
    uint8_t read = *field;
    Character mapped = base_id_for(static_cast<int8_t>(read));
    *field = static_cast<uint8_t>(mapped);
    f->eax = (f->eax & ~0xFFu) | read;
    f->edx = static_cast<uint32_t>(mapped);
    return character_id_resume;
}

uint32_t id_compare_body(hook::RegFrame* f) noexcept {
    if (f->eflags & hook::flags::zero) return id_compare_taken;
    f->eax = static_cast<uint32_t>(base_id_for(static_cast<int8_t>(f->eax & 0xFF)));
    return id_compare_resume;
}

struct RollbackStubs {
    std::unique_ptr<hook::Stub> character_id = hook::dispatch(&character_id_body, hook::nothing(), 0);
    std::unique_ptr<hook::Stub> id_compare = hook::dispatch(&id_compare_body, hook::nothing(), 0);
    // Runs inside the module's set-up: the base is the second word of the record at eax. Then
    // the two instructions the jump replaced.
    std::unique_ptr<hook::Stub> capture = hook::assembly([](x86::Assembler& a) {
        a.push(x86::ecx);
        a.mov(x86::ecx, x86::dword_ptr(x86::eax, sites::capture_base_eax_offset));
        a.mov(x86::dword_ptr(hook::address_of(&rollback_base)), x86::ecx);
        a.pop(x86::ecx);
        a.add(x86::esp, 8);
        a.test(x86::eax, x86::eax);
        a.jmp(x86::dword_ptr(hook::address_of(&capture_resume)));
    });
};

RollbackStubs& stubs() {
    static RollbackStubs s;
    return s;
}

bool ends_with_module_name(LPCWSTR name) {
    size_t length = std::wcslen(name);
    size_t suffix = std::wcslen(kModuleNameWide);
    return length >= suffix && std::wcscmp(name + (length - suffix), kModuleNameWide) == 0;
}

// Under the lock. False: the code there is not what the patch expects.
bool patch_locked() {
    rollback_mod_group.restore_all();
    RollbackStubs& s = stubs();
    uint32_t character_site = rollback_base + sites::character_id_offset;
    uint32_t compare_site = rollback_base + sites::id_compare_offset;
    if (rollback_base == 0 || !s.character_id || !s.id_compare ||
        !code_matches(character_site, sites::character_id_code, sites::character_id_length) ||
        !code_matches(compare_site, sites::id_compare_code, sites::id_compare_length))
        return false;
    character_id_resume = rollback_base + sites::character_id_resume;
    id_compare_taken = rollback_base + sites::id_compare_taken;
    id_compare_resume = rollback_base + sites::id_compare_resume;
    queue_jump(rollback_mod_group, character_site, s.character_id, sites::character_id_length);
    queue_jump(rollback_mod_group, compare_site, s.id_compare, sites::id_compare_length);
    rollback_mod_group.apply_all();
    return true;
}

// Under the lock: patches, or marks the message about unsupported code as due (once per process).
bool patch_or_report_locked(bool* show_unsupported) {
    if (patch_locked()) return true;
    *show_unsupported = !rollback_unsupported_box_shown;
    rollback_unsupported_box_shown = true;
    return false;
}

}  // namespace

Character base_id_for(Character id) noexcept {
    if (id < kHostCharacterCount) return id;
    auto record = roster.find(id);
    return record == roster.end() ? 0 : record->second.base_id;
}

void patch_rollback_module() {
    bool show = false;
    {
        std::lock_guard<std::recursive_mutex> lock(rollback_mutex);
        patch_or_report_locked(&show);
    }
    if (show) show_unsupported_box();
}

bool detect_rollback_mod() {
    bool show_reorder = false, show_unsupported = false, patched = false;
    {
        std::lock_guard<std::recursive_mutex> lock(rollback_mutex);
        if (rollback_patched) return false;
        HMODULE module = GetModuleHandleA(sites::module_name);
        if (module != nullptr) {
            FARPROC base_of = rollback_base != 0 ? nullptr : GetProcAddress(module, sites::base_export);
            if (rollback_base != 0 || base_of != nullptr) {
                rollback_patched = true;
                if (base_of != nullptr) rollback_base = reinterpret_cast<uint32_t(__cdecl*)()>(base_of)();
                patched = patch_or_report_locked(&show_unsupported);
            } else {
                // The box would block the host at every match start: once per process is enough.
                show_reorder = !rollback_reorder_box_shown;
                rollback_reorder_box_shown = true;
            }
        } else {
            rollback_base = hook::address_of(GetModuleHandleA(sites::plain_module_name));
            if (rollback_base != 0) {
                rollback_patched = true;
                patched = patch_or_report_locked(&show_unsupported);
            }
        }
    }
    if (show_reorder) MessageBoxA(nullptr, kReorderText, nullptr, 0);
    if (show_unsupported) show_unsupported_box();
    return patched;
}

void on_library_loaded(LPCWSTR name, HMODULE module) {
    if (name == nullptr || module == nullptr || !ends_with_module_name(name)) return;
    if (GetProcAddress(module, sites::base_export) != nullptr) return;
    std::lock_guard<std::recursive_mutex> lock(rollback_mutex);
    uint32_t handle = hook::address_of(module);
    uint32_t site = handle + sites::capture_offset;
    RollbackStubs& s = stubs();
    // A release with other set-up code is left alone; the match start then asks for an update.
    if (!s.capture || !code_matches(site, sites::capture_code, sites::capture_length)) return;
    capture_resume = handle + sites::capture_resume;
    queue_jump(rollback_mod_group, site, s.capture, sites::capture_length);
    rollback_mod_group.apply_all();
}

void remove_rollback_patches() {
    std::lock_guard<std::recursive_mutex> lock(rollback_mutex);
    rollback_mod_group.restore_all();
}

}  // namespace vesk2
