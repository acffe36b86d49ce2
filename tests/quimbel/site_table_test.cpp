// The site table as the character's data: its counts and sizes, which the arenas are sized by.
#include <gtest/gtest.h>

#include <map>

#include "quimbel/patch_sites.h"

namespace {

TEST(SiteTable, HoldsTheCharactersSitesWithTheirLengthsAndSavedBytes) {
    std::map<uint32_t, uint32_t> by_length;
    uint32_t all_bytes = 0;
    for (const auto& s : quimbel::all_sites()) {
        ++by_length[s.length];
        all_bytes += s.length;
    }
    const std::map<uint32_t, uint32_t> expected{{6, 181}, {7, 61}, {5, 36}, {8, 18}, {10, 17}, {18, 9}, {9, 7}, {12, 4},
                                                {11, 2},  {13, 2}, {32, 2}, {14, 1}, {19, 1}, {24, 1}};
    EXPECT_EQ(by_length, expected);
    EXPECT_EQ(all_bytes, 2449u);  // the saved bytes of all sites at once
    auto slot10 = quimbel::list_sites(quimbel::PatchListId::PlayerSlot10);
    uint32_t slot10_bytes = 0;
    for (uint32_t i = 0; i < slot10.count; ++i) slot10_bytes += quimbel::all_sites()[slot10.first + i].length;
    EXPECT_EQ(slot10_bytes, 1548u);  // the largest patched call's saved bytes
}

TEST(SiteTable, TheListsPartitionTheSitesAndFiveAreEmpty) {
    std::vector<int> owner(quimbel::kSiteCount, 0);
    uint32_t empty = 0;
    for (size_t l = 0; l < quimbel::kPatchListCount; ++l) {
        auto range = quimbel::list_sites(static_cast<quimbel::PatchListId>(l));
        empty += range.count == 0;
        for (uint32_t i = 0; i < range.count; ++i) ++owner.at(range.first + i);
    }
    EXPECT_EQ(empty, 5u);
    for (size_t i = 0; i < owner.size(); ++i) EXPECT_EQ(owner[i], 1) << "site " << i;
    EXPECT_EQ(quimbel::list_sites(quimbel::PatchListId::ObjectListSlot4).count, 111u);
    EXPECT_EQ(quimbel::all_sites()[quimbel::list_sites(quimbel::PatchListId::ObjectListSlot4).first].address, 0x6369B8u);
}

}  // namespace
