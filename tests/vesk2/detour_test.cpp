// The detour layer: LoadLibraryW of the Windows layer really redirected and restored, relative
// branches moved into the trampoline, and code that cannot be moved refused with nothing written.
#include <gtest/gtest.h>

#include <cstring>

#include "hook/code_writer.h"
#include "hook/detour.h"
#include "platform/linux/test_control.h"
#include "sim/host/host_content.h"
#include "sim/host/host_image.h"

namespace detour = hook::detour;
namespace x86 = asmjit::x86;

namespace {

using LoadLibraryWFn = HMODULE(WINAPI*)(LPCWSTR);
// This starts as LoadLibraryW's own address; attaching repoints it at the trampoline, so the spy
// can still reach the original code through it.
LoadLibraryWFn real_load_library = &LoadLibraryW;
std::vector<std::wstring> seen_names;

// Each name is recorded, then the call is forwarded, so both result and error code come from the
// original.
HMODULE WINAPI load_library_spy(LPCWSTR name) {
    seen_names.push_back(name);
    return real_load_library(name);
}

// Where LoadLibraryW's code really is (past the program's import stub).
const uint8_t* load_library_code() {
    // An indirect jump through a 32-bit slot is FF 25 followed by the slot's address; the loop
    // reads that address and the pointer stored there until the code no longer starts with such a
    // jump. memcpy is used because the bytes need not be aligned.
    const uint8_t* p = reinterpret_cast<const uint8_t*>(&LoadLibraryW);
    while (p[0] == 0xFF && p[1] == 0x25) {
        uint32_t slot;
        std::memcpy(&slot, p + 2, 4);
        std::memcpy(&p, reinterpret_cast<const void*>(static_cast<uintptr_t>(slot)), 4);
    }
    return p;
}

// A transaction with one request: begin, enlist the current thread, attach, then return what the
// commit returns.
long attach_one(void** pointer, void* target) {
    detour::transaction_begin();
    detour::update_thread(GetCurrentThread());
    detour::attach(pointer, target);
    return detour::transaction_commit();
}

long detach_one(void** pointer, void* target) {
    detour::transaction_begin();
    detour::update_thread(GetCurrentThread());
    detour::detach(pointer, target);
    return detour::transaction_commit();
}

TEST(Detour, RedirectsLoadLibraryWUntilDetached) {
    const uint8_t* code = load_library_code();
    const uint8_t hot_patch[] = {0x8B, 0xFF, 0x55, 0x8B, 0xEC};
    ASSERT_EQ(std::memcmp(code, hot_patch, 5), 0) << "the stand-in starts with the hot-patch prologue";
    HMODULE fake = kr::winsim::register_module({L"Z:\\detour\\Fake.dll", {}, nullptr});
    seen_names.clear();

    // This must succeed before the attach for the rest of the test to hold.
    ASSERT_EQ(detour::restore_after_with(), detour::kNoError);
    ASSERT_EQ(attach_one(detour::pointer_of(&real_load_library), reinterpret_cast<void*>(&load_library_spy)),
              detour::kNoError)
        << detour::last_error();
    // The code now starts with a 5-byte near jump (E9), and the pointer has moved to the
    // trampoline.
    EXPECT_EQ(code[0], 0xE9);
    EXPECT_NE(reinterpret_cast<void*>(real_load_library), reinterpret_cast<void*>(&LoadLibraryW));

    EXPECT_EQ(LoadLibraryW(L"Z:\\detour\\Fake.dll"), fake);
    // Clearing the last error first shows that ERROR_MOD_NOT_FOUND comes from the failed load
    // passing back through the spy and the trampoline.
    SetLastError(0);
    EXPECT_EQ(LoadLibraryW(L"Z:\\detour\\missing.dll"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
    EXPECT_EQ(seen_names, (std::vector<std::wstring>{L"Z:\\detour\\Fake.dll", L"Z:\\detour\\missing.dll"}));

    ASSERT_EQ(detach_one(detour::pointer_of(&real_load_library), reinterpret_cast<void*>(&load_library_spy)),
              detour::kNoError)
        << detour::last_error();
    // After the detach the prologue bytes are back, the pointer is LoadLibraryW again, and a new
    // call no longer reaches the spy.
    EXPECT_EQ(std::memcmp(code, hot_patch, 5), 0);
    EXPECT_EQ(reinterpret_cast<void*>(real_load_library), reinterpret_cast<void*>(&LoadLibraryW));
    LoadLibraryW(L"Z:\\detour\\Fake.dll");
    EXPECT_EQ(seen_names.size(), 2u);
    // Two loads succeeded, so two frees balance them before the module is unregistered.
    FreeLibrary(fake);
    FreeLibrary(fake);
    kr::winsim::unregister_module(fake);
}

// f(ecx): test ecx, ecx | jz short L | mov eax, 1 | ret | L: mov eax, 2 | ret
constexpr uint32_t kF = sim::kScratchCode + 0x800;
using FastFn = uint32_t(__attribute__((fastcall))*)(uint32_t);
FastFn f_original = reinterpret_cast<FastFn>(kF);
// Adding 100 to the original's result shows which path ran: 102 means the detour wrapped the
// original's 2.
uint32_t __attribute__((fastcall)) f_detour(uint32_t x) { return f_original(x) + 100; }

class DetourCode : public ::testing::Test {
protected:
    void SetUp() override { sim::reset_host(); }
};

TEST_F(DetourCode, MovesAShortConditionalBranchIntoTheTrampoline) {
    // test ecx (2 bytes), the short jz (2) and mov eax, 1 (5) make 9 bytes: the 5-byte jump needs
    // three whole instructions, the remaining 4 bytes become nops, and the moved jz must still
    // reach L at its old place.
    sim::place_code(kF, [](x86::Assembler& a) {
        auto l = a.newLabel();
        a.test(x86::ecx, x86::ecx);
        a.short_().jz(l);
        a.mov(x86::eax, 1);
        a.ret();
        a.bind(l);
        a.mov(x86::eax, 2);
        a.ret();
    });
    f_original = reinterpret_cast<FastFn>(kF);
    ASSERT_EQ(attach_one(detour::pointer_of(&f_original), reinterpret_cast<void*>(&f_detour)), detour::kNoError)
        << detour::last_error();
    auto call = reinterpret_cast<FastFn>(kF);
    // 0 takes the branch (2 + 100) and 7 falls through (1 + 100).
    EXPECT_EQ(call(0), 102u);
    EXPECT_EQ(call(7), 101u);
    // The page is back to execute-read after writing, both after the attach and after the detach.
    EXPECT_EQ(kr::winsim::page_protection(reinterpret_cast<void*>(kF)), static_cast<DWORD>(PAGE_EXECUTE_READ));
    auto bytes = hook::read_bytes(kF, 9);
    EXPECT_EQ(bytes[0], 0xE9);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 5, bytes.end()), (std::vector<uint8_t>{0x90, 0x90, 0x90, 0x90}))
        << "the three whole instructions (9 bytes) are displaced";
    ASSERT_EQ(detach_one(detour::pointer_of(&f_original), reinterpret_cast<void*>(&f_detour)), detour::kNoError);
    EXPECT_EQ(call(0), 2u);
    EXPECT_EQ(kr::winsim::page_protection(reinterpret_cast<void*>(kF)), static_cast<DWORD>(PAGE_EXECUTE_READ));
}

// A pointer to a chain of jumps (a short one, then a near one) detours the code they lead to and
// leaves the jumps alone.
TEST_F(DetourCode, FollowsJumpThunksToTheCodeTheyLeadTo) {
    // kNear holds a near jump to kF and kShort a short jump to kNear; the 0x42 bytes from kNear
    // cover both jumps and must be unchanged after the attach, while kF gets the detour jump.
    constexpr uint32_t kNear = kF + 0x200;
    constexpr uint32_t kShort = kF + 0x240;
    sim::place_code(kF, [](x86::Assembler& a) {
        a.mov(x86::eax, 3);
        a.ret();
    });
    sim::place_code(kNear, [](x86::Assembler& a) { a.jmp(asmjit::imm(kF)); });
    sim::place_code(kShort, [kNear](x86::Assembler& a) { a.short_().jmp(asmjit::imm(kNear)); });
    ASSERT_EQ(hook::read_bytes(kNear, 1)[0], 0xE9);
    ASSERT_EQ(hook::read_bytes(kShort, 1)[0], 0xEB);
    auto thunks = hook::read_bytes(kNear, 0x42);
    f_original = reinterpret_cast<FastFn>(kShort);
    ASSERT_EQ(attach_one(detour::pointer_of(&f_original), reinterpret_cast<void*>(&f_detour)), detour::kNoError)
        << detour::last_error();
    EXPECT_EQ(hook::read_bytes(kF, 1)[0], 0xE9);
    EXPECT_EQ(hook::read_bytes(kNear, 0x42), thunks);
    EXPECT_EQ(reinterpret_cast<FastFn>(kShort)(0), 103u);
    ASSERT_EQ(detach_one(detour::pointer_of(&f_original), reinterpret_cast<void*>(&f_detour)), detour::kNoError);
    // After the detach, the pointer returns to the thunk it was given, not to the code the thunk
    // led to.
    EXPECT_EQ(reinterpret_cast<uint32_t>(f_original), kShort);
    EXPECT_EQ(reinterpret_cast<FastFn>(kShort)(0), 3u);
}

// Code whose page will not open is refused: nothing written, the pointer unchanged.
TEST_F(DetourCode, CodeThatCannotBeMadeWritableIsRefused) {
    sim::place_code(kF, [](x86::Assembler& a) {
        a.mov(x86::eax, 3);
        a.ret();
    });
    auto before = hook::read_bytes(kF, 6);
    // Only the request to make kF execute-read-write fails; the hook is cleared right after the
    // commit so later tests can change protection.
    kr::winsim::set_virtual_protect_failure([](const void* address, SIZE_T, DWORD protect) {
        return reinterpret_cast<uintptr_t>(address) == kF && protect == PAGE_EXECUTE_READWRITE;
    });
    f_original = reinterpret_cast<FastFn>(kF);
    long result = attach_one(detour::pointer_of(&f_original), reinterpret_cast<void*>(&f_detour));
    kr::winsim::set_virtual_protect_failure({});
    EXPECT_EQ(result, detour::kInvalidBlock);
    EXPECT_FALSE(detour::last_error().empty());
    EXPECT_EQ(hook::read_bytes(kF, 6), before);
    EXPECT_EQ(reinterpret_cast<uint32_t>(f_original), kF);
}

struct Refused {
    const char* what;
    std::function<void(x86::Assembler&)> code;
};

TEST_F(DetourCode, RefusesCodeThatCannotBeMovedAndWritesNothing) {
    // ret is 1 byte, shorter than the 5-byte jump; jecxz exists only with an 8-bit displacement;
    // and the jnz loop jumps back to the start, which would be overwritten.
    Refused cases[] = {
        {"a function shorter than the jump", [](x86::Assembler& a) { a.ret(); }},
        {"jecxz", [](x86::Assembler& a) {
             auto l = a.newLabel();
             a.jecxz(x86::ecx, l);
             a.mov(x86::eax, 1);
             a.bind(l);
             a.ret();
         }},
        {"a branch back into the moved bytes", [](x86::Assembler& a) {
             auto l = a.newLabel();
             a.bind(l);
             a.dec(x86::ecx);
             a.short_().jnz(l);
             a.mov(x86::eax, 1);
             a.ret();
         }},
    };
    for (const Refused& c : cases) {
        // Each case starts from a reset host, so a write left by one case cannot hide a write by
        // the next.
        sim::reset_host();
        sim::place_code(kF, c.code);
        auto before = hook::read_bytes(kF, 16);
        f_original = reinterpret_cast<FastFn>(kF);
        EXPECT_EQ(attach_one(detour::pointer_of(&f_original), reinterpret_cast<void*>(&f_detour)), detour::kInvalidBlock)
            << c.what;
        EXPECT_FALSE(detour::last_error().empty());
        EXPECT_EQ(hook::read_bytes(kF, 16), before) << c.what;
        EXPECT_EQ(reinterpret_cast<uint32_t>(f_original), kF);
    }
}

TEST_F(DetourCode, ATransactionWithOneBadRequestWritesNone) {
    // kG alone could be detoured, but kF is a single ret; because both are in one transaction, the
    // failed commit must leave kG's bytes and its pointer untouched as well.
    constexpr uint32_t kG = kF + 0x100;
    sim::place_code(kF, [](x86::Assembler& a) { a.ret(); });
    sim::place_code(kG, [](x86::Assembler& a) {
        a.mov(x86::eax, 5);
        a.ret();
    });
    FastFn good = reinterpret_cast<FastFn>(kG);
    f_original = reinterpret_cast<FastFn>(kF);
    auto before = hook::read_bytes(kG, 6);
    detour::transaction_begin();
    detour::attach(detour::pointer_of(&good), reinterpret_cast<void*>(&f_detour));
    detour::attach(detour::pointer_of(&f_original), reinterpret_cast<void*>(&f_detour));
    EXPECT_EQ(detour::transaction_commit(), detour::kInvalidBlock);
    EXPECT_EQ(hook::read_bytes(kG, 6), before);
    EXPECT_EQ(reinterpret_cast<uint32_t>(good), kG);
}

TEST(DetourTransaction, RequestsOutsideATransactionAreRefused) {
    void* p = reinterpret_cast<void*>(&LoadLibraryW);
    // With no transaction open, requests and commits are refused, and a second begin while one is
    // open is refused too.
    EXPECT_EQ(detour::attach(&p, p), detour::kInvalidOperation);
    EXPECT_EQ(detour::transaction_commit(), detour::kInvalidOperation);
    EXPECT_EQ(detour::transaction_begin(), detour::kNoError);
    EXPECT_EQ(detour::transaction_begin(), detour::kInvalidOperation);
    void* null = nullptr;
    // A null target pointer is rejected when requested; detaching p is accepted at request time,
    // but the commit fails because p does not point at a trampoline.
    EXPECT_EQ(detour::attach(&null, p), detour::kInvalidHandle);
    EXPECT_EQ(detour::detach(&p, p), detour::kNoError);
    EXPECT_EQ(detour::transaction_commit(), detour::kInvalidHandle) << "not a trampoline of ours";
}

}  // namespace
