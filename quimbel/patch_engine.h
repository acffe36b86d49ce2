#pragma once
// The scoped code-patch engine: one trampoline per site, built once at module load; a patched call
// writes the jumps of its lists into host code, runs one host method and takes them out again, so
// between calls the host code is byte for byte what it was.
#include <cstdint>
#include <initializer_list>
#include <type_traits>

#include "quimbel/arena_array.h"
#include "quimbel/fragment_file.h"
#include "quimbel/patch_sites.h"

namespace quimbel {

struct PatchRecord {
    uint32_t address;
    uint32_t length;
    uint8_t* trampoline;
};
static_assert(sizeof(PatchRecord) == 12);

using PatchRecordArray = ArenaArray<PatchRecord, 357913941>;
using PatchList = ArenaArray<PatchRecord*, 0x3FFFFFFF>;

// One applied site during a patched call: the record and the host bytes it replaced.
struct PatchGuard {
    PatchRecord* record = nullptr;
    uint8_t* saved = nullptr;

    // Saves the host range in the scratch arena, fills it with 0x90 and writes the jump to the
    // trampoline. The code range must be writable. Throws std::bad_alloc before writing anything.
    void apply(PatchRecord* site);
    // Puts the saved bytes back and releases them.
    void restore();
};
static_assert(sizeof(PatchGuard) == 8);

using PatchGuardArray = ArenaArray<PatchGuard, 0x1FFFFFFF>;

const PatchRecordArray& patch_records();
const PatchList& patch_list(PatchListId list);

// Module attach: relocates every site's fragment into its trampoline, builds the nine lists and
// makes both arenas executable. False (lists left empty, reported) when the pool cannot be made
// executable.
bool build_patch_trampolines(const FragmentSet& fragments);
// Module detach: empties the record array and every list without releasing or writing anything.
void clear_patch_lists();
// Gives the arrays' blocks back to the code pool, as the static destructors do at exit; a test
// attaches again after it.
void release_patch_tables();

// Runs `call` with the records of `lists` applied, in order. When the host code cannot be made
// writable, or applying fails, the host method runs unpatched and the failure is reported once.
// Never throws.
uint32_t run_patched(std::initializer_list<PatchListId> lists, uint32_t (*call)(void* context), void* context) noexcept;

// Failures are reported once per process; a test forgets the reports to see them again.
void forget_reported_failures();

template <class F>
uint32_t patched_call(std::initializer_list<PatchListId> lists, F&& f) noexcept {
    using Fn = std::remove_reference_t<F>;
    return run_patched(
        lists, [](void* c) -> uint32_t { return (*static_cast<Fn*>(c))(); }, &f);
}

}  // namespace quimbel
