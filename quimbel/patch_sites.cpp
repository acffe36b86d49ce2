/*
 * Holds the table of the 342 patch sites in the host's Zandu code and says which run of that table
 * each patch list covers. list_sites assumes the host's combined table holds the player slot 10
 * sites first, then slot 15, slot 20 and object-list slot 4, and turns the per-list counts into
 * starting offsets in that order. A compile-time check rejects any site outside the code range,
 * shorter than a jump, or sharing a byte with another. list_name gives each of the nine lists a
 * readable name.
 */
#include "quimbel/patch_sites.h"

#include "host/quimbel_patch_sites.h"
#include "host/quimbel_sites.h"

namespace quimbel {

namespace {

using host::zandu::kObjectListSlot4Sites;
using host::zandu::kPlayerSlot10Sites;
using host::zandu::kPlayerSlot15Sites;
using host::zandu::kPlayerSlot20Sites;

constexpr size_t kSlot10Count = std::size(kPlayerSlot10Sites);
constexpr size_t kSlot15Count = std::size(kPlayerSlot15Sites);
constexpr size_t kSlot20Count = std::size(kPlayerSlot20Sites);
constexpr size_t kSlot4Count = std::size(kObjectListSlot4Sites);
// The counts are fixed here, so a change in the host table's size fails the build instead of
// silently shifting the list ranges.
static_assert(kSlot10Count == 222 && kSlot15Count == 5 && kSlot20Count == 4 && kSlot4Count == 111);
static_assert(kSiteCount == 342);

constexpr const auto& kSites = host::zandu::kAllSites;

// Every site starts inside Zandu's code, replaces at least the five bytes of a jump, and no two
// sites share a byte: a patched call writes each site's jump without touching another site.
constexpr bool sites_are_sound() {
    // Every pair is compared once; the check runs only at compile time.
    for (size_t i = 0; i < kSiteCount; ++i) {
        const PatchSiteRow& a = kSites[i];
        if (a.address < host::zandu::kCodeFirst || a.address > host::zandu::kCodeLast) return false;
        if (a.length < 5 || !host::kCode.contains(a.address, a.length)) return false;
        for (size_t j = i + 1; j < kSiteCount; ++j) {
            const PatchSiteRow& b = kSites[j];
            // Half-open ranges overlap exactly when each starts before the other ends: a site at
            // 0x100 of length 5 and one at 0x104 overlap, since 0x100 < 0x104 + length and 0x104 <
            // 0x105.
            if (a.address < b.address + b.length && b.address < a.address + a.length) return false;
        }
    }
    return true;
}
static_assert(sites_are_sound(), "a patch site lies outside Zandu's code or overlaps another");

}  // namespace

std::span<const PatchSiteRow> all_sites() { return kSites; }

SiteIndexRange list_sites(PatchListId list) {
    // Worked offsets: slot 15 starts at 222, slot 20 at 227, slot 4 at 231, and 231 + 111 = 342,
    // the whole table.
    constexpr uint32_t slot15 = kSlot10Count;
    constexpr uint32_t slot20 = slot15 + kSlot15Count;
    constexpr uint32_t slot4 = slot20 + kSlot20Count;
    switch (list) {
        case PatchListId::PlayerSlot10: return {0, kSlot10Count};
        case PatchListId::PlayerSlot15: return {slot15, kSlot15Count};
        case PatchListId::PlayerSlot20: return {slot20, kSlot20Count};
        case PatchListId::ObjectListSlot4: return {slot4, kSlot4Count};
        // The five lists without sites all get the empty range {0, 0}.
        default: return {0, 0};
    }
}

const char* list_name(PatchListId list) {
    switch (list) {
        case PatchListId::ObjectListSlot4: return "object-list slot 4";
        case PatchListId::ObjectListSlot1: return "object-list slot 1";
        case PatchListId::PlayerSlot10: return "player slot 10";
        case PatchListId::PlayerSlot15: return "player slot 15";
        case PatchListId::PlayerSlot17: return "player slot 17";
        case PatchListId::PlayerSlot20: return "player slot 20";
        case PatchListId::PlayerSlot22: return "player slot 22";
        case PatchListId::PlayerSlot23: return "player slot 23";
        case PatchListId::PlayerSlot24: return "player slot 24";
    }
    // Reached only for a value outside the nine enumerators.
    return "?";
}

}  // namespace quimbel
