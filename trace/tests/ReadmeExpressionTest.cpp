// The README gives scripts the expression that parses a trace; the tests
// parse every trace they make with their own copy. The two are one.

#include "TraceLines.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

TEST(TraceLine, TheReadmesExpressionIsTheOneTheTestsParseWith)
{
    std::ifstream readme(TQ5520_README);
    ASSERT_TRUE(readme) << TQ5520_README;
    std::stringstream text;
    text << readme.rdbuf();
    const std::string all = text.str();
    // The block of code after the sentence that introduces it.
    const size_t said = all.find("regular expression parses every line");
    ASSERT_NE(said, std::string::npos);
    const size_t open = all.find("```\n", said);
    ASSERT_NE(open, std::string::npos);
    const size_t begin = open + 4;
    const size_t end = all.find("\n```", begin);
    ASSERT_NE(end, std::string::npos);
    EXPECT_EQ(all.substr(begin, end - begin), TraceLinePattern);
}
