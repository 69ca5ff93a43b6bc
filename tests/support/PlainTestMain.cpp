#include <gtest/gtest.h>

// For the tests of a build without Qt: waits handle the handles the code
// under test watches, nothing else.
int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
