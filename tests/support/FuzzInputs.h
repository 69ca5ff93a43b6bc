#pragma once

#include <string>
#include <vector>

struct FuzzInput
{
    std::string path;
    std::string bytes;
};

// Every file of the folders, which are separated by ':'. A file that cannot
// be read fails the test.
std::vector<FuzzInput> ReadFuzzInputs(const std::string &folders);
