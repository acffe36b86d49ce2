// Patch files: the records a parse produces and every message it prints.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "platform/file_access.h"
#include "platform/linux/test_control.h"
#include "vesk2/patch/patch_file_parser.h"

namespace {

// One parse's result, the text it printed, and the records it made.
struct Parsed {
    bool ok = false;
    std::string output;
    vesk2::PatchMap patches;
};

// Captures everything parse_patch_text prints, so tests compare whole messages. The text is passed
// with its size, not as a terminated string.
Parsed parse(const std::string& text) {
    Parsed p;
    ::testing::internal::CaptureStdout();
    p.ok = vesk2::parse_patch_text(text.data(), text.size(), p.patches);
    std::fflush(stdout);
    p.output = ::testing::internal::GetCapturedStdout();
    return p;
}

const std::string kHook = "func hook\nmov eax, 1\nend\n";

TEST(PatchFileParser, ReadsFunctionsAndPatches) {
    // The comment after mov stays in the body; the comment-only and blank lines leave it.
    // use_count is 3 because all three patch lines name hook. The first patch, with no size, gets
    // 5.
    auto p = parse("; a character's patches\n"
                   "func hook\n"
                   "  mov eax, 1 ; kept with the line\n"
                   "  ; dropped\n"
                   "\n"
                   "  ret\n"
                   "end\n"
                   "401000 = hook\n"
                   "  401010  =  hook : 7\n"
                   "4248d1=hook");
    ASSERT_TRUE(p.ok);
    EXPECT_EQ(p.output, "");
    ASSERT_EQ(p.patches.size(), 3u);
    auto& first = p.patches.at(0x401000);
    EXPECT_EQ(first->space_size, 5u);
    EXPECT_EQ(first->function_name, "hook");
    EXPECT_EQ(first->line_number, 8u);
    EXPECT_FALSE(first->installed);
    ASSERT_TRUE(first->function);
    EXPECT_EQ(first->function->body, "mov eax, 1 ; kept with the line\nret\n");
    EXPECT_EQ(first->function->body_line_count, 2u);
    EXPECT_EQ(first->function->line_number, 2u);
    EXPECT_EQ(first->function->use_count, 3u);
    EXPECT_EQ(p.patches.at(0x401010)->space_size, 7u);
    // The whole address counts, with or without blanks before "=".
    EXPECT_EQ(p.patches.at(0x4248d1)->line_number, 10u);
}

TEST(PatchFileParser, AnAddressEndsAtItsFirstCharacterThatIsNoHexDigit) {
    struct Case {
        const char* line;
        uint32_t address;
    } cases[] = {{"401000h = hook", 0x401000}, {"401000 h = hook", 0x401000}, {"401000\t; site = hook", 0x401000},
                 {"401fffg = hook", 0x401fff}, {"4010A0H=hook", 0x4010a0}, {"401000\t=\thook\t", 0x401000}};
    for (const Case& c : cases) {
        auto p = parse(std::string("func hook\nnop\nend\n") + c.line + "\n");
        EXPECT_EQ(p.output, "") << c.line;
        ASSERT_EQ(p.patches.size(), 1u) << c.line;
        EXPECT_EQ(p.patches.begin()->first, c.address) << c.line;
    }
}

TEST(PatchFileParser, CrlfFileParsesLikeLfWithCarriageReturnsKeptInBodies) {
    // "hook:7\r" still gives the name hook and the size 7, so the CR is stripped from patch lines
    // but kept in bodies.
    auto lf = parse("func hook\nmov eax, 1\nend\n401000 = hook:7\n");
    auto crlf = parse("func hook\r\nmov eax, 1\r\nend\r\n401000 = hook:7\r\n");
    ASSERT_TRUE(lf.ok);
    ASSERT_TRUE(crlf.ok);
    EXPECT_EQ(crlf.output, "");
    EXPECT_EQ(crlf.patches.at(0x401000)->space_size, 7u);
    EXPECT_EQ(crlf.patches.at(0x401000)->function_name, "hook");
    EXPECT_EQ(crlf.patches.at(0x401000)->function->body, "mov eax, 1\r\n");
    EXPECT_EQ(lf.patches.at(0x401000)->function->body, "mov eax, 1\n");
}

// Editors on Windows save text with a UTF-8 byte-order mark. It is no part of the first line,
// whatever that line is, and counts no line.
TEST(PatchFileParser, AByteOrderMarkBeforeAnAddressLineIsSkipped) {
    auto p = parse("\xEF\xBB\xBF" "401000 = hook:7\n" + kHook);
    ASSERT_TRUE(p.ok) << p.output;
    EXPECT_EQ(p.output, "");
    EXPECT_EQ(p.patches.at(0x401000)->space_size, 7u);
    EXPECT_EQ(p.patches.at(0x401000)->line_number, 1u);
    EXPECT_EQ(p.patches.at(0x401000)->function->line_number, 2u);
}

struct MessageCase {
    const char* name;
    std::string text;
    std::string output;
    bool ok;
    size_t patches;
};

class Messages : public ::testing::TestWithParam<MessageCase> {};

// Warnings leave ok true and skip only their line. Missing functions, syntax errors and empty text
// make it false. Patches read before a syntax error are kept, as "MissingEndAtEndOfFile" keeps 1.
// Unused functions are reported in name order, alpha before zeta, whatever their place in the
// file. A line that only starts with "end", such as "endloop:", closes the block, so the later
// "end" is a failed patch line.
TEST_P(Messages, ArePrintedAsWritten) {
    auto p = parse(GetParam().text);
    EXPECT_EQ(p.output, GetParam().output);
    EXPECT_EQ(p.ok, GetParam().ok);
    EXPECT_EQ(p.patches.size(), GetParam().patches);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(PatchFileParser, Messages, ::testing::Values(
    MessageCase{"NoEqualsSign", kHook + "401000 = hook\nend\n",
                "[warning] line 5: parsing failed 'end\n'\n", true, 1},
    MessageCase{"AddressWithPrefix", kHook + "401000 = hook\n0x401010 = hook\n",
                "[warning] line 5: address parsing failed '0x401010'\n", true, 1},
    MessageCase{"AddressWithoutDigits", kHook + "401000 = hook\ng401010 = hook\n",
                "[warning] line 5: address parsing failed 'g401010'\n", true, 1},
    MessageCase{"AddressOutsideHostCode", kHook + "401000 = hook\n300000 = hook\n",
                "[warning] line 5: address parsing failed '300000'\n", true, 1},
    MessageCase{"EmptyAddress", kHook + "401000 = hook\n= hook\n",
                "[warning] line 5: address parsing failed ''\n", true, 1},
    MessageCase{"SpaceSizeText", kHook + "401000 = hook:abc\n",
                "[warning] line 4: space size parsing failed 'abc'\n", true, 1},
    MessageCase{"PatchRedefinition", kHook + "401000 = hook\n401000 = other\n",
                "[warning] line 5: patch redefinition '401000 = other'\n", true, 1},
    MessageCase{"FunctionRedefinition", "func hook\nnop\nend\n" + kHook + "401000 = hook\n",
                "[warning] line 4: function redefinition 'hook'\n", true, 1},
    MessageCase{"FunctionNotFound", "401a00 = missing\n",
                "[warning] line 1: function is not found '401a00 = missing'\n", false, 0},
    MessageCase{"UnusedFunctionsInNameOrder", "func zeta\nend\nfunc alpha\nend\n" + kHook + "401000 = hook\n",
                "[warning] line 3: unused function is found 'alpha'\n[warning] line 1: unused function is found 'zeta'\n",
                true, 1},
    MessageCase{"MissingEndBeforeFunc", "func a\nnop\nfunc b\nend\n401000 = a\n",
                "[syntax error] line 3: expected 'end' for function 'a'\n", false, 0},
    MessageCase{"MissingEndAtEndOfFile", "401000 = hook\nfunc hook\nnop\n",
                "[syntax error] expected 'end' for function 'hook'\n", false, 1},
    MessageCase{"NoFunctionName", "func   \n",
                "[syntax error] line 1: expected function name\n", false, 0},
    MessageCase{"EndPrefixClosesTheBlock", "func hook\nendloop:\n401000 = hook\nend\n",
                "[warning] line 4: parsing failed 'end\n'\n", true, 1},
    MessageCase{"TrailingBlanksMakeNoLine", kHook + "401000 = hook\n \t\n  ", "", true, 1},
    MessageCase{"EmptyText", "", "", false, 0}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

TEST(PatchFileParser, NameAndSizeLoseEveryBlank) {
    // "my hook" becomes myhook and "1 2" becomes 12. The second patch line uses hook as well, so
    // no unused-function warning is printed.
    auto p = parse(kHook + "func myhook\nnop\nend\n401000 = my hook:1 2\n401010 = hook\n");
    ASSERT_TRUE(p.ok) << p.output;
    EXPECT_EQ(p.patches.at(0x401000)->function_name, "myhook");
    EXPECT_EQ(p.patches.at(0x401000)->space_size, 12u);
}

// The patch still counts when its size does not read: with the default five bytes.
TEST(PatchFileParser, ASizeThatDoesNotReadFallsBackToFive) {
    auto p = parse(kHook + "401000 = hook:abc\n");
    ASSERT_TRUE(p.ok) << p.output;
    // The size warning is still printed (see "SpaceSizeText"); the patch gets the default space of
    // 5.
    EXPECT_EQ(p.patches.at(0x401000)->space_size, 5u);
}

// A later block of the same name takes the earlier one's place; the earlier body is lost.
TEST(PatchFileParser, ARedefinedFunctionReplacesTheEarlierBody) {
    auto p = parse("func hook\nnop\nend\n" + kHook + "401000 = hook\n");
    ASSERT_TRUE(p.ok) << p.output;
    EXPECT_EQ(p.patches.at(0x401000)->function->body, "mov eax, 1\n");
    EXPECT_EQ(p.patches.at(0x401000)->function->line_number, 4u);
}

class PatchFile : public ::testing::Test {
protected:
    std::string dir = ::testing::TempDir();

    std::wstring write(const std::string& name, const std::string& content) {
        std::string path = dir + "/" + name;
        // Binary mode writes the CR and byte-order-mark bytes exactly as given.
        std::ofstream(path, std::ios::binary) << content;
        // parse_file takes a Windows-form wide path, so the file's path is converted to that form.
        return kr::winsim::windows_path(path);
    }

    // ok is set through the reference, so callers preset it to the opposite of the value they
    // expect.
    std::string run(vesk2::PatchMap& patches, const std::wstring& path, bool& ok) {
        ::testing::internal::CaptureStdout();
        ok = vesk2::parse_file(patches, path);
        std::fflush(stdout);
        return ::testing::internal::GetCapturedStdout();
    }
};

TEST_F(PatchFile, ParsesTheFileAndPrintsThePatchCount) {
    // Mixed CRLF and LF lines: both patch lines count.
    auto path = write("patch_file_ok.asm", kHook + "401000 = hook\r\n401010 = hook\n");
    vesk2::PatchMap patches;
    bool ok = false;
    auto out = run(patches, path, ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(patches.size(), 2u);
    // Narrowing each wide character works here because the temporary path is ASCII.
    std::string shown(path.begin(), path.end());
    EXPECT_EQ(out, "=====================================\n[parse file] " + shown +
                       "\nPatch count: 2\n=====================================\n\n");
}

TEST_F(PatchFile, AByteOrderMarkBeforeAFunctionIsSkipped) {
    auto path = write("patch_file_marked.asm", "\xEF\xBB\xBF" "func hook\r\nmov eax, 1\r\nend\r\n401000 = hook\r\n");
    vesk2::PatchMap patches;
    bool ok = false;
    auto out = run(patches, path, ok);
    EXPECT_TRUE(ok);
    ASSERT_EQ(patches.size(), 1u);
    EXPECT_EQ(patches.at(0x401000)->function->name, "hook");
    EXPECT_EQ(patches.at(0x401000)->function->line_number, 1u);
    EXPECT_EQ(patches.at(0x401000)->line_number, 4u);
    std::string shown(path.begin(), path.end());
    EXPECT_EQ(out, "=====================================\n[parse file] " + shown +
                       "\nPatch count: 1\n=====================================\n\n");
}

TEST_F(PatchFile, FailedParseStillPrintsTheCount) {
    auto path = write("patch_file_missing_function.asm", "401000 = nothere\n");
    vesk2::PatchMap patches;
    bool ok = true;
    auto out = run(patches, path, ok);
    EXPECT_FALSE(ok);
    // The count line follows the parse's warning even though the parse fails.
    EXPECT_NE(out.find("function is not found '401000 = nothere'\nPatch count: 0\n"), std::string::npos) << out;
}

TEST_F(PatchFile, EmptyPathAndMissingFile) {
    vesk2::PatchMap patches;
    bool ok = true;
    // For an empty path and for a missing file, only the header and the error are printed, with no
    // count and no closing rule.
    EXPECT_EQ(run(patches, L"", ok), "=====================================\n[parse file] \n[error] path is empty\n");
    EXPECT_FALSE(ok);
    // Reset so the second call's own false is checked.
    ok = true;
    EXPECT_EQ(run(patches, L"Z:\\no\\such\"&dir\\x.asm", ok),
              "=====================================\n[parse file] Z:\\no\\such\"&dir\\x.asm\n"
              "[error] file not found \"Z:\\no\\such&\"&&dir\\x.asm\"\n");
    EXPECT_FALSE(ok);
}

TEST_F(PatchFile, ARegularFileThatCannotBeReadIsReportedAndCountsNoPatch) {
    // A regular file whose first byte cannot be read: the process's own memory at address 0.
    const std::wstring path = L"Z:\\proc\\self\\mem";
    // The file is checked to be a regular file, so the failure comes from reading it and not from
    // finding it.
    ASSERT_TRUE(kr::platform::is_regular_file(path));
    vesk2::PatchMap patches;
    bool ok = true;
    // Unlike a missing file, a read failure still prints "Patch count: 0" and the closing rule.
    EXPECT_EQ(run(patches, path, ok),
              "=====================================\n[parse file] Z:\\proc\\self\\mem\n"
              "[error] cannot read file \"Z:\\proc\\self\\mem\"\n"
              "Patch count: 0\n=====================================\n\n");
    EXPECT_FALSE(ok);
}

}  // namespace
