// Mapping the files a printed line names inside the scratch game folder back to the author's folder.
#include <gtest/gtest.h>

#include "../support/temp_folder.h"
#include "sim/demo/author_paths.h"

namespace {

TEST(AuthorPaths, NamesTheAuthorsFileWithItsLineOrSaysItIsMissing) {
    kr_test::TempFolder game, mods;
    for (const auto* folder : {&game, &mods}) {
        folder->write("config/init.lua", "x");
        folder->write("characters/Mirel/my decks.txt", "x");
    }
    game.write("vesk2.dll", "built library");
    // As modstack.txt lists them: a comment after a name is part of it to the loader.
    demo::AuthorPaths paths(game.root(), mods.root(), {"Memvise.dll  # byte patches", "sub\\NextVesk"});
    std::string win = paths.windows_game_folder();
    std::string m = mods.root().string();
    struct Case {
        std::string line;
        std::string note;  // empty: the line stays as it is
    };
    const Case cases[] = {
        {win + "\\config\\init.lua:3: unexpected symbol", m + "/config/init.lua:3"},
        {"box: " + win + "\\characters\\Mirel\\my decks.txt, then more", m + "/characters/Mirel/my decks.txt"},
        {"Can't access file \"" + win + "\\config\\data\\extra.dat\"", m + "/config/data/extra.dat, which is not there"},
        {game.root().string() + "/config/init.lua: cannot open", m + "/config/init.lua"},
        {"loaded " + win + "\\vesk2.dll", ""},
        {"nothing of the game folder here", ""},
        // A listed library is shown whole, as the loader looked for it (".dll" added to a name
        // without an extension), and quoted.
        {"looked for " + win + "\\Memvise.dll  # byte patches", "\"" + m + "/Memvise.dll  # byte patches\", which is not there"},
        {"looked for " + win + "\\sub\\NextVesk.dll; next", "\"" + m + "/sub/NextVesk.dll\", which is not there"},
        // No file name holds a NUL (a name read from a UTF-16 list): cut there, it would name the
        // folder itself.
        {"looked for " + win + "\\" + std::string("\0c\0o\0n\0f\0i\0g", 12), ""},
    };
    for (const auto& c : cases) {
        std::string want = c.note.empty() ? c.line : c.line + "   [in your folder: " + c.note + "]";
        EXPECT_EQ(paths.annotate(c.line), want);
    }
}

}  // namespace
