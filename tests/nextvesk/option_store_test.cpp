// The option store's conversions and the typed getters.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "nextvesk/options/option_getters.h"
#include "nextvesk/options/option_store.h"

namespace {

using namespace nextvesk;

// Each test starts from an empty store, since the store is shared and every test here reuses keys
// such as "k".
class Options : public ::testing::Test {
protected:
    void SetUp() override { option_store().clear(); }
};

TEST_F(Options, NumbersKeepAFloatAndItsTruncation) {
    struct Case {
        double in;
        int32_t int_value;
        float float_value;
    } cases[] = {
        {2.9, 2, 2.9f},
        {-2.9, -2, -2.9f},
        {16777217.0, 16777216, 16777216.0f},
        {1e10, INT32_MIN, 1e10f},
        {-1e10, INT32_MIN, -1e10f},
        {-2147483648.0, INT32_MIN, -2147483648.0f},
        // 2147483647 rounds to the float 2^31, outside the range.
        {2147483647.0, INT32_MIN, 2147483648.0f},
        {2147483520.0, 2147483520, 2147483520.0f},
        {0.5, 0, 0.5f},
        {1e300, INT32_MIN, std::numeric_limits<float>::infinity()},
        {-1e300, INT32_MIN, -std::numeric_limits<float>::infinity()},
    };
    // All cases reuse the key "k", so each store replaces the value of the case before it.
    for (const Case& c : cases) {
        store_number_option("k", c.in);
        const OptionValue* v = find_option("k");
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(v->int_value, c.int_value) << c.in;
        EXPECT_EQ(v->float_value, c.float_value) << c.in;
        // A number store leaves the text member empty.
        EXPECT_EQ(v->text, "");
    }
    // NaN keeps its NaN float, while its int falls to INT32_MIN like the other values that int32
    // cannot hold.
    store_number_option("nan", std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(find_option("nan")->int_value, INT32_MIN);
    EXPECT_TRUE(std::isnan(find_option("nan")->float_value));
}

// Each kind of store rewrites text, int and float together, so nothing from an earlier kind
// survives under the same key.
TEST_F(Options, StoringAgainReplacesAllThreeMembers) {
    store_text_option("k", "text");
    store_number_option("k", 3.5);
    EXPECT_EQ(find_option("k")->text, "");
    EXPECT_EQ(find_option("k")->int_value, 3);
    store_bool_option("k", true);
    EXPECT_EQ(find_option("k")->float_value, 1.0f);
    // The view holds five bytes, yet the stored text is "ab", because it ends at the first NUL.
    store_text_option("k", std::string_view("ab\0cd", 5));
    EXPECT_EQ(find_option("k")->text, "ab");
    EXPECT_EQ(find_option("k")->int_value, 0);
    EXPECT_EQ(find_option("k")->float_value, 0.0f);
}

// Lookup tells keys apart by case alone, so "KEY", never stored, finds nothing.
TEST_F(Options, KeysAreCaseSensitive) {
    store_number_option("Key", 1);
    store_number_option("key", 2);
    EXPECT_EQ(find_option("Key")->int_value, 1);
    EXPECT_EQ(find_option("key")->int_value, 2);
    EXPECT_EQ(find_option("KEY"), nullptr);
}

// One row per stored value, one column per getter.
TEST_F(Options, GettersReadWhateverWasStored) {
    // as_bool through as_text are what each getter should leave in its destination; text_result is
    // what get_string should return.
    struct Case {
        const char* what;
        void (*store)();
        bool as_bool;
        int32_t as_int;
        float as_float;
        const char* as_text;
        bool text_result;
    } cases[] = {
        {"true", [] { store_bool_option("k", true); }, true, 1, 1.0f, "", false},
        {"false", [] { store_bool_option("k", false); }, false, 0, 0.0f, "", false},
        {"0.5", [] { store_number_option("k", 0.5); }, false, 0, 0.5f, "", false},
        {"12", [] { store_number_option("k", 12); }, true, 12, 12.0f, "", false},
        // Any non-zero integer is true, negative ones and the out-of-range marker included.
        {"-1", [] { store_number_option("k", -1); }, true, -1, -1.0f, "", false},
        {"1e10", [] { store_number_option("k", 1e10); }, true, INT32_MIN, 1e10f, "", false},
        {"letters", [] { store_text_option("k", "abc"); }, false, 0, 0.0f, "abc", true},
        {"empty text", [] { store_text_option("k", ""); }, false, 0, 0.0f, "", false},
    };
    for (const Case& c : cases) {
        c.store();
        // Each destination starts at a value its getter should overwrite, so a getter that writes
        // nothing fails the check.
        bool b = !c.as_bool;
        get_bool("k", b);
        EXPECT_EQ(b, c.as_bool) << c.what;
        int32_t i = -77;
        get_int("k", i);
        EXPECT_EQ(i, c.as_int) << c.what;
        float f = -77;
        get_float("k", f);
        EXPECT_EQ(f, c.as_float) << c.what;
        double d = -77;
        get_double("k", d);
        // get_double widens the float member, so 0.5 arrives exact and 1e10 arrives as the float
        // nearest it.
        EXPECT_EQ(d, static_cast<double>(c.as_float)) << c.what;
        std::string t = "old";
        // For a present key, get_string writes the stored text even when it returns false. For
        // numbers, bools and empty text, "old" becomes "" and the result is false; only "abc"
        // returns true.
        EXPECT_EQ(get_string("k", t), c.text_result) << c.what;
        EXPECT_EQ(t, c.as_text) << c.what;
    }
}

// For a missing key, the plain and clamped getters leave the destination alone, and each _or
// getter writes its default. The bounded default is written unclamped (5 stays 5 against 0..4),
// but get_abs_float_or takes the absolute value of its default, turning -12.5 into 12.5.
TEST_F(Options, AbsentKeysKeepTheDestinationOrTakeTheDefault) {
    bool b = true;
    get_bool("none", b);
    EXPECT_TRUE(b);
    get_bool_or("none", b, false);
    EXPECT_FALSE(b);
    int32_t i = 5;
    get_int("none", i);
    get_uint_clamped("none", i, 10, 20);
    get_int_clamped("none", i, 10, 20);
    EXPECT_EQ(i, 5);
    get_int_or("none", i, 9);
    EXPECT_EQ(i, 9);
    // The default of the bounded getter is not bounded.
    get_int_or_clamped("none", i, 980, 930, 1000);
    EXPECT_EQ(i, 980);
    get_int_or_clamped("none", i, 5, 0, 4);
    EXPECT_EQ(i, 5);
    float f = -1.5f;
    get_float("none", f);
    get_abs_float("none", f);
    EXPECT_EQ(f, -1.5f);
    get_float_or("none", f, -12.5f);
    EXPECT_EQ(f, -12.5f);
    get_abs_float_or("none", f, -12.5f);
    EXPECT_EQ(f, 12.5f);
    double d = 7.0;
    get_double("none", d);
    EXPECT_EQ(d, 7.0);
    std::string s = "kept";
    EXPECT_FALSE(get_string("none", s));
    EXPECT_EQ(s, "kept");
}

// uint_clamped and int_or_clamped compare as unsigned, so -1 counts as huge and lands on the
// maximum (9999, 1000, 4). int_clamped compares signed and sends -200 to -128. The crossed bounds
// 10..2 show the minimum is tested first: 5 gives 10, while 10, 50 and -1 all exceed 2 and give 2.
TEST_F(Options, BoundedGettersCompareAsTheirKindSays) {
    struct Case {
        const char* getter;
        double value;
        int32_t expected;
    } cases[] = {
        {"uint 25..9999", -1, 9999},   {"uint 25..9999", 0, 25},     {"uint 25..9999", 100, 100},
        {"uint 25..9999", 10000, 9999}, {"int 0..1500", -1, 0},       {"int 0..1500", 1501, 1500},
        {"int -128..127", 200, 127},   {"int -128..127", -200, -128}, {"or 930..1000", 900, 930},
        {"or 930..1000", -1, 1000},    {"or 0..4", 9, 4},            {"or 0..4", -1, 4},
        // Crossed bounds: below min gives min, everything else max.
        {"or 10..2", 5, 10},           {"or 10..2", 10, 2},          {"or 10..2", 50, 2},
        {"or 10..2", -1, 2},
    };
    for (const Case& c : cases) {
        store_number_option("k", c.value);
        // 12345 lies outside every range here, so a destination left unwritten shows.
        int32_t v = 12345;
        std::string g = c.getter;
        if (g == "uint 25..9999") get_uint_clamped("k", v, 25, 9999);
        if (g == "int 0..1500") get_int_clamped("k", v, 0, 1500);
        if (g == "int -128..127") get_int_clamped("k", v, -128, 127);
        if (g == "or 930..1000") get_int_or_clamped("k", v, 980, 930, 1000);
        if (g == "or 0..4") get_int_or_clamped("k", v, 5, 0, 4);
        if (g == "or 10..2") get_int_or_clamped("k", v, 0, 10, 2);
        EXPECT_EQ(v, c.expected) << c.getter << " with " << c.value;
    }
}

// A present key makes get_abs_float_or ignore its default, and only the abs getters drop the sign:
// get_float_or still gives -3.
TEST_F(Options, AbsoluteGettersDropTheSign) {
    store_number_option("k", -3.0);
    float f = 0;
    get_abs_float("k", f);
    EXPECT_EQ(f, 3.0f);
    get_abs_float_or("k", f, -1.0f);
    EXPECT_EQ(f, 3.0f);
    get_float_or("k", f, 1.0f);
    EXPECT_EQ(f, -3.0f);
}

}  // namespace
