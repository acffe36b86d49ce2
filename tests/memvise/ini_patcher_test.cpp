// The patcher on ini files against the simulated host image.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

#include "hook/code_writer.h"
#include "host/digest.h"
#include "memvise/ini_patcher.h"
#include "platform/linux/test_control.h"
#include "sim/host/host_image.h"
#include "tests/support/temp_folder.h"

namespace {

// The tests expect each of these code pages to be PAGE_EXECUTE_READ before and after a patch.
// kOtherCodePage directly follows kCodePage, so four bytes written at 0x401FFE cover
// 0x401FFE–0x401FFF and 0x402000–0x402001.
constexpr uint32_t kCodePage = 0x401000;
constexpr uint32_t kOtherCodePage = 0x402000;
constexpr uint32_t kThirdCodePage = 0x403000;
// The last bytes of the read-only data range; the data range follows.
constexpr uint32_t kReadOnlyDataEnd = 0x882000;

// Joins `times` copies of text, giving an empty string for zero or fewer; it builds values and
// lists near the read limits.
std::string repeat(const std::string& text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += text;
    return out;
}

// Builds the [General] section with CRLF line ends. With the default argument the hash matches the
// simulated host's digest, so general() followed by any section gives a file that passes the hash
// check.
std::string general(const std::string& hash = KR417_HOST_DIGEST) { return "[General]\r\nHash=" + hash + "\r\n"; }

// Reads the simulated protection of the page holding an address, so a test can check that each
// page got its own protection back rather than one shared value.
DWORD protection(uint32_t address) { return kr::winsim::page_protection(reinterpret_cast<void*>(address)); }

class IniPatcher : public ::testing::Test {
protected:
    // Each test starts from a pristine host, zeroed call counters and no injected VirtualProtect
    // failure. The digest is marked as stored and equal to host::kExpectedDigest; a test that
    // needs another digest changes it itself.
    void SetUp() override {
        sim::reset_host();
        kr::winsim::reset_counters();
        kr::winsim::set_virtual_protect_failure({});
        digest.stored = true;
        digest.bytes = host::kExpectedDigest;
    }
    // Clears the failure hook so that a test that installs one cannot carry it into the next test.
    void TearDown() override { kr::winsim::set_virtual_protect_failure({}); }

    // Overwrites the same Memvise.ini on each call, so one test can apply several files in turn.
    // Its result is apply_ini's return, which these tests expect to be true only when some byte
    // was written.
    bool apply(const std::string& ini) {
        folder.write("Memvise.ini", ini);
        return memvise::apply_ini(folder.win_ansi("Memvise.ini"), digest);
    }
    static std::vector<uint8_t> bytes_at(uint32_t address, uint32_t length) { return hook::read_bytes(address, length); }
    // Reads the untouched image byte by byte, to check memory the patcher must leave alone or to
    // build an expected buffer.
    static std::vector<uint8_t> pristine(uint32_t address, uint32_t length) {
        std::vector<uint8_t> out;
        for (uint32_t i = 0; i < length; ++i) out.push_back(sim::host().pristine(address + i));
        return out;
    }

