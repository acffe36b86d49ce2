-- vesk2 configuration: run once when the game starts.

-- Open a console for vesk2's warnings and errors (missing files, refused characters); it stays
-- silent when there are none.
set_debug_mode(true)

-- The version peers and replays compare; shown in the window title as " [VESK2 v1.02a]".
set_version("1.2a")

-- Where NextVesk and the added characters live (these are the defaults).
set_nextvesk_path(".\\NextVesk.dat")
set_characters_dir(".\\characters")

-- One added character: id 22, named Mirel, playing on the host's fighter 3. Its files are looked
-- for in characters\Mirel\: no data archive or generator script yet, a patch file and default decks.
add_character(22, "Mirel", 3, nil, nil, "mirel.asm", "decks.txt")

-- Mirel's icon on the select screen, after the host's first ten. A peer that does not run this
-- very version sees (and is shown) the host's own order instead.
set_select_order({9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 22, 15, 16, 17, 18, 19, 10, 11, 12, 13, 14})

-- Mirel first on the deck screens, then the host's characters in their own order.
set_deck_order({22, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19})

-- The versions in which Mirel changed, for replay labels.
set_changelog(22, "1.0", "1.2a")
