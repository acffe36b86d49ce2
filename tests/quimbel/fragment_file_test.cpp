// The fragment file: what a complete file yields, and every way a file is refused.
#include <gtest/gtest.h>

#include <functional>

#include "fragment_file_builder.h"
#include "host/quimbel_patch_sites.h"
#include "quimbel/arena.h"
#include "quimbel/fragment_file.h"

namespace {

using quimbel_test::FragmentAssembler;
using quimbel_test::FragmentFileBuilder;
using quimbel_test::TestFragment;
namespace x86 = asmjit::x86;

// The builder writes sites last first, yet the parser maps this address to site 0, so the test
// below sees its fragment at site_fragment[0].
constexpr uint32_t kFirstSite = 0x61DFF8;  // player slot 10, 7 bytes
constexpr uint32_t kRandom = 0x4099F0;

// Wraps the string's bytes as a span of uint8_t without copying; on refusal the parser leaves its
// reason in error, and the tests match that text.
std::optional<quimbel::FragmentSet> parse(const std::string& bytes, std::string& error) {
    return quimbel::parse_fragment_file(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()), error);
}

// Pushes one argument, calls the host routine through a placeholder and relocation, then drops the
// argument itself, so the relocation sits right after the 0xE8 byte.
TestFragment call_random() {
    return FragmentAssembler::build([](x86::Assembler& a, FragmentAssembler& f) {
        a.push(17);
        f.call(kRandom);
        a.add(x86::esp, 4);
    });
}

TEST(FragmentFile, ACompleteFileGivesEachSiteItsFragment) {
    FragmentFileBuilder file;
    uint32_t random = file.add(call_random());
    file.assign(kFirstSite, random);
    std::string error;
    auto set = parse(file.bytes(), error);
    ASSERT_TRUE(set) << error;
    // The builder's empty fragment 0 plus the one added, so random is 1.
    ASSERT_EQ(set->fragments.size(), 2u);
    EXPECT_EQ(set->site_fragment[0], random);  // site 0 is the first of player slot 10
    EXPECT_EQ(set->site_fragment[1], 0u);
    ASSERT_EQ(set->fragments[random].relocations.size(), 1u);
    EXPECT_EQ(set->fragments[random].relocations[0].target, kRandom);
    // Each of the 342 sites gets a 5-byte jump back; only kFirstSite carries code, so that
    // fragment's bytes are counted once and fragment 0 adds nothing.
    EXPECT_EQ(set->trampoline_bytes(), 342u * 5 + set->fragments[random].bytes.size());
}

// A case may change the builder before it serializes, corrupt the serialized bytes, or both; error
// is a substring the parser's message must contain.
struct Refusal {
    const char* name;
    std::function<void(FragmentFileBuilder&)> change;  // on the builder
    std::function<void(std::string&)> corrupt;          // on the bytes
    const char* error;
};

// Offsets in a file whose only fragment is the empty one.
constexpr size_t kFragmentCountAt = 12;
// Magic 8 bytes, version at 8, fragment count at 12, then fragment 0's size at 16 and relocation
// count at 20 with nothing after them, so the site count lands at 24.
constexpr size_t kSiteCountAt = 24;
// Each entry is address, length and fragment index, 4 bytes each, so the second entry starts at
// 40.
constexpr size_t kFirstEntryAt = 28;

// Overwrites 4 bytes in place, in the same host byte order that FragmentFileBuilder::put writes.
void put(std::string& s, size_t at, uint32_t v) { std::memcpy(s.data() + at, &v, 4); }

