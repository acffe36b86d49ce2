/*
 * Lists the host code sites that Quimbel's four patch lists overwrite, each as a start address and
 * a byte count, and joins them into one numbered table. SiteRow is a plain address-and-length
 * pair, so each list is a brace-initialised constexpr array. kSiteCount adds the four list sizes:
 * 222 + 5 + 4 + 111 = 342. kAllSites is filled at compile time by a lambda that copies the lists
 * in a fixed order, so a site's index in kAllSites depends on where its list sits in that order
 * and where the site sits within its list.
 */
#pragma once
// Quimbel's patch sites in the host's Zandu code: host address and the number of bytes each site
// replaces, per patch list, in the order the list applies them.
#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>

namespace host::zandu {

// One patch site. It is an aggregate with no constructor, so the tables below can spell each row
// as {address, length} inside constant expressions.
struct SiteRow {
    // Host address of the first byte the site replaces. The smallest and largest starts in these
    // tables, 0x61DFF8 and 0x640ED7, are the kCodeFirst and kCodeLast bounds in quimbel_sites.h.
    uint32_t address;
    // Number of host bytes replaced from address onward. In these tables it ranges from 5 up to 32
    // (0x62BEDF and 0x62C040).
    uint32_t length;
};

// clang-format off
// Player slot 10, 222 sites, in apply order.
inline constexpr SiteRow kPlayerSlot10Sites[] = {
    {0x61DFF8, 7}, {0x630321, 6}, {0x61F63B, 6}, {0x62159D, 6}, {0x6214CD, 6}, {0x621574, 7},
    {0x621500, 7}, {0x621087, 6}, {0x620F25, 6}, {0x62108D, 9}, {0x621120, 6}, {0x621155, 7},
    {0x62114C, 7}, {0x6210FC, 6}, {0x6211D4, 7}, {0x6211CB, 7}, {0x620F50, 6}, {0x620EB7, 6},
    {0x621950, 6}, {0x624EDF, 7}, {0x628396, 9}, {0x6281BA, 7}, {0x62519F, 6}, {0x625564, 6},
    {0x625B2A, 6}, {0x625EEF, 6}, {0x626693, 6}, {0x626A4C, 6}, {0x62799C, 6}, {0x627D4C, 6},
    {0x6221DC, 6}, {0x6221E2, 7}, {0x622379, 5}, {0x622275, 7}, {0x622291, 6}, {0x6225C9, 5},
    {0x6225F1, 6}, {0x6225F7, 7}, {0x622720, 5}, {0x62268A, 7}, {0x6226A6, 6}, {0x622AA6, 6},
    {0x622AAC, 7}, {0x622BDF, 5}, {0x622B3D, 7}, {0x622B59, 6}, {0x622E91, 5}, {0x622EB9, 6},
    {0x622EBF, 7}, {0x622FE6, 5}, {0x622F50, 7}, {0x622F6C, 6}, {0x62336D, 7}, {0x623374, 5},
    {0x623409, 5}, {0x623389, 6}, {0x6236BB, 5}, {0x6236E3, 7}, {0x6236EA, 5}, {0x623776, 5},
    {0x6236FF, 6}, {0x623B8C, 6}, {0x623B92, 7}, {0x623CC7, 5}, {0x623C25, 7}, {0x623C41, 6},
    {0x623F98, 5}, {0x623FC0, 6}, {0x623FC6, 7}, {0x6240FB, 5}, {0x624059, 7}, {0x624075, 6},
    {0x624549, 6}, {0x62454F, 7}, {0x624692, 5}, {0x6245E4, 7}, {0x624600, 6}, {0x62496F, 5},
    {0x624997, 6}, {0x62499D, 7}, {0x624AE0, 5}, {0x624A32, 7}, {0x624A4E, 6}, {0x6221B8, 10},
    {0x622A82, 10}, {0x623349, 10}, {0x623B68, 10}, {0x624529, 6}, {0x62212A, 8}, {0x6229F1, 8},
    {0x6232BE, 8}, {0x623AD7, 8}, {0x62448F, 8}, {0x62983A, 6}, {0x62982D, 6}, {0x62BD75, 6},
    {0x62BC3F, 12}, {0x62BD9E, 6}, {0x62994F, 18}, {0x629AC4, 10}, {0x629F05, 18}, {0x62A076, 10},
    {0x62A49A, 18}, {0x62A654, 10}, {0x62AAB9, 18}, {0x62AC4D, 10}, {0x627021, 6}, {0x6273DA, 6},
    {0x6255AD, 6}, {0x62561C, 6}, {0x625F38, 6}, {0x625FA7, 6}, {0x626A95, 6}, {0x626B04, 6},
    {0x62741A, 6}, {0x627486, 6}, {0x627D8F, 6}, {0x627DF8, 6}, {0x61E712, 6}, {0x61E706, 6},
    {0x61E889, 6}, {0x61E87D, 6}, {0x629273, 6}, {0x629429, 6}, {0x62E37B, 6}, {0x62E337, 6},
    {0x62E2DB, 6}, {0x62E480, 5}, {0x62E572, 5}, {0x62E30A, 6}, {0x62FC0A, 6}, {0x62FBC6, 6},
    {0x62FB6A, 6}, {0x62FD0F, 5}, {0x62FE01, 5}, {0x62FB99, 6}, {0x62EBCB, 8}, {0x62EBD9, 8},
    {0x62EC6B, 8}, {0x62ECB2, 6}, {0x62F758, 9}, {0x62C4EB, 6}, {0x62C633, 7}, {0x62C538, 6},
    {0x62BEDF, 32}, {0x62C040, 32}, {0x62E969, 6}, {0x62C407, 6}, {0x62B1CA, 6}, {0x62B297, 6},
    {0x62B425, 6}, {0x62B4F0, 6}, {0x62B6EF, 6}, {0x62B7D4, 6}, {0x62B9BC, 6}, {0x62BAA7, 6},
    {0x62B1B2, 6}, {0x62B27F, 6}, {0x62B6D7, 6}, {0x62B7AE, 6}, {0x62B40F, 6}, {0x62B4DA, 6},
    {0x62B9A6, 6}, {0x62BA91, 6}, {0x62C859, 7}, {0x62CAA0, 7}, {0x62CD7A, 7}, {0x62D01A, 7},
    {0x62C84C, 7}, {0x62CD6D, 7}, {0x62C29A, 7}, {0x62C3E9, 7}, {0x62C3C9, 6}, {0x62C3A3, 6},
    {0x62F70A, 6}, {0x62F6E3, 6}, {0x62E691, 6}, {0x62E669, 5}, {0x62E67B, 7}, {0x62E6A5, 8},
    {0x62E1E1, 6}, {0x62F9FF, 6}, {0x62E1C9, 6}, {0x62F9E7, 6}, {0x62EEFA, 11}, {0x62EF72, 5},
    {0x62EF79, 7}, {0x62EF58, 10}, {0x62EF2B, 19}, {0x62EEEC, 8}, {0x62EF0C, 6}, {0x629967, 6},
    {0x629F1D, 6}, {0x629AB7, 7}, {0x62A06D, 7}, {0x62A647, 7}, {0x62AC40, 7}, {0x62D40A, 6},
    {0x62D36A, 5}, {0x62D17E, 6}, {0x62D7E7, 6}, {0x62D747, 5}, {0x62D55B, 6}, {0x62DBBC, 6},
    {0x62DB15, 5}, {0x62D93C, 6}, {0x62DFBF, 6}, {0x62DF18, 5}, {0x62DD0D, 6}, {0x6211BF, 6},
    {0x6219CF, 13}, {0x61EAFC, 6}, {0x61EEF5, 6}, {0x61F43C, 6}, {0x621713, 6}, {0x620429, 6},
    {0x61F109, 6}, {0x624E05, 8}, {0x624EFB, 6}, {0x624F03, 9}, {0x624E80, 6}, {0x621B74, 6},
};

// Player slot 15, 5 sites, in apply order.
inline constexpr SiteRow kPlayerSlot15Sites[] = {
    {0x63276A, 7}, {0x63282E, 6}, {0x632821, 6}, {0x6327A6, 6}, {0x6325F6, 6},
};

// Player slot 20, 4 sites, in apply order.
inline constexpr SiteRow kPlayerSlot20Sites[] = {
    {0x635B20, 9}, {0x635683, 7}, {0x635592, 7}, {0x635197, 7},
};

// Object-list slot 4, 111 sites, in apply order.
inline constexpr SiteRow kObjectListSlot4Sites[] = {
    {0x6369B8, 6}, {0x636A94, 7}, {0x636F68, 6}, {0x637044, 7}, {0x6363DB, 6}, {0x6363EC, 6},
    {0x636477, 9}, {0x63777B, 6}, {0x6375E5, 6}, {0x6375D6, 6}, {0x6380E7, 7}, {0x637F6A, 6},
    {0x637F7B, 6}, {0x638D31, 6}, {0x638DBC, 6}, {0x638F61, 6}, {0x638DAC, 6}, {0x63AF04, 6},
    {0x63AF15, 6}, {0x63A3FA, 6}, {0x6379E0, 7}, {0x63A4FC, 6}, {0x63A432, 5}, {0x63A390, 5},
    {0x636A88, 6}, {0x637038, 6}, {0x6377DA, 6}, {0x6380F0, 7}, {0x638FB4, 6}, {0x636B1F, 6},
    {0x636B19, 6}, {0x639899, 10}, {0x63986A, 6}, {0x6397B9, 13}, {0x6397ED, 10}, {0x63982E, 10},
    {0x639056, 6}, {0x6394AC, 7}, {0x6394EF, 7}, {0x639517, 6}, {0x63CA69, 6}, {0x63CA89, 6},
    {0x636CA9, 6}, {0x63D54B, 18}, {0x63D536, 7}, {0x63F075, 6}, {0x63F0CF, 5}, {0x63F0A9, 12},
    {0x63A574, 5}, {0x63B585, 10}, {0x63B6B4, 7}, {0x63B5A9, 6}, {0x63B62F, 10}, {0x63B771, 14},
    {0x63B8A4, 12}, {0x63B81F, 10}, {0x63A6CA, 6}, {0x63A7CC, 6}, {0x63A702, 5}, {0x63A660, 5},
    {0x63D36D, 18}, {0x63D355, 7}, {0x63D40C, 6}, {0x63D430, 8}, {0x63D43E, 8}, {0x63D426, 8},
    {0x63D3F4, 5}, {0x637B60, 6}, {0x637C20, 6}, {0x640ED7, 6}, {0x639BAF, 18}, {0x639DDF, 18},
    {0x639C25, 6}, {0x639E77, 6}, {0x639F3C, 7}, {0x639C8D, 7}, {0x639EDF, 7}, {0x639D03, 8},
    {0x639F78, 8}, {0x639D3D, 10}, {0x639FB2, 10}, {0x63BE7A, 6}, {0x63BD2A, 7}, {0x63BEAF, 6},
    {0x63BECF, 18}, {0x63A981, 6}, {0x63AAC7, 24}, {0x63A885, 5}, {0x63A9B4, 6}, {0x63EB9F, 9},
    {0x63EBCA, 5}, {0x63EC57, 6}, {0x63EB6C, 8}, {0x63EBB7, 6}, {0x63EB83, 6}, {0x63CE87, 6},
    {0x63CE99, 6}, {0x63CEAB, 6}, {0x63CEBD, 6}, {0x63CE8D, 6}, {0x63CEB1, 6}, {0x63CF31, 6},
    {0x63C827, 8}, {0x63C7A5, 6}, {0x63C861, 12}, {0x637CDF, 6}, {0x637D4F, 6}, {0x637DA1, 6},
    {0x63DE5C, 6}, {0x63DF0A, 11}, {0x63BEF8, 7},
};
// clang-format on

inline constexpr size_t kSiteCount = std::size(kPlayerSlot10Sites) + std::size(kPlayerSlot15Sites) +
                                     std::size(kPlayerSlot20Sites) + std::size(kObjectListSlot4Sites);

// Every site once, numbered 0..341: the player slot-10 list, then slot 15, slot 20 and object-list
// slot 4, each in its apply order.
inline constexpr std::array<SiteRow, kSiteCount> kAllSites = [] {
    // The {} gives every row a defined value before the copies, which constant evaluation
    // requires. Every element is then overwritten, because the four loops write exactly kSiteCount
    // rows.
    std::array<SiteRow, kSiteCount> all{};
    // Running write index. The array size is the sum of the same four std::size values, so after
    // the last loop n equals kSiteCount. Growing or shrinking a list changes both sides together.
    // Traced: slot 15 starts at index 222, slot 20 at 227, object-list slot 4 at 231, and its last
    // row is 341.
    size_t n = 0;
    // The order of these four loops fixes the numbering. Moving a loop, or inserting a row in an
    // earlier list, shifts the index of every later site.
    for (const auto& r : kPlayerSlot10Sites) all[n++] = r;
    for (const auto& r : kPlayerSlot15Sites) all[n++] = r;
    for (const auto& r : kPlayerSlot20Sites) all[n++] = r;
    // The object-list slot-4 rows come last, so its list is the one that can grow without
    // renumbering any player-slot site.
    for (const auto& r : kObjectListSlot4Sites) all[n++] = r;
    // The lambda is invoked on the spot, so kAllSites is a compile-time constant. A write past the
    // end would make the initialiser a non-constant expression and fail the build rather than
    // corrupt memory at run time.
    return all;
}();

}  // namespace host::zandu
