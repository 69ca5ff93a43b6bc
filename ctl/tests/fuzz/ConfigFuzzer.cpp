/*
 * Fuzzer entry point: each input goes through CheckConfigBytes, and any broken rule is printed to
 * stderr before aborting.
 */
#include "ConfigFuzzBody.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string broken = CheckConfigBytes(std::string(reinterpret_cast<const char *>(data), size));
    if (!broken.empty()) {
        std::fprintf(stderr, "%s\n", broken.c_str());
        std::abort();
    }
    return 0;
}
