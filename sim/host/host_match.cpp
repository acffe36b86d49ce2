/*
 * Lays out the match host code and runs it. The stdcall set-up routine stores its argument and
 * returns through the match-start site. The side routine's three side sites chain by jumps, each
 * marking the side, calling kCharacterStep and storing the eax it returns. run_both_sides zeroes
 * the totals and values before and after its runs, so an image diff shows only code.
 */
#include "sim/host/host_match.h"

#include <algorithm>

#include "host/roster_sites.h"
#include "sim/host/host_content.h"

namespace sim {

namespace x86 = asmjit::x86;
namespace sites = host::match_sites;

void place_match_sites() {
    // The host's data cells start out zeroed, so that a run shows only what it changed.
    place_bytes(kMatchArgument, std::vector<uint8_t>(4, 0));
    // Two 4-byte cells, one per side.
    place_bytes(kSideMarks, std::vector<uint8_t>(8, 0));
    place_bytes(kSideTotals, std::vector<uint8_t>(8, 0));
    // Three phases of two 4-byte cells, phase first: phase p of side s is at kSideValues + 8 * p +
    // 4 * s.
    place_bytes(kSideValues, std::vector<uint8_t>(8 * kSidePhases, 0));
    place_bytes(host::roster_sites::p1_character_id, std::vector<uint8_t>(4, 0));
    place_bytes(host::roster_sites::p2_character_id, std::vector<uint8_t>(4, 0));
    place_code(kMatchSetUp, [](x86::Assembler& a) {
        a.sub(x86::esp, sites::match_start_frame);
        // After the sub, the return address is at esp + frame and the stack argument is one word
        // above it.
        a.mov(x86::eax, x86::dword_ptr(x86::esp, sites::match_start_frame + 4));
        a.mov(x86::dword_ptr(kMatchArgument), x86::eax);
        nop_until(a, kMatchSetUp, sites::match_start_site);
        // ret with a count pops the argument bytes as well, so the caller leaves the stack alone.
        a.add(x86::esp, sites::match_start_frame);  // the site: 6 bytes
        a.ret(sites::match_start_argument_bytes);
    });
    place_code(kProcessSide, [](x86::Assembler& a) {
        a.mov(x86::edi, x86::dword_ptr(x86::esp, 4));
        // Falls through the NOPs into the first side site with the side index in edi.
        nop_until(a, kProcessSide, sites::side_sites[0]);
    });
    for (size_t i = 0; i < 3; ++i) {
        uint32_t site = sites::side_sites[i];
        place_code(site, [&](x86::Assembler& a) {
            // The index scaled by 4 selects the side's 32-bit cell; side 1 writes kSideMarks + 4.
            a.mov(x86::dword_ptr(kSideMarks, x86::edi, 2), x86::ebx);  // the site: 7 bytes
            a.call(asmjit::imm(kCharacterStep));
            a.mov(x86::dword_ptr(kSideValues + 8 * i, x86::edi, 2), x86::eax);
            // The first two sites jump to the next one, and the third returns and removes the side
            // argument.
            if (i < 2)
                a.jmp(asmjit::imm(sites::side_sites[i + 1]));
            else
                a.ret(kProcessSideArgumentBytes);
        });
    }
    place_code(kCharacterStep, [](x86::Assembler& a) {
        a.mov(x86::eax, kCharacterStepValue);
        // Each call adds 100 to the side's total, so three unpatched phases give 300.
        a.add(x86::dword_ptr(kSideTotals, x86::edi, 2), x86::eax);
        a.ret();
    });
}

// The character-id globals are written before the call, so the set-up code sees them.
SiteResult run_match_set_up(uint32_t p1, uint32_t p2, uint32_t argument) {
    *host::at<uint32_t>(host::roster_sites::p1_character_id) = p1;
    *host::at<uint32_t>(host::roster_sites::p2_character_id) = p2;
    return call_by_convention(Convention::kStdcall, kMatchSetUp, {argument});
}

SideTotals run_both_sides() {
    uint32_t* totals = host::at<uint32_t>(kSideTotals);
    int32_t* values = host::at<int32_t>(kSideValues);
    totals[0] = totals[1] = 0;
    std::fill_n(values, 2 * kSidePhases, 0);
    SideTotals out;
    out.reached = true;
    for (uint32_t side = 0; side < 2 && out.reached; ++side) {
        // The timeout ends a run whose character code never comes back, instead of hanging.
        SiteResult run = call_by_convention(Convention::kStdcall, kProcessSide, {side}, {}, 4, kSideTimeoutSeconds);
        if (run.reached) continue;
        // A side that did not come back is recorded and ends the loop, so side 2 does not run
        // after a failed side 1.
        out.reached = false;
        out.stopped_side = static_cast<int>(side) + 1;
        out.stopped = run;
    }
    out.side1 = totals[0];
    out.side2 = totals[1];
    // Unpacks the phase-first cells into per-side arrays.
    for (size_t phase = 0; phase < kSidePhases; ++phase)
        for (size_t side = 0; side < 2; ++side) out.values[side][phase] = values[2 * phase + side];
    // The cells are the run's own scratch: zero again, so that an image diff shows only the code.
    totals[0] = totals[1] = 0;
    std::fill_n(values, 2 * kSidePhases, 0);
    return out;
}

}  // namespace sim
