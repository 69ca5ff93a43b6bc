#pragma once

// The oldest Windows the programs run on: Windows 10 version 1607 (build
// 14393), whose per-monitor DPI calls the window makes. Those calls are
// looked up when they are made, not imported, so that an older Windows gets
// this refusal rather than a loader error.
constexpr unsigned OldestWindowsBuild = 14393;
inline constexpr char OldWindowsMessage[] = "This program needs Windows 10 version 1607 or later.";

bool IsRecentEnough(unsigned major, unsigned minor, unsigned build);

// Whether the Windows this runs on is recent enough, as the system itself
// says: RtlGetVersion, which no compatibility setting changes.
bool RunsOnRecentEnoughWindows();
