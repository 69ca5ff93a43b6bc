#pragma once

struct ToolWindow;

// Content-changed handlers of IntervalEdit and TimeoutEdit: hold the box to
// 0..10000 (ClampedNumber).
void OnIntervalChanged(const ToolWindow &window);
void OnTimeoutChanged(const ToolWindow &window);
