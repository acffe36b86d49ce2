#pragma once
// Registration of the roster in the host: the character count, the added characters' names in
// the host's name table, their data archives, and the base id the host is shown wherever it
// turns a character id into a fighter (registering the character's generator with NextVesk the
// first time).
#include <cstdint>
#include <string>

#include "vesk2/roster/character.h"

namespace vesk2 {

// The number of character ids the host is told about: roster_count() as set at installation.
extern uint32_t character_count;
// Start of the host's name table, kept by the name-table hook each time it runs (0 before).
extern uint32_t name_table_start;

// Writes the count bytes and the two hooks into the roster group (once, from start-up).
void install_roster_patches();

// Replaces an id above 21 by the base id of its roster record; an id the roster does not hold
// resolves to 0 and creates nothing.
void resolve_base_id(int32_t* id);

// The archive, then its language variant when that file exists. An empty path adds nothing.
void add_archive(const char* path);
// add_archive for each archive the script appended, in order.
void add_appended_archives();
// write_character_name for every roster id above 21.
void write_added_characters();
// The name (each byte + 1) into the id's entry of the name table, then the character's archive.
void write_character_name(Character id, const std::string& name, const std::string& dat_path);

// The character ids chosen on sides 1 and 2.
uint32_t get_p1_id();
uint32_t get_p2_id();

}  // namespace vesk2
