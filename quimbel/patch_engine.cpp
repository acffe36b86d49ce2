/*
 * Builds a trampoline for each site in the code pool and applies patch lists around host calls.
 * build_patch_trampolines copies each site's fragment, resolves its relocations, and appends a
 * jump back to the end of the site. It also records each site's address, length and trampoline,
 * then fills each PatchList with pointers into its list_sites range of records. run_patched makes
 * host code writable and applies the chosen lists' sites through PatchGuards. It runs the call,
 * restores the saved bytes in reverse order, and resets the protection. Records and lists are
 * statics in the code pool; clear_patch_lists empties them, so later calls patch nothing.
 */
#include "quimbel/patch_engine.h"

#include <array>
#include <cstdio>
#include <cstring>

#include "host/image.h"
#include "platform/win.h"
#include "quimbel/arena.h"

namespace quimbel {

namespace {

constexpr uint8_t kJmp = 0xE9;
constexpr uint8_t kNop = 0x90;
constexpr uint32_t kJmpLength = 5;

uint32_t u32(const void* p) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p)); }

void put_u32(uint8_t* at, uint32_t value) { std::memcpy(at, &value, 4); }

// Records lie in the code pool, which applies no alignment: read as bytes.
PatchRecord load(const PatchRecord* record) {
    PatchRecord r;
    std::memcpy(&r, record, sizeof r);
    return r;
}

// Built on first use, so the code pool exists before any record is stored.
PatchRecordArray& records() {
    static PatchRecordArray array(code_pool());
    return array;
}

std::array<PatchList, kPatchListCount>& lists() {
    static std::array<PatchList, kPatchListCount> all{
        PatchList(code_pool()), PatchList(code_pool()), PatchList(code_pool()), PatchList(code_pool()), PatchList(code_pool()),
        PatchList(code_pool()), PatchList(code_pool()), PatchList(code_pool()), PatchList(code_pool())};
    return all;
}

// Each failure kind is worth one line: a patched call runs every game tick.
bool unprotect_reported = false;
bool apply_reported = false;
bool reprotect_reported = false;

void report_once(bool& reported, const char* text, unsigned long error,
                 const char* consequence = "; the host method runs unpatched") {
    // Only the first failure of each kind prints; forget_reported_failures resets the flags.
    if (reported) return;
    reported = true;
    std::printf("Quimbel: %s (error %lu)%s\n", text, error, consequence);
    std::fflush(stdout);
}

}  // namespace

// With the site at 0x401000 and its trampoline at 0x500000, the jump's displacement is 0x500000 −
// 0x401005 = 0xFEFFB. The NOP fill pads the rest of the replaced range.
void PatchGuard::apply(PatchRecord* site) {
    const PatchRecord r = load(site);
    uint8_t* range = host::at<uint8_t>(r.address);
    // Space is reserved before any host byte changes, so if allocation throws, the site stays
    // untouched.
    saved = static_cast<uint8_t*>(scratch_arena().allocate(r.length));
    std::memcpy(saved, range, r.length);
    record = site;
    std::memset(range, kNop, r.length);
    range[0] = kJmp;
    put_u32(range + 1, u32(r.trampoline) - (r.address + kJmpLength));
}

// Needs the state set by apply; scratch space is handed back, so guards must be restored newest
// first.
void PatchGuard::restore() {
    const PatchRecord r = load(record);
    std::memcpy(host::at<uint8_t>(r.address), saved, r.length);
    scratch_arena().deallocate(saved);
    saved = nullptr;
}

const PatchRecordArray& patch_records() { return records(); }
const PatchList& patch_list(PatchListId list) { return lists()[static_cast<size_t>(list)]; }

