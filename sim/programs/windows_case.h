#pragma once
// The simulator's own file look-ups follow Windows' letter-case rules, as the mods' do through the
// Windows stand-in: "Characters/mirel/MIREL.pat" finds characters/Mirel/Mirel.pat.
#include <filesystem>

namespace sim {

// The path as it exists, each component matched without regard to letter case where the exact
// name is missing (and a name in Windows-1252 as the name it reads as); the path unchanged when
// nothing matches.
std::filesystem::path windows_case(const std::filesystem::path& path);

}  // namespace sim
