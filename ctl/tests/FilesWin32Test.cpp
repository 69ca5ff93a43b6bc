// tq5520ctl's files on Windows, under Wine.

#include "host/Files.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include <windows.h>

namespace {

std::string Content(const std::wstring &path)
{
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, 0, nullptr);
    char buffer[256];
    DWORD n = 0;
    ReadFile(file, buffer, sizeof buffer, &n, nullptr);
    CloseHandle(file);
    return std::string(buffer, n);
}

} // namespace

// An indexer or an antivirus holds the file open for a moment, without
// letting it be replaced (no FILE_SHARE_DELETE): the save waits it out.
TEST(FilesWin32, ASaveOverAFileBrieflyHeldOpenSucceeds)
{
    wchar_t folder[MAX_PATH];
    GetTempPathW(MAX_PATH, folder);
    const std::wstring path = std::wstring(folder) + L"tq5520-held-" + std::to_wstring(GetCurrentProcessId()) + L".json";
    const std::string utf8(path.begin(), path.end());
    std::string error;
    ASSERT_TRUE(SaveFileAtomically(utf8, "old", error)) << error;

    const HANDLE held = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    std::thread indexer([held] {
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        CloseHandle(held);
    });
    const bool saved = SaveFileAtomically(utf8, "new", error);
    indexer.join();
    EXPECT_TRUE(saved) << error;
    EXPECT_EQ(Content(path), "new");
    DeleteFileW(path.c_str());
}