bool build_patch_trampolines(const FragmentSet& fragments) {
    // Records already present mean the trampolines were built, so a second call rebuilds nothing.
    if (!records().empty()) return true;
    CodePool& pool = code_pool();
    auto sites = all_sites();
    records().reserve(kSiteCount);
    for (size_t i = 0; i < kSiteCount; ++i) {
        const PatchSiteRow& site = sites[i];
        const CodeFragment& f = fragments.fragments.at(fragments.site_fragment[i]);
        uint32_t length = static_cast<uint32_t>(f.bytes.size());
        auto* trampoline = static_cast<uint8_t*>(pool.allocate(length + kJmpLength));
        if (length != 0) std::memcpy(trampoline, f.bytes.data(), length);  // an empty fragment has no bytes
        // A rel32 counts from the end of its four bytes: a trampoline at 0x500000 with offset 1
        // targeting 0x401200 stores 0x401200 − 0x500005.
        for (const Relocation& r : f.relocations) put_u32(trampoline + r.offset, r.target - (u32(trampoline) + r.offset) - 4);
        trampoline[length] = kJmp;
        // Returns to the first host byte after the replaced range, so the host carries on as if
        // the site had run.
        put_u32(trampoline + length + 1, (site.address + site.length) - (u32(trampoline) + length) - kJmpLength);
        records().push_back({site.address, site.length, trampoline});
    }
    for (size_t l = 0; l < kPatchListCount; ++l) {
        // Each list covers a run of consecutive site numbers.
        SiteIndexRange range = list_sites(static_cast<PatchListId>(l));
        PatchList& list = lists()[l];
        list.reserve(range.count);
        for (uint32_t k = 0; k < range.count; ++k)
            list.push_back(static_cast<PatchRecord*>(records().address(range.first + k)));
    }
    std::printf("Internal memory used %lu/%lu\n", static_cast<unsigned long>(pool.used()),
                static_cast<unsigned long>(pool.capacity()));
    std::fflush(stdout);
    DWORD old = 0;
    if (!VirtualProtect(pool.start(), pool.capacity(), PAGE_EXECUTE_READWRITE, &old)) {
        std::printf("Quimbel: cannot make the trampolines executable (error %lu); the character plays as Zandu\n",
                    static_cast<unsigned long>(GetLastError()));
        std::fflush(stdout);
        // With empty lists, every patched call runs the plain host method.
        clear_patch_lists();
        return false;
    }
    ScratchArena& scratch = scratch_arena();
    if (!VirtualProtect(scratch.start(), scratch.capacity(), PAGE_EXECUTE_READWRITE, &old)) {
        // Nothing runs from the scratch arena; its protection only matters to the host's checks.
        std::printf("Quimbel: cannot change the scratch arena's protection (error %lu)\n",
                    static_cast<unsigned long>(GetLastError()));
        std::fflush(stdout);
    }
    return true;
}

void forget_reported_failures() { unprotect_reported = apply_reported = reprotect_reported = false; }

void clear_patch_lists() {
    records().clear();
    for (PatchList& list : lists()) list.clear();
}

void release_patch_tables() {
    // Lists first: they lie above the records in the pool.
    for (size_t l = kPatchListCount; l-- > 0;) lists()[l].release();
    records().release();
}

uint32_t run_patched(std::initializer_list<PatchListId> which, uint32_t (*call)(void*), void* context) noexcept {
    void* code = host::at(host::kCode.start);
    DWORD old_protection = 0;
    // On failure nothing is patched, and the call runs unpatched.
    if (!VirtualProtect(code, host::kCode.length, PAGE_EXECUTE_WRITECOPY, &old_protection)) {
        report_once(unprotect_reported, "cannot make the host code writable", static_cast<unsigned long>(GetLastError()));
        return call(context);
    }
    bool applied = false;
    {
        PatchGuardArray guards(scratch_arena());
        try {
            uint32_t total = 0;
            for (PatchListId id : which) total += patch_list(id).size();
            // The count is reserved first so push_back cannot throw once a site is patched; only
            // pushed guards need restoring.
            guards.reserve(total);
            for (PatchListId id : which) {
                for (PatchRecord* record : patch_list(id)) {
                    PatchGuard guard;
                    guard.apply(record);
                    guards.push_back(guard);  // reserved: never fails
                }
            }
            applied = true;
        } catch (...) {
            report_once(apply_reported, "cannot apply a patch list", 0);
        }
        uint32_t result = 0;
        // A partial application is never run: its guards are restored below, and the call then
        // runs unpatched at the end.
        if (applied) result = call(context);
        // Reverse order: a site patched twice (a nested call of the same list) gets its own bytes
        // back last, and the saved blocks leave the arena from the top down.
        for (uint32_t i = guards.size(); i-- > 0;) {
            PatchGuard guard = guards[i];
            guard.restore();
        }
        guards.release();
        if (!VirtualProtect(code, host::kCode.length, old_protection, &old_protection))
            report_once(reprotect_reported, "cannot restore the host code's protection",
                        static_cast<unsigned long>(GetLastError()), "");
        // After a full application the patched result is returned; otherwise control falls through
        // to an unpatched call.
        if (applied) return result;
    }
    return call(context);
}

}  // namespace quimbel
