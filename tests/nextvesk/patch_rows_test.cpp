// The patch vocabulary on rows of the test's own in the host's scratch code: each kind's bytes,
// each gate's test, and a redirect to a live settings field read by running the host instruction.
#include "balance_test_support.h"
#include "hook/code_writer.h"
#include "host/writable_ranges.h"
#include "nextvesk/balance/patch_rows.h"
#include "sim/host/host_content.h"

namespace {

using namespace balance_test;
using nextvesk::balance_settings;
namespace nb = nextvesk::balance;
using nb::Kind;
using S = nextvesk::BalanceSettings;

// Sites lie 0x1000 past the scratch code start; where nothing is written the scratch reads 0xCC,
// which the checks use to show a byte was left alone.
constexpr uint32_t kBase = sim::kScratchCode + 0x1000;

class PatchRows : public ::testing::Test {
protected:
    void SetUp() override {
        reset_balance_world();
        // fld dword [0x87F300] is six bytes, D9 05 and its 32-bit address, so the address operand
        // sits at kBase+2 and the instruction ends at kBase+6.
        sim::place_code(kBase, [](asmjit::x86::Assembler& a) { a.fld(asmjit::x86::dword_ptr(0x87F300)); });
    }
    void TearDown() override { reset_balance_world(); }
    template <size_t N>
    static void write(const nb::Row (&rows)[N]) {
        // The writable-range guard lasts until write_rows returns; "test" is the set name
        // write_rows reports under.
        host::WritableRanges writable;
        nb::write_rows("test", rows, balance_settings);
    }
};

bool positive_health(const S& s) { return s.global_max_health > 0; }
// write_rows stores the slot's previous contents here.
nb::SavedPointer saved_slot = 0;

// Traced bytes: the u16 row writes 0x1234 as 34 12, and the u8 row writes the low byte of 0x1234
// >> 4 = 0x123, that is 0x23. The slot row writes 0x11223344 little-endian after saving the old
// value. Rows whose gate fails (|0.005| is not above 0.01; simulator mode is not set here) keep
// 0xCC, as does the byte after each written run.
TEST_F(PatchRows, EachKindWritesItsBytesWhenItsGateHolds) {
    auto& s = balance_settings;
    s.bessa_highjump_speed_x = 0.02f;
    s.pelvo_dash_speed_init = 0.005f;
    s.global_max_health = 0x1234;
    s.nillo_frog_god_instant_air_trigger = true;
    const nb::Row rows[] = {
        {kBase + 2, Kind::op, nb::beyond(&S::bessa_highjump_speed_x, 0.01f), nb::field(&S::bessa_highjump_speed_x)},
        {kBase + 0x10, Kind::op, nb::beyond(&S::pelvo_dash_speed_init, 0.01f), nb::field(&S::pelvo_dash_speed_init)},
        {kBase + 0x20, Kind::host_jump, nb::any_of(nb::on(&S::nillo_frog_god_instant_ground_trigger), nb::on(&S::nillo_frog_god_instant_air_trigger)), nb::host_target(kBase + 0x100)},
        {kBase + 0x30, Kind::u16, nb::when(positive_health), nb::option(&S::global_max_health)},
        {kBase + 0x40, Kind::bytes, nb::on(&S::nillo_simulator_mode), nb::bytes({1, 2, 3})},
        {kBase + 0x50, Kind::u8, nb::nonzero(&S::global_max_health), nb::option(&S::global_max_health, [](int32_t v) { return v >> 4; })},
        {kBase + 0x60, Kind::nop, nb::always, nb::nops(3)},
        {kBase + 0x70, Kind::slot, nb::always, nb::slot_function(reinterpret_cast<const void*>(0x11223344), &saved_slot)},
        {kBase + 0x80, Kind::call, nb::always, nb::function(reinterpret_cast<const void*>(kBase + 0x200))},
    };
    auto slot_before = hook::read_bytes(kBase + 0x70, 4);
    write(rows);
    uint32_t field = u32(&balance_settings.bessa_highjump_speed_x);
    // The op row writes the address of the live settings field, little-endian, into the fld's
    // operand.
    EXPECT_EQ(hook::read_bytes(kBase + 2, 4), std::vector<uint8_t>({uint8_t(field), uint8_t(field >> 8), uint8_t(field >> 16), uint8_t(field >> 24)}));
    EXPECT_EQ(hook::read_bytes(kBase + 0x10, 1)[0], 0xCC);  // |0.005| is not above 0.01
    EXPECT_EQ(hook::read_bytes(kBase + 0x20, 5), hook::jump_bytes(kBase + 0x20, kBase + 0x100));
    EXPECT_EQ(hook::read_bytes(kBase + 0x30, 3), std::vector<uint8_t>({0x34, 0x12, 0xCC}));
    EXPECT_EQ(hook::read_bytes(kBase + 0x40, 1)[0], 0xCC);
    EXPECT_EQ(hook::read_bytes(kBase + 0x50, 2), std::vector<uint8_t>({0x23, 0xCC}));
    EXPECT_EQ(hook::read_bytes(kBase + 0x60, 4), std::vector<uint8_t>({0x90, 0x90, 0x90, 0xCC}));
    EXPECT_EQ(hook::read_bytes(kBase + 0x70, 4), std::vector<uint8_t>({0x44, 0x33, 0x22, 0x11}));
    // saved_slot must equal the four bytes read before the write, reassembled little-endian.
    EXPECT_EQ(saved_slot, slot_before[0] | slot_before[1] << 8 | slot_before[2] << 16 | uint32_t(slot_before[3]) << 24);
    EXPECT_EQ(hook::read_bytes(kBase + 0x80, 5), hook::call_bytes(kBase + 0x80, kBase + 0x200));
}

// The pelvo dash pair: written only when both options lie outside (-0.001, 0.001), the bound
// itself counting as outside.
TEST_F(PatchRows, ThePairedFloatGateNeedsBothOptionsAwayFromZero) {
    struct Case {
        float init, hold;
        bool written;
    };
    // 0.0005 and -0.0009 fall inside the band and block the pair even when the other value is far
    // out; 0.001 and -0.001 sit on the bound and pass.
    for (Case c : {Case{0.0f, 5.0f, false}, Case{5.0f, 0.0f, false}, Case{0.0005f, 5.0f, false},
                   Case{-0.0009f, -5.0f, false}, Case{0.001f, -0.001f, true}, Case{-3.0f, 5.0f, true}}) {
        SCOPED_TRACE(testing::Message() << c.init << " " << c.hold);
        reset_balance_world();
        balance_settings.pelvo_dash_speed_init = c.init;
        balance_settings.pelvo_dash_speed_hold = c.hold;
        const nb::Row rows[] = {{kBase + 0x10, Kind::op,
                                 nb::outside_both(&S::pelvo_dash_speed_init, &S::pelvo_dash_speed_hold, 0.001f),
                                 nb::field(&S::pelvo_dash_speed_init)}};
        write(rows);
        uint32_t operand = 0;
        std::memcpy(&operand, host::at<void>(kBase + 0x10), 4);
        // When the row is not written, the operand keeps the scratch fill 0xCCCCCCCC.
        EXPECT_EQ(operand, c.written ? u32(&balance_settings.pelvo_dash_speed_init) : 0xCCCCCCCCu);
    }
}

// A redirect to a settings field reads the live field on every execution.
TEST_F(PatchRows, ARedirectedInstructionReadsTheLiveField) {
    // The row is written once, with 0.5 in the field. Changing the field afterwards, with no
    // second write, still changes what fld loads, because the instruction holds the field's
    // address rather than a copy of its value.
    balance_settings.bessa_highjump_speed_x = 0.5f;
    const nb::Row rows[] = {{kBase + 2, Kind::op, nb::always, nb::field(&S::bessa_highjump_speed_x)}};
    write(rows);
    for (float v : {0.5f, -3.25f}) {
        balance_settings.bessa_highjump_speed_x = v;
        // Runs only the six-byte fld.
        auto r = run_from(kBase, kBase + 6, {});
        ASSERT_TRUE(r.reached) << r.describe();
        ASSERT_TRUE(r.st0.has_value());
        EXPECT_EQ(static_cast<float>(*r.st0), v);
    }
}

}  // namespace
