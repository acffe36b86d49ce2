// Modules and message boxes of the Windows stand-in.
#include <gtest/gtest.h>

#include <thread>

#include "platform/linux/test_control.h"
#include "platform/win.h"

namespace {

// Records each reason code the fake entry routine receives; `answer` is what that routine returns.
struct EntryLog {
    std::vector<DWORD> reasons;
    BOOL answer = TRUE;
};
// A global because fake_entry is a plain function with no context; SetUp resets it before each
// test.
EntryLog entry_log;

BOOL WINAPI fake_entry(HINSTANCE, DWORD reason, LPVOID) {
    entry_log.reasons.push_back(reason);
    return entry_log.answer;
}

int __cdecl fake_export() { return 42; }

class PlatformModules : public ::testing::Test {
protected:
    void SetUp() override { entry_log = {}; }
};

TEST_F(PlatformModules, RegisteredModuleIsFoundByPathAndNameAndSeesAttachAndDetach) {
    HMODULE m = kr::winsim::register_module(
        {L"Z:\\game\\mods\\Fake.dll", {{"fake_export", reinterpret_cast<void*>(&fake_export)}}, &fake_entry});
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(entry_log.reasons, std::vector<DWORD>{DLL_PROCESS_ATTACH});
    // Name lookups ignore case and add a missing ".dll"; LoadLibraryW with the full path returns
    // the same handle and takes a reference.
    EXPECT_EQ(GetModuleHandleA("fake.dll"), m);
    EXPECT_EQ(GetModuleHandleA("FAKE"), m);  // ".dll" is implied
    EXPECT_EQ(LoadLibraryW(L"Z:\\game\\mods\\Fake.dll"), m);
    auto fn = reinterpret_cast<int(__cdecl*)()>(GetProcAddress(m, "fake_export"));
    ASSERT_NE(fn, nullptr);
    EXPECT_EQ(fn(), 42);
    EXPECT_EQ(GetProcAddress(m, "missing"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));

    char name[MAX_PATH];
    // 21 is the length of "Z:\game\mods\Fake.dll" without its terminator.
    EXPECT_EQ(GetModuleFileNameA(m, name, MAX_PATH), 21u);
    EXPECT_STREQ(name, "Z:\\game\\mods\\Fake.dll");
    // Truncated: terminated, full size returned, ERROR_INSUFFICIENT_BUFFER.
    char small[8];
    // With 8 characters of room, seven are kept and the terminator fills the last slot; the return
    // value equals the buffer size.
    EXPECT_EQ(GetModuleFileNameA(m, small, sizeof small), 8u);
    EXPECT_STREQ(small, "Z:\\game");
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));

    // The reference is dropped first; unregister_module then sends DLL_PROCESS_DETACH and removes
    // the name.
    EXPECT_TRUE(FreeLibrary(m));  // the LoadLibrary reference
    kr::winsim::unregister_module(m);
    EXPECT_EQ(entry_log.reasons, (std::vector<DWORD>{DLL_PROCESS_ATTACH, DLL_PROCESS_DETACH}));
    EXPECT_EQ(GetModuleHandleA("fake.dll"), nullptr);
}

TEST_F(PlatformModules, MissingLibraryFails) {
    EXPECT_EQ(LoadLibraryW(L"Z:\\no\\such\\library.dll"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
    // An empty path fails as well; its error code is not checked.
    EXPECT_EQ(LoadLibraryExW(L"", nullptr, 0), nullptr);
}

TEST_F(PlatformModules, EntryRoutineThatRefusesAttachIsDetachedAndTheLoadFails) {
    kr::winsim::clear_message_boxes();
    std::wstring path = kr::winsim::windows_path(KR_TEST_MODULES_DIR "/failing_entry.dll");
    // Clearing the error first means ERROR_DLL_INIT_FAILED must come from this load.
    SetLastError(0);
    EXPECT_EQ(LoadLibraryW(path.c_str()), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DLL_INIT_FAILED));
    std::vector<std::string> calls;
    for (const auto& box : kr::winsim::message_boxes()) calls.push_back(box.text);
    // The library's entry routine shows a box on each call, so "attach" then "detach" shows that a
    // refused attach is followed by a detach before the load fails.
    EXPECT_EQ(calls, (std::vector<std::string>{"attach", "detach"}));
    EXPECT_EQ(GetModuleHandleW(path.c_str()), nullptr);
}

TEST_F(PlatformModules, FileThatIsNoLibraryIsABadFormat) {
    // README.md exists but is not a library, so the load fails with ERROR_BAD_EXE_FORMAT rather
    // than ERROR_MOD_NOT_FOUND.
    std::wstring path = kr::winsim::windows_path(KR_SOURCE_DIR "/README.md");
    EXPECT_EQ(LoadLibraryW(path.c_str()), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BAD_EXE_FORMAT));
}