TEST(FragmentFile, RefusesEveryInconsistentFile) {
    // Adds the fragment and assigns it to kFirstSite, so the parser checks that fragment rather
    // than leaving it unused.
    auto with_fragment = [](TestFragment f) { return [f](FragmentFileBuilder& b) { b.assign(kFirstSite, b.add(f)); }; };
    TestFragment no_placeholder = call_random();
    // The relocation offset points at the first placeholder byte, so zeroing it breaks DE AD BE
    // EF.
    no_placeholder.bytes[no_placeholder.relocations[0].first] = 0;
    TestFragment outside = call_random();
    // A relocation needs 4 bytes; starting 3 from the end, it runs past the fragment.
    outside.relocations[0].first = static_cast<uint32_t>(outside.bytes.size() - 3);  // three bytes left
    TestFragment not_a_branch = call_random();
    // Replaces the 0xE8 just before the relocation with a nop.
    not_a_branch.bytes[not_a_branch.relocations[0].first - 1] = 0x90;
    // lea eax, [ecx + disp32]: its ModRM byte 0x81 looks like the second byte of a conditional jump.
    TestFragment lea;
    lea.bytes = {0x8D, 0x81, 0xDE, 0xAD, 0xBE, 0xEF};
    // The relocation follows 0x8D 0x81; 0x81 alone matches 0x8x, and only the missing 0x0F before
    // it makes this no branch.
    lea.relocations = {{2, kRandom}};
    TestFragment data_target = call_random();
    // A target the expected error places outside the host's code.
    data_target.relocations[0].second = 0x85882C;
    TestFragment twice = call_random();
    // The second relocation starts 2 bytes into the first one's 4, so their ranges overlap.
    twice.relocations.push_back({twice.relocations[0].first + 2, kRandom});
    TestFragment huge;
    // kTrampolineRoom bytes of code alone fill the pool, leaving no room for the 342 jumps back.
    huge.bytes.assign(quimbel::kTrampolineRoom, 0x90);

    // Worked sizes for the relocation-count case: the unchanged file is 28 + 4 + 342 × 12 = 4132
    // bytes, so 4108 follow offset 24; (4108 / 8) + 1 = 514 relocations need 4112.
    const Refusal cases[] = {
        {"magic", nullptr, [](std::string& s) { s[0] = 'X'; }, "not a fragment file"},
        {"version", nullptr, [](std::string& s) { put(s, 8, 2); }, "unsupported fragment file version 2"},
        {"no fragments", nullptr, [](std::string& s) { put(s, kFragmentCountAt, 0); }, "fragment count 0"},
        {"truncated fragment", nullptr, [](std::string& s) { put(s, 16, 100000); }, "fragment 0: the file ends inside it"},
        // One relocation more than the rest of the file could hold.
        {"relocation count", nullptr,
         [](std::string& s) { put(s, 20, static_cast<uint32_t>((s.size() - kSiteCountAt) / 8 + 1)); },
         "fragment 0: the file ends inside it"},
        {"more fragments than sites", [](FragmentFileBuilder& b) { b.fragments.resize(343); }, nullptr,
         "fragment count 343 is not between 1 and 342"},
        {"placeholder", with_fragment(no_placeholder), nullptr, "does not hold DE AD BE EF"},
        {"relocation outside", with_fragment(outside), nullptr, "lies outside its"},
        {"not after a branch", with_fragment(not_a_branch), nullptr, "follows no call, jump or conditional jump"},
        {"0x8x without 0x0F", with_fragment(lea), nullptr, "follows no call, jump or conditional jump"},
        {"target outside code", with_fragment(data_target), nullptr, "targets 0x85882C, outside the host's code"},
        {"overlapping relocations", with_fragment(twice), nullptr, "overlap"},
        {"site count", nullptr, [](std::string& s) { put(s, kSiteCountAt, 341); }, "site count 341"},
        {"unknown site", nullptr, [](std::string& s) { put(s, kFirstEntryAt, 0x61DFF9); }, "site 0x61DFF9/7 is not one of"},
        {"wrong length", nullptr, [](std::string& s) { put(s, kFirstEntryAt + 4, 5); }, "is not one of the character's sites"},
        {"site twice", nullptr,
         [](std::string& s) { s.replace(kFirstEntryAt + 12, 12, s.substr(kFirstEntryAt, 12)); }, "is given twice"},
        {"fragment index", nullptr, [](std::string& s) { put(s, kFirstEntryAt + 8, 1); }, "names fragment 1 of 1"},
        {"truncated sites", nullptr, [](std::string& s) { s.resize(s.size() - 1); }, "ends inside the site entries"},
        {"a trailing byte", nullptr, [](std::string& s) { s.push_back(0); }, "1 byte follows the site entries"},
        {"trailing bytes", nullptr, [](std::string& s) { s.append(2, 0); }, "2 bytes follow the site entries"},
        {"trampolines too big", with_fragment(huge), nullptr, "the code pool holds 12354"},
    };
    // Each case starts from a fresh builder, so no change or corruption carries over to the next
    // case.
    for (const Refusal& c : cases) {
        FragmentFileBuilder file;
        if (c.change) c.change(file);
        std::string bytes = file.bytes();
        if (c.corrupt) c.corrupt(bytes);
        std::string error;
        EXPECT_FALSE(parse(bytes, error)) << c.name;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.name << ": " << error;
    }
}

TEST(FragmentFile, TheLargestFileIsAcceptedAndOneByteMoreIsNot) {
    // A fragment of its own for every site, the most fragments a file may have. 341 of 31 bytes
    // and one of 73: 10,644 fragment bytes plus 342 jumps back = 12,354, the pool exactly.
    FragmentFileBuilder file;
    TestFragment fill;
    fill.bytes.assign(31, 0x90);
    // Replaces the empty fragment 0 as well, so every one of the 342 fragments is filled and site
    // i gets fragment i below.
    file.fragments.assign(quimbel::kSiteCount, fill);
    file.fragments[0].bytes.assign(73, 0x90);
    for (uint32_t i = 0; i < quimbel::kSiteCount; ++i) file.assign(host::zandu::kAllSites[i].address, i);
    std::string error;
    auto set = parse(file.bytes(), error);
    ASSERT_TRUE(set) << error;
    EXPECT_EQ(set->fragments.size(), quimbel::kSiteCount);
    EXPECT_EQ(set->site_fragment[quimbel::kSiteCount - 1], quimbel::kSiteCount - 1);
    EXPECT_EQ(set->trampoline_bytes(), quimbel::kTrampolineRoom);
    // One more byte takes the total to 12,355, one past the pool.
    file.fragments[0].bytes.push_back(0x90);
    EXPECT_FALSE(parse(file.bytes(), error));
    EXPECT_NE(error.find("the trampolines need 12355 bytes"), std::string::npos) << error;
}

}  // namespace
