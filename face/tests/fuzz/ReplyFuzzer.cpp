/*
 * Hands each fuzzer input to FeedReplyBytes and aborts with the model's explanation when a result
 * disagrees with it.
 */
#include "ReplyFuzzBody.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string why;
    if (!FeedReplyBytes(Text(reinterpret_cast<const char *>(data), size), &why)) {
        std::fprintf(stderr, "disagrees with the model: %s\n", why.c_str());
        std::abort();
    }
    return 0;
}