TEST_F(PlatformModules, TheFourLibrariesLoadAndExportTheirEntryPointsByName) {
    struct Library {
        const char* file;
        std::vector<const char*> exports;
    };
    const Library libraries[] = {
        {"vesk2.dll", {"CheckVersion", "Initialize", "AtExit"}},
        {"NextVesk.dat", {"CheckVersion", "Initialize"}},
        {"Memvise.dll", {"CheckVersion", "Initialize"}},
        {"Quimbel.dll", {"getCharacterSize", "getObjectSize"}},
    };
    // Each library is loaded by its Windows path and found again by its bare file name,
    // NextVesk.dat included despite its extension.
    for (const auto& lib : libraries) {
        std::wstring path = kr::winsim::windows_path(std::string(KR_MODS_DIR) + "/" + lib.file);
        HMODULE m = LoadLibraryW(path.c_str());
        ASSERT_NE(m, nullptr) << lib.file;
        EXPECT_EQ(GetModuleHandleA(lib.file), m);
        for (const char* e : lib.exports) EXPECT_NE(GetProcAddress(m, e), nullptr) << lib.file << " " << e;
        // What the libraries it needs export is not the module's own.
        EXPECT_EQ(GetProcAddress(m, "VirtualProtect"), nullptr) << lib.file;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND)) << lib.file;
        wchar_t name[MAX_PATH];
        ASSERT_GT(GetModuleFileNameW(m, name, MAX_PATH), 0u);
        EXPECT_EQ(std::wstring(name).substr(0, 3), L"Z:\\");
        // Releases the reference taken by LoadLibraryW in this pass.
        EXPECT_TRUE(FreeLibrary(m));
    }
}

TEST(PlatformMessageBoxes, RecordedFromAnyThreadAndReadBack) {
    kr::winsim::clear_message_boxes();
    EXPECT_EQ(MessageBoxA(nullptr, "Incorrect game version", "NextVesk", MB_ICONERROR), IDOK);
    std::thread t([] { MessageBoxW(nullptr, L"from a thread \u0416", L"vesk2", MB_OK); });
    // The thread's box may arrive after the call returns, so the test waits up to ten seconds for
    // both records before joining.
    ASSERT_TRUE(kr::winsim::wait_for_message_boxes(2, std::chrono::seconds(10)));
    t.join();
    auto boxes = kr::winsim::message_boxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, "Incorrect game version");
    EXPECT_EQ(boxes[0].caption, "NextVesk");
    EXPECT_EQ(boxes[0].type, static_cast<UINT>(MB_ICONERROR));
    // Wide text is stored as UTF-8, so U+0416 reads back as the bytes D0 96.
    EXPECT_EQ(boxes[1].text, "from a thread \xD0\x96");
}

TEST(PlatformProcessDeathTest, ExitProcessEndsWithTheCode) {
    EXPECT_EXIT(ExitProcess(1), ::testing::ExitedWithCode(1), "");
    // EXPECT_EXIT runs the call in a child process; (UINT)-1 is seen as exit code 255 because only
    // the low 8 bits of a process's exit status reach its parent on Linux.
    EXPECT_EXIT(ExitProcess(static_cast<UINT>(-1)), ::testing::ExitedWithCode(255), "");
}

}  // namespace
