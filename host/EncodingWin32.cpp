/*
 * Converts between GBK bytes and UTF-16 with the Windows code-page calls, each in two passes: the
 * first asks for the length and the second fills a buffer of exactly that size. Text passes
 * through std::wstring, whose wchar_t is 16 bits on Windows.
 */
#include "host/Encoding.h"

#include <windows.h>

namespace {

constexpr UINT Gbk = 936;

} // namespace

std::u16string GbkToUtf16(const Text &bytes)
{
    if (bytes.empty())
        return {};
    const int length = MultiByteToWideChar(Gbk, 0, bytes.data(), int(bytes.size()), nullptr, 0);
    std::wstring wide(size_t(length), L'\0');
    MultiByteToWideChar(Gbk, 0, bytes.data(), int(bytes.size()), wide.data(), length);
    return std::u16string(wide.begin(), wide.end());
}

Text Utf16ToGbk(const std::u16string &text)
{
    if (text.empty())
        return {};
    const std::wstring wide(text.begin(), text.end());
    const int length = WideCharToMultiByte(Gbk, 0, wide.data(), int(wide.size()), nullptr, 0, "?", nullptr);
    Text bytes(size_t(length), '\0');
    WideCharToMultiByte(Gbk, 0, wide.data(), int(wide.size()), bytes.data(), length, "?", nullptr);
    return bytes;
}
