// The archive hook called directly: which entries of the list reach the host.
#include <gtest/gtest.h>

#include "nextvesk/extra_archives.h"
#include "startup_test_support.h"

namespace {

using namespace nextvesk_test;

TEST(ArchiveHook, EmptyEntriesAreSkippedAndTheRestAddedInOrder) {
    reset_simulation();
    ModFolder folder("");
    folder.write("one.dat", "1");
    std::string one = folder.windows_folder() + "\\one.dat";
    nextvesk::dat_file_list = {"", one, "", one};
    UINT_PTR timer = nextvesk::load_archives_hook();
    EXPECT_EQ(added_archives(), (std::vector<std::string>{"kr417a.dat", "kr417b.dat", "kr417c.dat", one, one}));
    EXPECT_NE(timer, 0u);
    EXPECT_EQ(kr::winsim::timer_interval(timer), 750u);
    nextvesk::dat_file_list.clear();
}

}  // namespace
