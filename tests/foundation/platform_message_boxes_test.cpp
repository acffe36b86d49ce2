// Message boxes: recorded, and handed to an observer the moment they are shown, from any thread.
#include <gtest/gtest.h>

#include <thread>

#include "platform/linux/test_control.h"
#include "platform/win.h"

namespace {

// The observer is called inside MessageBoxA/W, so it records each box together with the thread
// that showed it. A box shown after the observer is cleared is still recorded, which is why three
// boxes are recorded but only two are seen.
TEST(PlatformMessageBoxes, AnObserverSeesEachBoxAtOnceOnTheShowingThread) {
    // Clears earlier records so the count of three below covers only this test's boxes.
    kr::winsim::clear_message_boxes();
    struct Seen {
        std::string text;
        std::thread::id thread;
    };
    std::vector<Seen> seen;
    kr::winsim::set_message_box_observer([&](const kr::winsim::MessageBoxRecord& box) {
        seen.push_back({box.caption + ": " + box.text, std::this_thread::get_id()});
    });
    MessageBoxA(nullptr, "first", "Main", MB_OK);
    std::thread::id other;
    // The second box comes from another thread; join completes before `seen` is read.
    std::thread t([&] {
        other = std::this_thread::get_id();
        MessageBoxW(nullptr, L"second", L"Other", MB_ICONERROR);
    });
    t.join();
    kr::winsim::set_message_box_observer(nullptr);
    MessageBoxA(nullptr, "unseen", "Main", MB_OK);

    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].text, "Main: first");
    EXPECT_EQ(seen[0].thread, std::this_thread::get_id());
    EXPECT_EQ(seen[1].text, "Other: second");
    EXPECT_EQ(seen[1].thread, other) << "seen while the showing thread waits for the box, not later";
    EXPECT_EQ(kr::winsim::message_boxes().size(), 3u);
    kr::winsim::clear_message_boxes();
}

}  // namespace
