#pragma once
// Text the demo shows of an author's files and of what the mods printed: never a byte that acts
// on the terminal, and the encoding a file was saved in where the game reads it otherwise.
#include <filesystem>
#include <string>
#include <string_view>

namespace demo {

// UTF-8 text with every control character written out: "\0", "\r", "\n", "\t" stays a tab, any
// other as "\xNN" (a C1 control, which only an undefined Windows-1252 byte gives, as that byte).
std::string without_control_bytes(std::string_view utf8);

// Bytes a mod or the loader reads, as the demo shows them: readable (well-formed UTF-8 stays,
// any other byte is Windows-1252) and without control bytes.
std::string shown_bytes(std::string_view bytes);

// Text saved as UTF-16 (a byte-order mark, or a NUL in every other byte), which every reader of
// the game but the ini reader (UTF-16 LE with its mark) takes byte by byte. Only text: bytes that
// read as UTF-16 with a control character (an archive's, a library's or a pattern file's) are data,
// whatever their NULs.
bool looks_like_utf16(std::string_view bytes);
bool file_looks_like_utf16(const std::filesystem::path& file);
// "<name> is UTF-16: save it as UTF-8 or Windows-1252"
std::string utf16_advice(const std::string& shown_name);

// A character name as the game reads it: its bytes in Windows-1252, shown in UTF-8.
std::string name_as_the_game_reads(std::string_view bytes);
// The name's text as a Lua string that gives its Windows-1252 bytes whatever the script file's
// encoding ("Zoë" -> "Zo\xEB", a control byte and DEL escaped alike); empty when Windows-1252 has
// no byte for one of its letters.
std::string windows_1252_escapes(const std::string& utf8);

// Bytes a script gives that the game reads otherwise than written: well-formed UTF-8 with a letter
// beyond ASCII. Any other bytes are read as the game reads them, and no note fits them.
bool given_in_utf8(std::string_view bytes);

// Says that the script gives a name in UTF-8 (given_in_utf8), which the game reads otherwise, and
// how to give it.
std::string utf8_name_note(const std::string& utf8_name);
// The same for the text config/init.lua adds to the window's title, which the game reads as it
// reads a name.
std::string utf8_title_note(const std::string& utf8_text);

}  // namespace demo