    kr_test::TempFolder folder;
    memvise::StoredDigest digest;
};

// Seven bytes in one section make a single diff run, the page gets its execute-read protection
// back, and the instruction cache is flushed exactly once.
TEST_F(IniPatcher, WritesAnEnabledSectionAndPutsTheProtectionBack) {
    EXPECT_TRUE(apply(general() + "[Nops]\r\nEnabled=1\r\n401000 = 90 90 E8 00 11 22 33\r\n"));
    EXPECT_EQ(bytes_at(kCodePage, 7), (std::vector<uint8_t>{0x90, 0x90, 0xE8, 0x00, 0x11, 0x22, 0x33}));
    EXPECT_EQ(sim::host().diff().size(), 1u);
    EXPECT_EQ(protection(kCodePage), static_cast<DWORD>(PAGE_EXECUTE_READ));
    EXPECT_EQ(kr::winsim::flush_instruction_cache_calls(), 1);
}

TEST_F(IniPatcher, LowerCaseHashMatches) {
    std::string lower = KR417_HOST_DIGEST;
    // Lower-cases every digit of the digest to show that the hash comparison ignores case.
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_TRUE(apply(general(lower) + "[P]\r\nEnabled=1\r\n401000=90\r\n"));
}

TEST_F(IniPatcher, WritesNothingWithoutAMatchingHash) {
    const std::string section = "[P]\r\nEnabled=1\r\n401000=90\r\n";
    std::string other = KR417_HOST_DIGEST;
    // Changes the first digit between '0' and '1', so the hash stays 32 hex digits but no longer
    // matches.
    other[0] = other[0] == '0' ? '1' : '0';
    // Each file must be refused: a wrong hash, [General] with no Hash key, a hash with a 0x
    // prefix, no [General] section at all, and an empty file.
    for (const std::string& ini : {general(other) + section, "[General]\r\n" + section, general("0x" KR417_HOST_DIGEST) + section,
                                   section, std::string()})
        EXPECT_FALSE(apply(ini)) << ini;
    // A file that does not exist is refused in the same way.
    EXPECT_FALSE(memvise::apply_ini(folder.win_ansi("absent.ini"), digest));
    EXPECT_TRUE(sim::host().equals_pristine());
    EXPECT_EQ(kr::winsim::flush_instruction_cache_calls(), 0);
}

TEST_F(IniPatcher, NothingBeforeTheLoaderReportedADigest) {
    const std::string ini = general(std::string(32, '0')) + "[P]\r\nEnabled=1\r\n401000=90\r\n";
    digest = memvise::StoredDigest{};
    // While stored is false the file is refused and the host stays pristine, whatever its Hash
    // line says.
    EXPECT_FALSE(apply(ini));
    EXPECT_TRUE(sim::host().equals_pristine());
    // A host whose digest really is all zeros is patched.
    digest.stored = true;
    EXPECT_TRUE(apply(ini));
}

TEST_F(IniPatcher, SkipsDisabledSectionsAndGeneral) {
    // None of these sections writes. Enabled=0 and a missing Enabled key both disable a section.
    // "yes" does not count as enabled. A section named general in lower case is taken as General
    // and never applied. Because nothing is written, apply returns false.
    EXPECT_FALSE(apply(general() +
                       "[Off]\r\nEnabled=0\r\n401000=90\r\n"
                       "[NoSwitch]\r\n401000=91\r\n"
                       "[Words]\r\nEnabled=yes\r\n401000=92\r\n"
                       "[general]\r\nEnabled=1\r\n401000=93\r\n"));
    // A General section written in lower case carries the hash and is still never applied.
    EXPECT_FALSE(apply("[general]\r\nHash=" KR417_HOST_DIGEST "\r\nEnabled=1\r\n401000=93\r\n"));
    EXPECT_TRUE(sim::host().equals_pristine());
    EXPECT_EQ(kr::winsim::flush_instruction_cache_calls(), 0);
}

TEST_F(IniPatcher, SkipsKeysThatAreNoAddressAndValuesThatAreNoBytes) {
    // Only the last key writes. The others are skipped: the 0x prefix, nine significant digits, an
    // odd digit count, a comma between bytes, and an empty value. The last key has leading zeros
    // and unspaced lower-case digits and writes three bytes at 0x401003. "1abc" still enables the
    // section, because leading digits are enough.
    EXPECT_TRUE(apply(general() +
                      "[P]\r\nEnabled=1abc\r\n"
                      "0x401000=11\r\n"
                      "100401000=12\r\n"
                      "401000=90 9\r\n"
                      "401001=90,90\r\n"
                      "401002=\r\n"
                      "00401003=9090e8\r\n"));
    // A single diff run shows that none of the skipped keys wrote even one byte.
    EXPECT_EQ(sim::host().diff().size(), 1u);
    // The expected buffer is the three pristine bytes at 0x401000–0x401002 followed by the three
    // bytes written at 0x401003.
    std::vector<uint8_t> expected = pristine(kCodePage, 3);
    expected.insert(expected.end(), {0x90, 0x90, 0xE8});
    EXPECT_EQ(bytes_at(kCodePage, 6), expected);
}

TEST_F(IniPatcher, LaterKeysAndSectionsOverwriteEarlierOnes) {
    // Keys apply in file order and sections in file order, so Second's BB at 0x401003 replaces the
    // 44 that First wrote there.
    EXPECT_TRUE(apply(general() +
                      "[First]\r\nEnabled=1\r\n401000=11 22 33 44\r\n401001=AA\r\n401000=EE\r\n"
                      "[Second]\r\nEnabled=1\r\n401003=BB\r\n"));
    // The duplicate key reads the first value again, over the key written between.
    EXPECT_EQ(bytes_at(kCodePage, 4), (std::vector<uint8_t>{0x11, 0x22, 0x33, 0xBB}));
    // One flush covers the whole file, not one per key or per section.
    EXPECT_EQ(kr::winsim::flush_instruction_cache_calls(), 1);
}

TEST_F(IniPatcher, RestoresEachPageOwnProtection) {
    // The four bytes at 0x881FFE straddle the end of the read-only data range: two fall in its
    // last page and two in the first data page.
    EXPECT_TRUE(apply(general() + "[Cross]\r\nEnabled=1\r\n881FFE=11 22 33 44\r\n"));
    EXPECT_EQ(bytes_at(kReadOnlyDataEnd - 2, 4), (std::vector<uint8_t>{0x11, 0x22, 0x33, 0x44}));
    // After the write, each page is back to the protection it had before: read-only on one side
    // and read-write on the other.
    EXPECT_EQ(protection(kReadOnlyDataEnd - 1), static_cast<DWORD>(PAGE_READONLY));
    EXPECT_EQ(protection(kReadOnlyDataEnd), static_cast<DWORD>(PAGE_READWRITE));
}

// Both code pages open for the write, and both are read-only code again after it.
TEST_F(IniPatcher, APatchAcrossTwoCodePagesOpensBoth) {
    // Both pages in the span must be made writable, or the two bytes past the page boundary could
    // not be written.
    EXPECT_TRUE(apply(general() + "[Cross]\r\nEnabled=1\r\n401FFE=11 22 33 44\r\n"));
    EXPECT_EQ(bytes_at(kOtherCodePage - 2, 4), (std::vector<uint8_t>{0x11, 0x22, 0x33, 0x44}));
    EXPECT_EQ(protection(kOtherCodePage - 1), static_cast<DWORD>(PAGE_EXECUTE_READ));
    EXPECT_EQ(protection(kOtherCodePage), static_cast<DWORD>(PAGE_EXECUTE_READ));
}

TEST_F(IniPatcher, ASectionWithAPageThatWillNotOpenWritesNothing) {
    // The hook returns true, which makes VirtualProtect fail, for any address inside the page
    // starting at kOtherCodePage.
    kr::winsim::set_virtual_protect_failure([](const void* address, SIZE_T, DWORD) {
        auto a = reinterpret_cast<uintptr_t>(address);
        return a >= kOtherCodePage && a < kOtherCodePage + 0x1000;
    });
    // [Blocked] has one key on an openable page and one on the failing page. The whole section is
    // dropped, so 0x401000 is not written. [Free] still writes, which is why apply returns true.
    EXPECT_TRUE(apply(general() +
                      "[Blocked]\r\nEnabled=1\r\n401000=90\r\n402000=91\r\n"
                      "[Free]\r\nEnabled=1\r\n403000=92\r\n"));
    EXPECT_EQ(bytes_at(kCodePage, 1), pristine(kCodePage, 1));
    EXPECT_EQ(bytes_at(kThirdCodePage, 1), std::vector<uint8_t>{0x92});
    EXPECT_EQ(sim::host().diff().size(), 1u);
    // kCodePage ends up as execute-read code again even though its section was given up.
    EXPECT_EQ(protection(kCodePage), static_cast<DWORD>(PAGE_EXECUTE_READ));
    // Only the write made by [Free] leads to a flush.
    EXPECT_EQ(kr::winsim::flush_instruction_cache_calls(), 1);
    // By itself the blocked section has written nothing, and says so: no flush either.
    EXPECT_FALSE(apply(general() + "[Blocked]\r\nEnabled=1\r\n402000=91\r\n"));
    // Applying [Blocked] alone adds no flush, so the count stays at 1.
    EXPECT_EQ(kr::winsim::flush_instruction_cache_calls(), 1);
}

TEST_F(IniPatcher, AValueTheReadLimitWouldCutIsSkipped) {
    // 300 bytes written with two spaces take 1198 characters; cut to 1023 they would read as 256.
    // 511 bytes in 1023 characters still fit.
    std::string fits = "AB " + repeat("AB", 510);
    ASSERT_EQ(fits.size(), 1023u);
    // The first value is longer than the read limit, so it is skipped whole instead of being
    // written cut short. The second value fits exactly.
    EXPECT_TRUE(apply(general() + "[P]\r\nEnabled=1\r\n401000=" + repeat("90  ", 300) + "\r\n402000=" + fits + "\r\n"));
    EXPECT_EQ(bytes_at(kCodePage, 1), pristine(kCodePage, 1));
    EXPECT_EQ(bytes_at(kOtherCodePage, 511), std::vector<uint8_t>(511, 0xAB));
    // Only the 511 bytes at kOtherCodePage form a diff run.
    EXPECT_EQ(sim::host().diff().size(), 1u);
}

// Lists longer than the list limit are read whole, and every key and section in them applies.
TEST_F(IniPatcher, KeysPastTheListLimitAreApplied) {
    // 25 keys of 50 characters: only the first 19 would fit the 1024-character list, and the 20th
    // would be cut to another key.
    std::string keys;
    for (int i = 0; i < 25; ++i) {
        char key[64];
        // "%050X" pads each address with zeros to 50 hex digits, which the key parser accepts.
        // Keys 0x401000 to 0x401018 write the values 0x80 to 0x98, one byte each.
        std::snprintf(key, sizeof key, "%050X=%02X\r\n", 0x401000 + i, 0x80 + i);
        keys += key;
    }
    // [Short] comes after the long section, so it also shows that the section list is not cut
    // short after a long key list.
    EXPECT_TRUE(apply(general() + "[Long]\r\nEnabled=1\r\n" + keys + "[Short]\r\nEnabled=1\r\n403000=92\r\n"));
    std::vector<uint8_t> written;
    for (int i = 0; i < 25; ++i) written.push_back(static_cast<uint8_t>(0x80 + i));
    EXPECT_EQ(bytes_at(kCodePage, 25), written);
    EXPECT_EQ(bytes_at(kThirdCodePage, 1), std::vector<uint8_t>{0x92});
    // The 25 adjacent bytes make one diff run and the byte at kThirdCodePage makes a second.
    EXPECT_EQ(sim::host().diff().size(), 2u);
}

TEST_F(IniPatcher, SectionsPastTheListLimitAreApplied) {
    // "General", "Target" and "Other" take 21 of the 1023 characters, the fillers 995; the limit
    // would cut the last name to "Target".
    std::string ini = general() + "[Target]\r\nEnabled=1\r\n401000=11\r\n[Other]\r\nEnabled=1\r\n401000=22\r\n";
    // Each filler name is "F", 97 x's and one digit, 99 characters; with its NUL, the nine take
    // 900.
    for (int i = 0; i < 9; ++i) ini += "[F" + std::string(97, 'x') + std::to_string(i) + "]\r\n";
    // The G filler is 94 characters, 95 with its NUL, which brings the fillers to 995.
    ini += "[G" + std::string(93, 'y') + "]\r\n[Target2]\r\nEnabled=1\r\n402000=33\r\n";
    EXPECT_TRUE(apply(ini));
    // 0x22 shows [Other] ran after [Target]. If Target2 had been read as "Target", [Target] would
    // have run again, rewritten 0x11 here, and left 0x402000 unwritten.
    EXPECT_EQ(bytes_at(kCodePage, 1), std::vector<uint8_t>{0x22});
    EXPECT_EQ(bytes_at(kOtherCodePage, 1), std::vector<uint8_t>{0x33});
}

TEST_F(IniPatcher, TheExampleFileMatchesThisBuild) {
    // Reads the example file from the source tree through its Windows path, with the fixture's
    // stored digest.
    std::string path = kr::platform::wide_to_ansi(kr::winsim::windows_path(KR_SOURCE_DIR "/examples/Memvise.ini"));
    EXPECT_TRUE(memvise::apply_ini(path, digest));
    // The example must match this build's digest and make exactly one diff run.
    EXPECT_EQ(sim::host().diff().size(), 1u);
}

}  // namespace
