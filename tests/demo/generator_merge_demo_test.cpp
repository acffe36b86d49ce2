// The pattern-file step tells an author which changes of a generator NextVesk did not keep: vorna's
// generator edits a copy that is merged back under fixed rules, every other one edits the data the
// host reads.
#include <fstream>

#include "example_folder.h"

namespace fs = std::filesystem;

namespace {

class GeneratorMergeDemo : public demo_test::ExampleFolder {};

TEST_F(GeneratorMergeDemo, VornasChangesThatTheMergeLeftOutAreListedAndNilloHasNoSuchLine) {
    // Both bring Mirel's pattern file, whose first hit does 100 damage; both generators lower it.
    for (const char* name : {"vorna", "nillo"}) {
        fs::create_directories(folder() / "characters" / name);
        fs::copy_file(folder() / "characters/Mirel/Mirel.pat", folder() / "characters" / name / (std::string(name) + ".pat"));
    }
    std::ofstream(folder() / "config/init.lua", std::ios::app) << R"(
register_pattern_generator("vorna", function(data)
  local move = data:get_sequence(1, 0)
  local frame = move:get_frame(0)
  frame.damage = 80
  frame.hitstop_self = 0  -- the smaller one is kept: not listed
  frame.hit_sfx = 3
  frame.hit_effect = 4
  frame.limit = 5
  frame.launch_vector_x = 6
  frame.combo_correction = 7
  move:set_frame(0, frame)
end)
register_pattern_generator("nillo", function(data)
  local move = data:get_sequence(1, 0)
  local frame = move:get_frame(0)
  frame.damage = 80
  move:set_frame(0, frame)
end)
)";
    auto run = this->run();
    ASSERT_EQ(run.exit_code, 0) << run.output;
    EXPECT_TRUE(run.has("[host opens vorna's pattern file]\n"
                        "  data/character/vorna/vorna.pat (characters/vorna/vorna.pat): 485 bytes, first hit's damage 100\n"
                        "  the host read 485 bytes through NextVesk's file proxy, first hit's damage 100\n"
                        "  NextVesk did not keep 6 changes of vorna's generator: it edits a copy, and only what the merge "
                        "takes comes back (docs/mod-authors.md, \"Pattern generators\"):\n"
                        "    (1, 0) frame 0 damage: 80, kept 100\n"
                        "    (1, 0) frame 0 limit: 5, kept 50\n"
                        "    (1, 0) frame 0 launch_vector_x: 6, kept 0\n"
                        "    (1, 0) frame 0 hit_sfx: 3, kept 1\n"
                        "    (1, 0) frame 0 hit_effect: 4, kept 1\n"
                        "    and 1 more\n["))
        << run.output;
    EXPECT_TRUE(run.has("[host opens nillo's pattern file]\n"
                        "  data/character/nillo/nillo.pat (characters/nillo/nillo.pat): 485 bytes, first hit's damage 100\n"
                        "  the host read 485 bytes through NextVesk's file proxy, first hit's damage 80\n["))
        << run.output;
}

}  // namespace
