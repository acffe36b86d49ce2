// Every example of docs/mod-authors.md that is a whole mod file, run through the demo: the document
// states what the demo prints next to each, so a claim the mods no longer hold fails here.
//
// The document's own sentences mark the examples, so that it reads plainly:
//   Example file `<path>` ...:     the fenced block after it is a whole file, at that path in a copy
//                                  of examples/ (replacing the file there); one or more files, then:
//   The demo [with `--diff`] prints ...:   the block after it: each line matches one printed line,
//                                  in that order; "..." stands for any text, and blanks at either
//                                  end of a line do not count;
//   It never prints ...:           (optional, after the above) lines no printed line may match.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "../../support/temp_folder.h"
#include "../demo_run.h"

namespace fs = std::filesystem;

namespace {

struct Block {
    int line = 0;  // of the document, where the block's text starts
    std::vector<std::string> lines;
};

struct Example {
    int line = 0;  // of the document, where the example's first file is named
    std::vector<std::pair<std::string, Block>> files;
    std::vector<std::string> arguments;
    Block prints;
    Block never;
};

std::string trimmed(const std::string& text) {
    size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

bool starts_with(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

// The texts between backticks in a line.
std::vector<std::string> quoted_texts(const std::string& line) {
    std::vector<std::string> out;
    for (size_t open = line.find('`'); open != std::string::npos; open = line.find('`', open)) {
        size_t close = line.find('`', open + 1);
        if (close == std::string::npos) break;
        out.push_back(line.substr(open + 1, close - open - 1));
        open = close + 1;
    }
    return out;
}

// Whether a printed line matches an expected one: equal, or, with "...", its pieces in order, the
// first at the start and the last at the end.
bool matches(const std::string& printed_line, const std::string& expected) {
    const std::string printed = trimmed(printed_line);
    std::vector<std::string> pieces;
    for (size_t from = 0;;) {
        size_t dots = expected.find("...", from);
        pieces.push_back(expected.substr(from, dots == std::string::npos ? std::string::npos : dots - from));
        if (dots == std::string::npos) break;
        from = dots + 3;
    }
    if (pieces.size() == 1) return printed == expected;
    if (!starts_with(printed, pieces.front())) return false;
    size_t at = pieces.front().size();
    for (size_t i = 1; i + 1 < pieces.size(); ++i) {
        at = printed.find(pieces[i], at);
        if (at == std::string::npos) return false;
        at += pieces[i].size();
    }
    const std::string& last = pieces.back();
    return printed.size() >= at + last.size() && printed.compare(printed.size() - last.size(), last.size(), last) == 0;
}

class DocumentReader {
public:
    explicit DocumentReader(const fs::path& file) {
        std::ifstream in(file);
        for (std::string line; std::getline(in, line);) lines_.push_back(line);
    }

    // The examples, and a note for each marker that is not followed by what it needs.
    std::vector<Example> examples(std::vector<std::string>& problems) {
        std::vector<Example> out;
        Example current;
        for (size_t i = 0; i < lines_.size(); ++i) {
            const std::string& line = lines_[i];
            const int number = static_cast<int>(i) + 1;
            if (starts_with(line, "Example file `")) {
                const std::vector<std::string> path = quoted_texts(line);
                if (path.empty()) {
                    problems.push_back("line " + std::to_string(number) + ": the example file's path has no closing `");
                    continue;
                }
                if (!current.files.empty() && current.prints.line != 0) out.push_back(std::exchange(current, {}));
                if (current.files.empty()) current.line = number;
                current.files.emplace_back(path.front(), block_after(i, problems));
            } else if (starts_with(line, "The demo ") && line.find(" prints") != std::string::npos) {
                if (current.files.empty() || current.prints.line != 0) {
                    problems.push_back("line " + std::to_string(number) + ": what the demo prints, with no example file before it");
                    continue;
                }
                for (const std::string& text : quoted_texts(line))
                    if (starts_with(text, "--")) current.arguments.push_back(text);
                current.prints = block_after(i, problems);
            } else if (starts_with(line, "It never prints")) {
                if (current.prints.line == 0)
                    problems.push_back("line " + std::to_string(number) + ": \"never prints\" with no example before it");
                else
                    current.never = block_after(i, problems);
            }
        }
        if (!current.files.empty()) out.push_back(current);
        for (const Example& e : out)
            if (e.prints.lines.empty())
                problems.push_back("line " + std::to_string(e.line) + ": an example with no line of what the demo prints");
        return out;
    }

private:
    // The fenced block that follows line i, past blank lines; moves i to its closing fence.
    Block block_after(size_t& i, std::vector<std::string>& problems) {
        size_t open = i + 1;
        while (open < lines_.size() && trimmed(lines_[open]).empty()) ++open;
        Block block;
        if (open >= lines_.size() || !starts_with(lines_[open], "```")) {
            problems.push_back("line " + std::to_string(i + 1) + ": no fenced block follows");
            return block;
        }
        block.line = static_cast<int>(open) + 2;
        size_t at = open + 1;
        for (; at < lines_.size() && !starts_with(lines_[at], "```"); ++at) block.lines.push_back(lines_[at]);
        i = at;
        return block;
    }

    std::vector<std::string> lines_;
};

std::string joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& line : lines) out += line + "\n";
    return out;
}

std::string read_text(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The example folder's Hash stands for the build's digest, which a build may set otherwise.
std::string with_build_digest(std::string text) {
    static const std::string example_hash = [] {
        std::istringstream ini(read_text(fs::path(KR_SOURCE_DIR) / "examples" / "Memvise.ini"));
        for (std::string line; std::getline(ini, line);)
            if (starts_with(line, "Hash")) return trimmed(line.substr(line.find('=') + 1));
        return std::string();
    }();
    if (example_hash.empty()) return text;
    for (size_t at = text.find(example_hash); at != std::string::npos; at = text.find(example_hash, at))
        text.replace(at, example_hash.size(), KR417_HOST_DIGEST);
    return text;
}

// The demo on each folder, four at a time (each is an emulated process of its own).
std::vector<demo_test::DemoRun> run_demos(const std::vector<std::vector<std::string>>& arguments) {
    std::vector<demo_test::DemoRun> runs(arguments.size());
    std::atomic<size_t> next{0};
    std::vector<std::thread> workers;
    for (int w = 0; w < 4; ++w)
        workers.emplace_back([&] {
            for (size_t n; (n = next++) < arguments.size();) runs[n] = demo_test::run_demo(arguments[n]);
        });
    for (auto& worker : workers) worker.join();
    return runs;
}

TEST(DocumentExamples, EveryWholeFileExamplePrintsWhatTheDocumentSays) {
    const fs::path document = fs::path(KR_SOURCE_DIR) / "docs" / "mod-authors.md";
    std::vector<std::string> problems;
    const std::vector<Example> examples = DocumentReader(document).examples(problems);
    for (const auto& p : problems) ADD_FAILURE() << "docs/mod-authors.md " << p;
    ASSERT_FALSE(examples.empty()) << "no example found in " << document;

    // Each example in a copy of examples/ of its own.
    std::vector<std::unique_ptr<kr_test::TempFolder>> folders;
    std::vector<std::vector<std::string>> arguments;
    for (const Example& e : examples) {
        const auto& folder = *folders.emplace_back(std::make_unique<kr_test::TempFolder>());
        fs::copy(fs::path(KR_SOURCE_DIR) / "examples", folder.host("mods"), fs::copy_options::recursive);
        folder.write("mods/Memvise.ini", with_build_digest(read_text(folder.host("mods/Memvise.ini"))));
        for (const auto& [path, block] : e.files) folder.write("mods/" + path, with_build_digest(joined(block.lines)));
        arguments.push_back(e.arguments);
        arguments.back().push_back(folder.host("mods").string());
    }
    const std::vector<demo_test::DemoRun> runs = run_demos(arguments);

    for (size_t n = 0; n < examples.size(); ++n) {
        const Example& e = examples[n];
        const demo_test::DemoRun& run = runs[n];
        SCOPED_TRACE("the example at docs/mod-authors.md line " + std::to_string(e.line));
        size_t next = 0;
        for (size_t k = 0; k < e.prints.lines.size(); ++k) {
            const std::string expected = trimmed(e.prints.lines[k]);
            auto found = std::find_if(run.lines.begin() + static_cast<std::ptrdiff_t>(next), run.lines.end(),
                                      [&](const std::string& printed) { return matches(printed, expected); });
            if (found == run.lines.end()) {
                ADD_FAILURE() << "line " << e.prints.line + static_cast<int>(k) << " of the document, \"" << expected
                              << "\", is not printed (after the lines matched before it); the demo printed:\n"
                              << run.output;
                break;
            }
            next = static_cast<size_t>(found - run.lines.begin()) + 1;
        }
        for (size_t k = 0; k < e.never.lines.size(); ++k) {
            const std::string unwanted = trimmed(e.never.lines[k]);
            for (const std::string& printed : run.lines)
                EXPECT_FALSE(matches(printed, unwanted))
                    << "line " << e.never.line + static_cast<int>(k) << " of the document says this is never printed: "
                    << printed;
        }
    }
}

// The matching the document's "..." promises, on its own.
TEST(DocumentExamples, ThreeDotsStandForAnyTextAndBlanksAtTheEndsDoNotCount) {
    struct Case {
        const char* printed;
        const char* expected;
        bool match;
    } cases[] = {
        {"  title: \"kr417\"", "title: \"kr417\"", true},
        {"title: \"kr417 x\"", "title: \"kr417\"", false},
        {"in Z:\\tmp\\g\\config\\vesk2.lua:3   [in your folder: x]", "in ...\\config\\vesk2.lua:3 ...", true},
        {"in Z:\\tmp\\g\\config\\vesk2.lua:30   [x]", "in ...\\config\\vesk2.lua:3 ...", false},
        {"a b c", "a ... c", true},
        {"a b", "a ... c", false},
        {"x a b c", "a ... c", false},
        {"a b c x", "a ... c", false},
        {"abc", "ab...bc", false},  // the pieces may not overlap
        {"abbc", "ab...bc", true},
    };
    for (const Case& c : cases) EXPECT_EQ(matches(c.printed, c.expected), c.match) << c.printed << " / " << c.expected;
}

}  // namespace
