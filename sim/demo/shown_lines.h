#pragma once
// Every line the session printed (the demo's own and the mods'), as the supervisor shows it: the
// files it names mapped to the author's folder, no control byte, a character name in vesk2's
// lines as the game reads it, and once each, what the author's files' encoding changes there.
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "sim/demo/author_paths.h"

namespace demo {

class ShownLines {
public:
    explicit ShownLines(const AuthorPaths& paths) : paths_(paths) {}

    // The printed line as shown, then the notes it is the first to call for.
    std::vector<std::string> show(const std::string& printed);

private:
    void note_script_not_utf8(std::vector<std::string>& out);

    const AuthorPaths& paths_;
    bool utf8_name_noted_ = false;
    std::set<std::string> names_noted_;  // the UTF-8 name notes given, as printed
    bool script_encoding_noted_ = false;
    std::set<std::filesystem::path> files_checked_;  // for UTF-16, each once
};

}  // namespace demo
