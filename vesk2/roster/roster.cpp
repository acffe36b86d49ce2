/*
 * Keeps the roster map, seeded with the host's ids 0 to 21, and adds characters from the
 * configuration script once their id, base id and name pass the checks. Each added character's
 * files are resolved against its own folder under characters_dir unless absolute. Only a path that
 * names a regular file is kept, and a deck file is read straight away. set_dat_file and
 * set_patch_file later replace the dat or asm path of an id already in the roster, resolving
 * against the mod folder instead.
 */
#include "vesk2/roster/roster.h"

#include "host/roster_sites.h"
#include "vesk2/config/debug_console.h"
#include "vesk2/config/mod_paths.h"
#include "vesk2/config/path_text.h"
#include "vesk2/roster/deck_file.h"

namespace vesk2 {

// Each host id gets a default record whose base_id is its own id, with no name and no files.
std::map<Character, CharacterRecord> host_roster() {
    std::map<Character, CharacterRecord> out;
    for (Character id = 0; id < kHostCharacterCount; ++id) out[id].base_id = id;
    return out;
}

// Filled during static initialisation, so the host's records are in place before any script call.
std::map<Character, CharacterRecord> roster = host_roster();

uint8_t roster_count() {
    if (roster.empty()) return 0;
    // The count follows the largest id, not the number of entries: host ids 0-21 plus an added id
    // 30 give 31. The cast keeps only the low 8 bits of largest id + 1.
    return static_cast<uint8_t>(roster.rbegin()->first + 1);
}

namespace {

// The name becomes a folder name and a 16-byte host name entry: it must be one plain path
// component that fits.
bool usable_name(const std::string& name) {
    if (name.empty() || name.size() > kMaxCharacterName || name == "." || name == "..") return false;
    return name.find_first_of(std::string("\\/:\0", 4)) == std::string::npos;
}

// Absolute paths stay; others live in the character's own folder.
std::wstring character_file(const std::wstring& folder, const std::wstring& text) { return resolve_against(folder, text); }

}  // namespace

// The checks run in this order; the first that fails logs its message and answers 0, before
// anything is stored.
Character add_character(Character id, const std::string& name, int32_t base_id, const AddedFiles& files) {
    const char* n = name.c_str();
    if (base_id < 0 || base_id > kLastBaseId) {
        debug_print("[error] base id can only be 0-19. Name: %s, base_id: %d\n", n, base_id);
        return 0;
    }
    if (id < kHostCharacterCount) {
        debug_print("[error] id is reversed. Name: %s, id: %d\n", n, id);
        return 0;
    }
    // The host keeps every name in a table of its own frame: an id beyond it would be written
    // past that table.
    if (static_cast<uint32_t>(id) >= host::roster_sites::name_table_entries) {
        debug_print("[error] id is beyond the host's name table (22-%u). Name: %s, id: %d\n",
                    host::roster_sites::name_table_entries - 1, n, id);
        return 0;
    }
    if (roster.count(id)) {
        debug_print("[error] id is already taken. Name: %s, id: %d\n", n, id);
        return 0;
    }
    if (!usable_name(name)) {
        debug_print("[error] invalid name (1-15 bytes, no \\ / :, not . or ..). Name: %s, id: %d\n", n, id);
        return 0;
    }
    // The character's folder is characters_dir joined with the name; relative file arguments
    // resolve against it.
    std::wstring folder = join_path(characters_dir, to_wide_fs(name));

    std::string dat_path;
    // Unlike the other three files, a dat argument that is empty or names no regular file is
    // dropped without a warning, leaving dat_path empty.
    if (files.dat) {
        std::wstring text = to_wide_fs(*files.dat);
        if (!text.empty()) {
            std::wstring path = character_file(folder, text);
            if (names_regular_file(path)) dat_path = to_narrow_fs(path);
        }
    }
    CharacterRecord record;
    record.base_id = base_id;
    record.name = name;
    record.dat_path = std::move(dat_path);
    // The id is known to be free, so emplace always inserts. std::map keeps the node where it is,
    // so `stored` can still be filled in below.
    CharacterRecord& stored = roster.emplace(id, std::move(record)).first->second;

    if (files.lua) {
        std::wstring path = character_file(folder, to_wide_fs(*files.lua));
        if (names_regular_file(path))
            stored.lua_path = to_narrow_fs(path);
        else
            debug_print("[warning] lua path not found. Name: %s, id: %d\n", n, id);
    }
    if (files.asm_file) {
        std::wstring path = character_file(folder, utf8_to_wide_lossy(*files.asm_file));
        if (names_regular_file(path))
            stored.asm_path = path;
        else
            debug_print("[warning] asm path not found. Name: %s, id: %d\n", n, id);
    }
    // The record is already in the roster by the time the deck file is read.
    if (files.deck) {
        std::wstring path = character_file(folder, utf8_to_wide_lossy(*files.deck));
        if (names_regular_file(path))
            read_deck_file(id, path);
        else
            debug_print("[warning] deck path not found. Name: %s, id: %d\n", n, id);
    }
    return id;
}

// False, with the old path kept, when the id is not in the roster or the resolved path is not a
// regular file.
bool set_dat_file(Character id, const std::string& path) {
    auto it = roster.find(id);
    if (it == roster.end()) return false;
    std::wstring resolved = resolve_mod_relative_path(std::string_view(path));
    if (!names_regular_file(resolved)) return false;
    it->second.dat_path = to_narrow_fs(resolved);
    return true;
}

bool set_patch_file(Character id, const std::string& path) {
    auto it = roster.find(id);
    if (it == roster.end()) return false;
    // Unlike set_dat_file, the UTF-8 text is widened lossily before it is resolved.
    std::wstring resolved = resolve_mod_relative_path(utf8_to_wide_lossy(path));
    if (!names_regular_file(resolved)) return false;
    it->second.asm_path = resolved;
    return true;
}

}  // namespace vesk2
