/*
 * Replays every saved fuzz input folder through CheckConfigBytes, the check the fuzzer runs; an
 * empty string back means the input passes.
 */
#include "ConfigFuzzBody.h"
#include "FuzzInputs.h"

#include <gtest/gtest.h>

TEST(ConfigFuzzReplay, CorpusAndFormerFindingsPass)
{
    const std::vector<FuzzInput> inputs = ReadFuzzInputs(FUZZ_INPUT_FOLDERS);
    EXPECT_FALSE(inputs.empty()) << "no inputs found in " << FUZZ_INPUT_FOLDERS;
    for (const FuzzInput &input : inputs)
        EXPECT_EQ(CheckConfigBytes(input.bytes), "") << input.path;
}
