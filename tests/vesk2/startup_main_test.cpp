#include <gtest/gtest.h>

// Weak, so that a main defined by another test file of this program wins.
__attribute__((weak)) int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
