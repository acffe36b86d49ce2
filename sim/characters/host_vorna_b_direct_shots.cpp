// The host code at the sites of vorna's direct 5B/j5B and alternative 6B/j6B: the pushes of the
// sequence a 6B or j6B input starts, whose immediates the alternative moves rewrite. The routines
// and handlers themselves are reached through the sequence tables' dispatch sites.
#include "sim/characters/character_sites.h"
#include "sim/runner/site_operands.h"

namespace sim {

namespace {

// The sequences the host's own 6B and j6B start (placed values; only the rewrite is fixed).
constexpr uint32_t kHost6B = 401;
constexpr uint32_t kHostJ6B = 405;

}  // namespace

void place_vorna_b_direct_shots_sites() {
    for (uint32_t immediate : {0x526A5Cu, 0x526A77u}) place_push_imm32(immediate, kHost6B);
    for (uint32_t immediate : {0x526B6Au, 0x526B85u}) place_push_imm32(immediate, kHostJ6B);
}

}  // namespace sim
