#pragma once

#include <chrono>
#include <functional>

// Handles events until the condition holds or the timeout has passed; true
// when it holds. Timeouts are generous: a slow or sanitized machine still
// gets there long before.
bool WaitUntil(const std::function<bool()> &condition,
               std::chrono::milliseconds timeout = std::chrono::seconds(10));
