/*
 * Checks the byte streams used by the pattern code. BufferReader reads from a fixed buffer and
 * returns true only when a read is filled completely. MemoryStream appends bytes, and its bytes()
 * can be read back through a BufferReader.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "nextvesk/pattern/byte_streams.h"
#include "tests/nextvesk/pattern_test_support.h"

namespace {

using nextvesk::BufferReader;
using nextvesk::MemoryStream;
using pat_test::reader_over;

// With no buffer, even a one-byte read fails, and the output byte and the position stay as they
// were.
TEST(BufferReader, EmptyBufferRefusesTheFirstRead) {
    BufferReader r(0, nullptr);
    uint8_t b = 0x5A;
    EXPECT_FALSE(r.read(&b, 1));
    EXPECT_EQ(b, 0x5A);
    EXPECT_EQ(r.tell(), 0u);
    EXPECT_EQ(r.size(), 0u);
}

TEST(BufferReader, ReadsUpToTheEndThenRefuses) {
    const uint8_t data[] = {1, 2, 3, 4, 5};
    auto r = reader_over(data, sizeof data);
    uint8_t out[5] = {};
    // A zero-length read succeeds while bytes remain, but at the end it fails like any other read.
    EXPECT_TRUE(r.read(out, 0));
    EXPECT_EQ(r.tell(), 0u);
    EXPECT_TRUE(r.read(out, 2));
    EXPECT_TRUE(r.read(out + 2, 3));
    EXPECT_EQ(0, std::memcmp(out, data, 5));
    EXPECT_EQ(r.tell(), r.size());
    uint8_t more = 0x77;
    EXPECT_FALSE(r.read(&more, 1));
    EXPECT_FALSE(r.read(&more, 0));
    EXPECT_EQ(more, 0x77);  // nothing copied at the end
    EXPECT_EQ(r.tell(), 5u);
}

// After one byte is read, asking for 6 copies the 2 remaining bytes, zeroes the other 4, returns
// false and leaves the position at 3.
TEST(BufferReader, PartialReadCopiesWhatRemainsAndZeroesTheRest) {
    const uint8_t data[] = {0xAA, 0xBB, 0xCC};
    auto r = reader_over(data, sizeof data);
    uint8_t skip;
    ASSERT_TRUE(r.read(&skip, 1));
    uint8_t out[6];
    std::memset(out, 0xEE, sizeof out);
    EXPECT_FALSE(r.read(out, 6));
    const uint8_t expected[] = {0xBB, 0xCC, 0, 0, 0, 0};
    EXPECT_EQ(0, std::memcmp(out, expected, 6));
    EXPECT_EQ(r.tell(), 3u);
}

// write_string counts its terminator: "" adds one byte (3 to 4) and "ab" adds three (4 to 7).
TEST(MemoryStream, AppendsInOrderAndCountsStringsWithTheirTerminator) {
    MemoryStream s;
    const uint8_t a[] = {1, 2, 3};
    s.write(a, 3);
    s.write(a, 0);
    EXPECT_EQ(s.size(), 3u);
    s.write_string("");
    EXPECT_EQ(s.size(), 4u);
    s.write_string("ab");
    EXPECT_EQ(s.size(), 7u);
    const std::vector<uint8_t> expected = {1, 2, 3, 0, 'a', 'b', 0};
    EXPECT_EQ(s.bytes(), expected);
}

TEST(MemoryStream, BytesReadBackThroughABufferReader) {
    MemoryStream s;
    std::vector<uint8_t> written(1000);
    for (size_t k = 0; k < written.size(); ++k) written[k] = static_cast<uint8_t>(k * 31);
    for (size_t k = 0; k < written.size(); k += 100) s.write(written.data() + k, 100);
    auto r = reader_over(s.bytes().data(), s.bytes().size());
    std::vector<uint8_t> back(1000);
    EXPECT_TRUE(r.read(back.data(), 1000));
    EXPECT_EQ(back, written);
}

}  // namespace
