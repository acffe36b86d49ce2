#pragma once
// The roster: the host's 22 characters and those the configuration script adds, with the files
// each added character brings.
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "vesk2/roster/character.h"

namespace vesk2 {

// A copy of one 20-byte host deck container (its layout belongs to the deck code).
using HostDeckRecord = std::array<uint8_t, 20>;
// A character's four decks for one host deck object. The host keeps the addresses of these
// containers, so they stay where they are for as long as the record lives.
using HostDeckSet = std::array<HostDeckRecord, 4>;

struct CharacterRecord {
    int32_t base_id = 0;
    std::string name;
    std::string dat_path;
    std::map<uint32_t, HostDeckSet> decks;  // by the host deck object's address
    std::wstring asm_path;
    std::string lua_path;
    bool generator_registered = false;
};

inline constexpr Character kHostCharacterCount = 22;   // ids 0 to 21
inline constexpr int32_t kLastBaseId = 19;             // added characters borrow 0 to 19
inline constexpr size_t kMaxCharacterName = 15;        // a 16-byte host name entry with its terminator

extern std::map<Character, CharacterRecord> roster;

// The 22 host records, as at load.
std::map<Character, CharacterRecord> host_roster();
// (largest id + 1) cut to 8 bits; 0 for an empty roster.
uint8_t roster_count();

// The optional file arguments of add_character: each counts only when the script gave a string.
struct AddedFiles {
    std::optional<std::string> dat, lua, asm_file, deck;
};

// Answers the id when the character was added, 0 when it was refused.
Character add_character(Character id, const std::string& name, int32_t base_id, const AddedFiles& files);
bool set_dat_file(Character id, const std::string& path);
bool set_patch_file(Character id, const std::string& path);

}  // namespace vesk2
