/*
 * Collects the files of a colon-separated list of folders as path and raw-content pairs, for tests
 * to replay as fuzz inputs.
 */
#include "FuzzInputs.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

std::vector<FuzzInput> ReadFuzzInputs(const std::string &folders)
{
    std::vector<FuzzInput> inputs;
    std::istringstream list(folders);
    std::string folder;
    // A folder that is missing or cannot be listed sets error and yields no entries, so it is
    // skipped without a failure. Only a file that cannot be opened fails the test.
    while (std::getline(list, folder, ':')) {
        std::error_code error;
        for (const auto &entry : std::filesystem::directory_iterator(folder, error)) {
            if (!entry.is_regular_file())
                continue;
            std::ifstream file(entry.path(), std::ios::binary);
            if (!file) {
                ADD_FAILURE() << "cannot read " << entry.path();
                continue;
            }
            // The file is read in binary mode, so every byte, including NUL, is kept unchanged.
            inputs.push_back({entry.path().string(),
                              std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>())});
        }
    }
    return inputs;
}
