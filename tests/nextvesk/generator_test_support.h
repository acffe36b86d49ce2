#pragma once
// A script state that is the module's script_state, with the generator registry and the added
// characters' ids cleared around each test.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "nextvesk/pattern/character_names.h"
#include "nextvesk/script/pattern_generators.h"
#include "nextvesk/script/pattern_lua.h"
#include "tests/nextvesk/lua_api_test_support.h"
#include "tests/nextvesk/pattern_test_support.h"

namespace nextvesk_test {

inline void forget_added_characters() {
    nextvesk::generator_registry().clear();
    auto& names = nextvesk::character_names();
    for (auto it = names.lower_bound(nextvesk::kFirstAddedCharacterId); it != names.end();) {
        nextvesk::character_ids().erase(it->second);
        it = names.erase(it);
    }
}

class GeneratorState : public ScriptState {
protected:
    void SetUp() override {
        ScriptState::SetUp();
        forget_added_characters();
    }
    void TearDown() override {
        forget_added_characters();
        ScriptState::TearDown();
        nextvesk::script_state = nullptr;
    }

    // Runs the snippet and fails the test when it raises.
    void lua(const std::string& code) {
        auto error = run(code);
        ASSERT_FALSE(error) << *error;
    }
};

// A file of one sequence per id in `ids`, each with one subsequence of one frame (damage 100,
// hitstop_self 10, one hurtbox, one attack box), version 4.
inline std::vector<uint8_t> small_pattern_file(const std::vector<int32_t>& ids) {
    pat_test::PatBuilder b;
    b.header(4, {"sprite.bmp"}).entry_count(static_cast<uint32_t>(ids.size()));
    for (int32_t id : ids) {
        pat_test::FrameValues f = pat_test::sample_frame(static_cast<uint32_t>(id), 0, 1, false);
        f.hit[0] = 100;  // damage
        f.hit[7] = 10;   // hitstop_self
        b.subsequence(id, 5, 6, 0, {f}, 4);
    }
    return b.bytes;
}

// `bytes` read into a model (a test fails when they are no pattern file).
inline Pattern_Tools::PatternData parsed(const std::vector<uint8_t>& bytes) {
    Pattern_Tools::PatternData d;
    EXPECT_TRUE(pat_test::parse(bytes, d));
    return d;
}

}  // namespace nextvesk_test
