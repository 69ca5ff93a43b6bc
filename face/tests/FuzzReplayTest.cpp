#include "ReplyFuzzBody.h"
#include "FuzzInputs.h"

#include <gtest/gtest.h>

// The fuzz corpus and every input the fuzzer once failed on, through the same
// checks, in every build.
TEST(FuzzReplay, CorpusAndFormerFindingsAgreeWithTheModels)
{
    const std::vector<FuzzInput> inputs = ReadFuzzInputs(FUZZ_INPUT_FOLDERS);
    EXPECT_FALSE(inputs.empty()) << "no inputs found in " << FUZZ_INPUT_FOLDERS;
    for (const FuzzInput &input : inputs) {
        std::string why;
        EXPECT_TRUE(FeedReplyBytes(Text(input.bytes), &why)) << input.path << ": " << why;
    }
}
