// Reading and writing ".pat" files made by the independent builder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "tests/nextvesk/pattern_test_support.h"

namespace {

using Pattern_Tools::PatternData;
using namespace pat_test;

struct Variant {
    const char* name;
    uint8_t version;
    uint8_t data_format;
    int boxes;
    bool second_box;
    friend void PrintTo(const Variant& v, std::ostream* os) { *os << v.name; }
};

// A file in the order the writer produces: ascending ids, each sequence followed by its further
// subsequences, mappings between them by id, every record reachable.
std::vector<uint8_t> sorted_file(const Variant& v) {
    PatBuilder b;
    b.header(v.version, {"data/character/x/stand000.bmp", std::string(128, 'n'), ""});
    b.entry_count(7);
    uint32_t seed = 1;
    auto frames = [&](int n) {
        std::vector<FrameValues> list;
        for (int k = 0; k < n; ++k) list.push_back(sample_frame(seed++, v.data_format, v.boxes, v.second_box));
        return list;
    };
    b.subsequence(0, 1, 2, 1, frames(2), v.version);
    b.subsequence(-2, 3, 4, 0, frames(1), v.version);
    b.mapping(3, 0);
    b.subsequence(5, 60000, 7, 0, frames(0), v.version);
    b.subsequence(-2, 8, 9, 1, frames(3), v.version);
    b.subsequence(-2, 10, 11, 0, frames(1), v.version);
    b.mapping(9, 5);
    return b.bytes;
}

// A writer that is not a MemoryStream: serialize then goes through the writer's own interface.
class ByteWriter final : public nextvesk::IWriter {
public:
    std::vector<uint8_t> bytes;
    void write(const void* src, uint32_t n) override {
        bytes.insert(bytes.end(), static_cast<const uint8_t*>(src), static_cast<const uint8_t*>(src) + n);
    }
    void write_string(const char* text) override { write(text, static_cast<uint32_t>(std::strlen(text)) + 1); }
    uint32_t size() override { return static_cast<uint32_t>(bytes.size()); }
};

// A reader that is not a BufferReader: deserialize then reads field by field through the
// reader's own interface.
class ByteReader final : public nextvesk::IReader {
public:
    explicit ByteReader(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}
    bool read(void* dst, uint32_t n) override {
        if (pos_ >= bytes_.size()) {
            pos_ = static_cast<uint32_t>(bytes_.size());
            return false;
        }
        const uint32_t k = std::min<uint32_t>(n, static_cast<uint32_t>(bytes_.size()) - pos_);
        std::memcpy(dst, bytes_.data() + pos_, k);
        std::memset(static_cast<uint8_t*>(dst) + k, 0, n - k);
        pos_ += k;
        return k == n;
    }
    uint32_t tell() override { return pos_; }
    uint32_t size() override { return static_cast<uint32_t>(bytes_.size()); }

private:
    std::vector<uint8_t> bytes_;
    uint32_t pos_ = 0;
};

class PatternRoundTrip : public testing::TestWithParam<Variant> {};

TEST_P(PatternRoundTrip, WritesBackByteForByte) {
    const auto bytes = sorted_file(GetParam());
    PatternData d;
    std::string error;
    ASSERT_TRUE(parse(bytes, d, &error)) << error;
    EXPECT_EQ(d.entry_count, 7u);
    EXPECT_EQ(d.sequences.size(), 5u);
    EXPECT_EQ(d.mappings.size(), 2u);
    EXPECT_EQ(write(d), bytes);
    EXPECT_EQ(d.serialized_size(), bytes.size());
    ByteWriter other;
    d.serialize(other);
    EXPECT_EQ(other.bytes, bytes);
}

INSTANTIATE_TEST_SUITE_P(Variants, PatternRoundTrip,
                         testing::Values(Variant{"v4_plain", 4, 0, 1, true}, Variant{"v5_plain", 5, 0, 1, true},
                                         Variant{"v4_render", 4, 2, 2, true}, Variant{"v5_render", 5, 2, 3, true},
                                         Variant{"v5_single_boxes", 5, 0, 2, false}, Variant{"v4_no_boxes", 4, 2, 0, false},
                                         Variant{"other_version", 7, 2, 1, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PatternFormat, FieldsLandInTheirPlaces) {
    // Through the module's buffer reader and through any other reader, which takes the fields one
    // read at a time.
    for (bool buffer : {true, false}) {
        for (uint8_t version : {4, 5}) {
            for (uint8_t format : {0, 2}) {
                SCOPED_TRACE(testing::Message() << (buffer ? "buffer" : "other reader") << ", version " << int(version)
                                                << ", format " << int(format));
                const FrameValues a = sample_frame(3, format, 2, true), b = sample_frame(4, format, 1, false);
                PatBuilder file;
                file.header(version, {"a"}).entry_count(1).subsequence(42, 7, 8, 1, {a, b}, version);
                PatternData d;
                ByteReader other(file.bytes);
                ASSERT_TRUE(buffer ? parse(file.bytes, d) : d.deserialize(other));
                ASSERT_EQ(d.sequences.size(), 1u);
                const auto& e = d.sequences[0];
                EXPECT_EQ(e.id, 42);
                EXPECT_EQ(e.priority_a, 7);
                EXPECT_EQ(e.priority_b, 8);
                EXPECT_EQ(e.looped, 1);
                ASSERT_EQ(e.frames.size(), 2u);
                expect_frame(e.frames[0], a, version);
                expect_frame(e.frames[1], b, version);
                EXPECT_EQ(d.images, std::vector<std::string>{"a"});
            }
        }
    }
}

TEST(PatternFormat, RecordSizesFollowVersionFormatAndSecondBox) {
    // Frame record size: 31 fixed + 40 hit words + 9 flags + 3 counts, plus the optional parts.
    auto frame_size = [](uint8_t version, uint8_t format, bool second) {
        FrameValues f = sample_frame(1, format, 0);
        f.attackbox.push_back(AttackValues{{1, 2, 3, 4}, static_cast<uint8_t>(second), second ? Quad{5, 6, 7, 8} : Quad{}});
        PatBuilder file;
        file.header(version, {}).entry_count(1).subsequence(1, 0, 0, 0, {f}, version);
        PatternData d;
        EXPECT_TRUE(parse(file.bytes, d));
        nextvesk::MemoryStream out;
        Pattern_Tools::write_frame(d.sequences.at(0).frames.at(0), out, version);
        EXPECT_EQ(write(d), file.bytes);
        return out.size();
    };
    const uint32_t base = frame_size(4, 0, false);
    EXPECT_EQ(base, 4u + 12 + 2 + 1 + 40 + 1 + 4 + 4 + 3 + 17);
    EXPECT_EQ(frame_size(5, 0, false), base + 30);
    EXPECT_EQ(frame_size(4, 2, false), base + 16);
    EXPECT_EQ(frame_size(4, 0, true), base + 16);
}

TEST(PatternFormat, FileInAnotherOrderComesBackSortedById) {
    const FrameValues f1 = sample_frame(1), f2 = sample_frame(2), f3 = sample_frame(3);
    PatBuilder odd;
    odd.header(5, {"x"}).entry_count(5);
    odd.mapping(2, 30);  // before its target: mappings are indexed after all sequences
    odd.subsequence(30, 1, 1, 0, {f1}, 5).subsequence(-2, 2, 2, 0, {f2}, 5);
    odd.subsequence(10, 3, 3, 1, {f3}, 5);
    odd.mapping(20, 10);
    PatBuilder sorted;
    sorted.header(5, {"x"}).entry_count(5);
    sorted.mapping(2, 30);
    sorted.subsequence(10, 3, 3, 1, {f3}, 5);
    sorted.mapping(20, 10);
    sorted.subsequence(30, 1, 1, 0, {f1}, 5).subsequence(-2, 2, 2, 0, {f2}, 5);
    PatternData d;
    ASSERT_TRUE(parse(odd.bytes, d));
    EXPECT_TRUE(d.is_mapping(2));
    EXPECT_EQ(d.find_sequence(2, 1), d.find_sequence(30, 1));
    EXPECT_EQ(write(d), sorted.bytes);
}

TEST(PatternFormat, AMappingToALaterMappingToAnAbsentIdOrOfATakenIdIsKeptButNotWritten) {
    const FrameValues f = sample_frame(1);
    PatBuilder file;
    file.header(4, {}).entry_count(6);
    file.subsequence(1, 0, 0, 0, {f}, 4);
    file.mapping(2, 3);   // 3 is a mapping that stands later: skipped
    file.mapping(3, 1);
    file.mapping(4, 99);  // no such id
    file.mapping(1, 3);   // an id a sequence holds
    file.mapping(3, 1);   // an id an earlier mapping holds
    PatternData d;
    ASSERT_TRUE(parse(file.bytes, d));
    EXPECT_EQ(d.mappings.size(), 5u);
    EXPECT_FALSE(d.index.count(2));
    EXPECT_FALSE(d.index.count(4));
    EXPECT_FALSE(d.is_mapping(1));
    EXPECT_TRUE(d.is_mapping(3));
    EXPECT_EQ(d.index.at(3).slot, 1u);
    PatBuilder expected;
    expected.header(4, {}).entry_count(2).subsequence(1, 0, 0, 0, {f}, 4).mapping(3, 1);
    EXPECT_EQ(write(d), expected.bytes);
}

TEST(PatternFormat, AnAliasOfAnAliasWithALowerIdSurvivesTheWriteBack) {
    // 10 -> 20 -> 30: sorted by id, 10 would stand before the alias it names, and a reader that
    // indexes mappings in file order would drop it. Its target is written first instead.
    const FrameValues f = sample_frame(1);
    PatBuilder file;
    file.header(4, {}).entry_count(3);
    file.subsequence(30, 0, 0, 0, {f}, 4);
    file.mapping(20, 30);
    file.mapping(10, 20);
    PatternData d;
    ASSERT_TRUE(parse(file.bytes, d));
    ASSERT_TRUE(d.is_mapping(10));
    const auto out = write(d);
    PatBuilder expected;
    expected.header(4, {}).entry_count(3).mapping(20, 30).mapping(10, 20).subsequence(30, 0, 0, 0, {f}, 4);
    EXPECT_EQ(out, expected.bytes);
    PatternData again;
    ASSERT_TRUE(parse(out, again));
    EXPECT_TRUE(again.is_mapping(10));
    EXPECT_EQ(again.find_sequence(10, 0), again.find_sequence(30, 0));
}

TEST(PatternFormat, AnnouncedCountMatchesTheRecordsWritten) {
    // Replaced sequences and unindexed mappings stay in the model; the count must cover only
    // the records that are written, or the host would read past the end.
    const FrameValues f = sample_frame(1);
    PatBuilder file;
    file.header(4, {"i"}).entry_count(5);
    file.subsequence(1, 0, 0, 0, {f}, 4).subsequence(-2, 0, 0, 0, {f}, 4);
    file.subsequence(2, 0, 0, 0, {f}, 4);
    file.mapping(7, 1);
    file.mapping(8, 50);
    PatternData d;
    ASSERT_TRUE(parse(file.bytes, d));
    ASSERT_TRUE(d.add_sequence(1, 0, true, 9, 9));  // old (1, 0) and (1, 1) become unreachable
    const auto out = write(d);
    PatBuilder expected;
    expected.header(4, {"i"}).entry_count(3);
    expected.subsequence(1, 9, 9, 1, {}, 4);
    expected.subsequence(2, 0, 0, 0, {f}, 4);
    expected.mapping(7, 1);
    EXPECT_EQ(out, expected.bytes);
    PatternData again;
    ASSERT_TRUE(parse(out, again));
    EXPECT_EQ(again.entry_count, 3u);
}

TEST(PatternFormat, NameOfExactly128BytesHasNoTerminator) {
    const std::string full(128, 'q');
    PatBuilder file;
    file.header(4, {full, "short"}).entry_count(0);
    PatternData d;
    ASSERT_TRUE(parse(file.bytes, d));
    EXPECT_EQ(d.images, (std::vector<std::string>{full, "short"}));
    EXPECT_EQ(write(d), file.bytes);
}

// Cuts the file at every offset: a cut at a record boundary reads the records before it, any other
// is refused. boundaries: offset -> whole records before it.
void expect_every_cut(const std::vector<uint8_t>& bytes, const std::map<size_t, uint32_t>& boundaries) {
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
        SCOPED_TRACE(testing::Message() << "cut at " << cut);
        // An exact-size copy of the prefix: a read past it is a heap overflow under AddressSanitizer.
        const std::vector<uint8_t> prefix(bytes.begin(), bytes.begin() + static_cast<long>(cut));
        PatternData d;
        std::string error;
        auto boundary = boundaries.find(cut);
        if (boundary == boundaries.end()) {
            EXPECT_FALSE(parse(prefix, d, &error));
            EXPECT_NE(error.find("pattern data ends"), std::string::npos) << error;
            continue;
        }
        // The file announces more entries than it holds: harmless, the count records what was read.
        EXPECT_TRUE(parse(prefix, d, &error)) << error;
        EXPECT_EQ(d.entry_count, boundary->second);
    }
}

TEST(PatternFormat, TruncationInsideARecordIsRefusedAndBetweenRecordsReadsWhatIsThere) {
    PatBuilder b;
    b.header(5, {"a", "b"}).entry_count(4);
    // Record boundaries: how many whole records lie before each offset a file may end at.
    std::map<size_t, uint32_t> boundaries{{b.size(), 0}};
    b.subsequence(1, 1, 1, 0, {sample_frame(1, 2, 2, true)}, 5);
    boundaries[b.size()] = 1;
    b.subsequence(-2, 1, 1, 0, {sample_frame(2, 0, 1, false), sample_frame(3, 0, 0)}, 5);
    boundaries[b.size()] = 2;
    b.mapping(4, 1);
    boundaries[b.size()] = 3;
    b.subsequence(6, 0, 0, 1, {}, 5);
    expect_every_cut(b.bytes, boundaries);
    PatternData d;
    ASSERT_TRUE(parse({b.bytes.begin(), b.bytes.begin() + static_cast<long>(boundaries.rbegin()->first)}, d));
    EXPECT_EQ(d.entry_count, 3u);
    EXPECT_NE(d.find_sequence(1, 1), nullptr);
    EXPECT_NE(d.find_sequence(4, 1), nullptr);

    PatternData whole;
    ASSERT_TRUE(parse(b.bytes, whole));
    EXPECT_EQ(write(whole), b.bytes);

    // Without the extra blocks a frame may end in an attack box's second box: a cut inside that
    // box is refused too.
    PatBuilder v4;
    v4.header(4, {}).entry_count(1);
    const size_t first = v4.size();
    v4.subsequence(1, 1, 1, 0, {sample_frame(1, 0, 1, true)}, 4);
    expect_every_cut(v4.bytes, {{first, 0}});
}

TEST(PatternFormat, CorruptCountsStopAtTheEndOfTheData) {
    const FrameValues f = sample_frame(1, 0, 1);
    {
        // A frame count of four billion with one frame present.
        PatBuilder file;
        file.header(4, {}).entry_count(1).entry(1, 0, 0, 0, 0xFFFFFFFFu).frame(f, 4);
        PatternData d;
        std::string error;
        EXPECT_FALSE(parse(file.bytes, d, &error));
        EXPECT_EQ(d.sequences.at(0).frames.size(), 1u);
        EXPECT_NE(error.find("entry 0"), std::string::npos) << error;
    }
    {
        // An image count far beyond the data.
        PatBuilder file;
        file.u8(4).u16(0xFFFF).raw("name", 4);
        PatternData d;
        EXPECT_FALSE(parse(file.bytes, d));
    }
    {
        // A box count beyond the data.
        PatBuilder file;
        FrameValues g = f;
        g.hurtbox.clear();
        g.attackbox.clear();
        file.header(4, {}).entry_count(1).subsequence(1, 0, 0, 0, {g}, 4);
        file.bytes.pop_back();    // the attack box count
        file.bytes.back() = 200;  // hurtbox count: 200 boxes that are not there
        PatternData d;
        EXPECT_FALSE(parse(file.bytes, d));
    }
}

TEST(PatternFormat, CopyIsDeep) {
    PatternData d;
    ASSERT_TRUE(parse(sorted_file(Variant{"v", 5, 2, 2, true}), d));
    PatternData copy = d;
    copy.find_frame(0, 0, 0)->hurtbox.at(0).x1 = 12345;
    copy.find_frame(5, 1, 2)->damage = 999;
    copy.find_sequence(0, 1)->frames.clear();
    ASSERT_TRUE(copy.add_sequence(77, 0, false, 0, 0));
    EXPECT_NE(d.find_frame(0, 0, 0)->hurtbox.at(0).x1, 12345);
    EXPECT_NE(d.find_frame(5, 1, 2)->damage, 999);
    EXPECT_EQ(d.find_sequence(0, 1)->frames.size(), 1u);
    EXPECT_EQ(d.find_sequence(77, 0), nullptr);
}

TEST(PatternFormat, ABoxListLongerThanItsCountByteIsRefusedAndNothingIsWritten) {
    PatternData d;
    ASSERT_TRUE(parse(sorted_file(Variant{"v", 4, 0, 1, false}), d));
    struct Case {
        const char* list;
        size_t count;
        bool refused;
    } cases[] = {{"hurtbox", 255, false}, {"hurtbox", 300, true}, {"collision", 256, true}, {"attackbox", 300, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.list << " " << c.count);
        PatternData edited = d;
        Pattern_Tools::Frame& frame = *edited.find_frame(5, 1, 0);
        if (std::string(c.list) == "attackbox") frame.attackbox.resize(c.count);
        else if (std::string(c.list) == "collision") frame.collision.resize(c.count);
        else frame.hurtbox.resize(c.count);
        nextvesk::MemoryStream out;
        nextvesk::MemoryStream one_frame;
        if (!c.refused) {
            EXPECT_NO_THROW(edited.serialize(out));
            PatternData back;
            ASSERT_TRUE(parse(out.bytes(), back));
            EXPECT_EQ(back.find_frame(5, 1, 0)->hurtbox.size(), c.count);
            continue;
        }
        try {
            edited.serialize(out);
            ADD_FAILURE() << "serialised";
        } catch (const Pattern_Tools::PatternWriteError& e) {
            EXPECT_EQ(std::string(e.what()), "frame (5, 1, 0) has " + std::to_string(c.count) + " " + c.list +
                                                 " boxes; a pattern file holds at most 255");
        }
        EXPECT_THROW(Pattern_Tools::write_frame(frame, one_frame, 4), Pattern_Tools::PatternWriteError);
        EXPECT_EQ(out.size(), 0u);
        EXPECT_EQ(one_frame.size(), 0u);
    }
}

}  // namespace
