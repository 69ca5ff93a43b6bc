#pragma once

#include "host/Text.h"

// Runs arbitrary bytes through reply splitting, parsing, the configuration
// command and the text helpers, and compares each result with a model written
// independently of the code under test. False on the first disagreement,
// which is described in *why when given.
bool FeedReplyBytes(const Text &bytes, std::string *why = nullptr);
