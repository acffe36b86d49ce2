// The simulator's view of the pattern generators, so that the demo can say which names have one
// when a character's pattern file is read without, and which changes of a generator whose copy is
// merged back were left out. Only the Linux build, which runs in the simulator, has it; the game's
// library exports only what its loaders call.
#ifndef _WIN32
#include <string>

#include "nextvesk/pattern/character_names.h"
#include "nextvesk/pattern/merge_losses.h"
#include "nextvesk/script/pattern_generators.h"

// One line per name that has a generator, in the registry's order: "<name>\t<id>\t<reference>",
// the id -1 when the name has none. The reference tells one registration from the next: a name
// registered again holds another.
extern "C" __attribute__((visibility("default"))) const char* NextVeskGeneratorsForSimulator() {
    static std::string list;
    list.clear();
    for (const auto& [name, reference] : nextvesk::generator_registry())
        list += name + "\t" + std::to_string(nextvesk::find_character_id(name)) + "\t" + std::to_string(reference) + "\n";
    return list.c_str();
}

// One line per change of the name's generator that the merge left out; empty when it kept every
// change or the name's generator works on the data itself.
extern "C" __attribute__((visibility("default"))) const char* NextVeskChangesNotKeptForSimulator(const char* name) {
    static std::string list;
    list.clear();
    const auto& record = nextvesk::changes_not_kept_by_name();
    if (auto it = name ? record.find(name) : record.end(); it != record.end())
        for (const auto& change : it->second) list += change + "\n";
    return list.c_str();
}
#endif
