/*
 * Provides the file helpers on Windows. Paths arrive as UTF-8 and are widened for the W calls, and
 * failures are reported with the system's own message text. Device names and handles that are not
 * disk files are screened out before a file is replaced or appended to. An atomic save writes a
 * new temporary file beside the target, flushes it and moves it over the target, retrying a move
 * that another program briefly blocks. AppendFile holds one handle, which Append writes whole and,
 * for records, flushes each time; the destructor closes it.
 */
#include "host/Files.h"

#include "host/HandleWait.h"
#include "host/Utf8.h"

#include <algorithm>
#include <atomic>
#include <cwctype>
#include <chrono>

#include <windows.h>

namespace {

// Copies the UTF-16 units into a wstring, which the W calls take because wchar_t is 16 bits on
// Windows.
std::wstring Wide(const std::string &utf8)
{
    const std::u16string text = Utf8ToUtf16(utf8);
    return std::wstring(text.begin(), text.end());
}

// Turns a Windows error code into the system's message text, trimmed of its trailing line end and
// spaces; when no text comes back, code 1234 for example gives "error 1234".
std::string Why(DWORD code)
{
    wchar_t *message = nullptr;
    FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                   code, 0, reinterpret_cast<wchar_t *>(&message), 0, nullptr);
    std::u16string text = message ? std::u16string(message, message + wcslen(message)) : std::u16string();
    LocalFree(message);
    while (!text.empty() && (text.back() == u'\n' || text.back() == u'\r' || text.back() == u' '))
        text.pop_back();
    return text.empty() ? "error " + std::to_string(code) : Utf16ToUtf8(text);
}

// An antivirus or a search indexer opens a file just written for a moment,
// without letting it be renamed or replaced: the move is tried again for
// about two seconds before it fails.
bool MoveReplacing(const std::wstring &from, const std::wstring &to)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    for (;;) {
        if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            return true;
        const DWORD error = GetLastError();
        // Only access-denied and sharing-violation errors are retried; any other error, or any
        // error after the deadline, is returned with its code restored for the caller's
        // GetLastError.
        if ((error != ERROR_ACCESS_DENIED && error != ERROR_SHARING_VIOLATION) || std::chrono::steady_clock::now() >= until) {
            SetLastError(error);
            return false;
        }
        // Pauses until 50 ms from now, watching no handles, before the next try.
        WaitForHandles({}, std::chrono::steady_clock::now() + std::chrono::milliseconds(50));
    }
}

// Keeps the trailing separator, so "dir/x.json" gives "dir/"; a bare name gives the current folder
// ".".
std::wstring FolderOf(const std::wstring &path)
{
    const size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? L"." : path.substr(0, slash + 1);
}

// CON, NUL, COM5, LPT1.txt and the like name devices in every folder: never
// a file to replace or append to.
bool NamesADevice(const std::wstring &path)
{
    const size_t slash = path.find_last_of(L"\\/:");
    std::wstring name = path.substr(slash == std::wstring::npos ? 0 : slash + 1);
    // A colon counts as a separator, and only the part before the first dot, without trailing
    // spaces, counts: "C:com5.txt" and "NUL .log" both reduce to a device name, while "COM10",
    // five letters long, does not.
    name = name.substr(0, name.find(L'.'));
    while (!name.empty() && name.back() == L' ')
        name.pop_back();
    for (wchar_t &c : name)
        c = wchar_t(towupper(c));
    if (name == L"CON" || name == L"PRN" || name == L"AUX" || name == L"NUL" || name == L"CONIN$" || name == L"CONOUT$")
        return true;
    return name.size() == 4 && (name.starts_with(L"COM") || name.starts_with(L"LPT")) && name[3] >= L'0' && name[3] <= L'9';
}

// A file of the disk, or nothing there; not a device, a pipe or a console.
bool IsDiskFileOrMissing(const std::wstring &path)
{
    if (NamesADevice(path) || path.starts_with(L"\\\\.\\"))
        return false;
    // Opens with no access rights and with backup semantics, so a folder opens as well and only
    // the handle's type is asked for; a path that cannot be opened at all counts as missing.
    const HANDLE file = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return true;
    const bool disk = GetFileType(file) == FILE_TYPE_DISK;
    CloseHandle(file);
    return disk;
}

} // namespace

// Reads at most limit + 1 bytes: with a 1 MiB limit the loop stops at 1,048,577 bytes and the file
// is refused, not cut short.
bool ReadWholeFile(const std::string &path, std::size_t limit, std::string &bytes, std::string &error)
{
    const HANDLE file = CreateFileW(Wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        error = Why(GetLastError());
        return false;
    }
    char buffer[64 * 1024];
    while (bytes.size() <= limit) {
        DWORD n = 0;
        const DWORD wanted = DWORD(std::min<std::size_t>(sizeof buffer, limit + 1 - bytes.size()));
        if (!ReadFile(file, buffer, wanted, &n, nullptr)) {
            error = Why(GetLastError());
            break;
        }
        if (n == 0)
            break;
        bytes.append(buffer, n);
    }
    CloseHandle(file);
    if (error.empty() && bytes.size() > limit)
        error = "longer than " + std::to_string(limit >> 20) + " MiB, which no configuration file is";
    return error.empty();
}

bool CanWriteFile(const std::string &path, std::string &error)
{
    const std::wstring wide = Wide(path);
    const DWORD file = GetFileAttributesW(wide.c_str());
    const DWORD folder = GetFileAttributesW(FolderOf(wide).c_str());
    const bool exists = file != INVALID_FILE_ATTRIBUTES;
    if (!IsDiskFileOrMissing(wide)) {
        error = "is no regular file (a device or a pipe): it is neither replaced nor written into";
        return false;
    }
    if ((exists && (file & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY))) || folder == INVALID_FILE_ATTRIBUTES ||
        !(folder & FILE_ATTRIBUTE_DIRECTORY)) {
        error = "cannot be written";
        return false;
    }
    return true;
}

// The temporary file is written, flushed and closed before the move, so the target holds either
// its old bytes or all the new ones; on any failure the temporary file is deleted.
bool SaveFileAtomically(const std::string &path, const std::string &bytes, std::string &error)
{
    const std::wstring target = Wide(path);
    if (!IsDiskFileOrMissing(target)) {
        error = "is no regular file";
        return false;
    }
    // A name nobody has yet, made new: whatever stands at a name that could
    // be foreseen (a link) is never followed.
    static std::atomic<unsigned> made{0};
    std::wstring temporary;
    HANDLE file = INVALID_HANDLE_VALUE;
    // Tries up to 100 names. Only a name already taken (ERROR_FILE_EXISTS) leads to another try,
    // and the counter and tick count make the next name differ.
    for (int attempt = 0; attempt < 100 && file == INVALID_HANDLE_VALUE; ++attempt) {
        temporary = target + L".tq5520-" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(++made) +
                    L"-" + std::to_wstring(GetTickCount64());
        // CREATE_NEW with no sharing means the file must not exist yet, and nobody else can open
        // it while it is written.
        file = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS)
            break;
    }
    if (file == INVALID_HANDLE_VALUE) {
        error = Why(GetLastError());
        return false;
    }
    DWORD written = 0;
    bool ok = WriteFile(file, bytes.data(), DWORD(bytes.size()), &written, nullptr) && written == bytes.size() &&
              FlushFileBuffers(file);
    if (!ok)
        error = Why(GetLastError());
    CloseHandle(file);
    if (ok && !MoveReplacing(temporary, target)) {
        error = Why(GetLastError());
        ok = false;
    }
    if (!ok)
        DeleteFileW(temporary.c_str());
    return ok;
}

AppendFile::~AppendFile()
{
    if (m_handle != -1)
        CloseHandle(HANDLE(m_handle));
}

bool AppendFile::Open(const std::string &path, std::string &error, Use use)
{
    m_use = use;
    // The name is checked before opening, because opening a device name would open the device
    // itself.
    if (NamesADevice(Wide(path))) {
        error = use == Use::Records ? "is no regular file; a log must be one" : "names a device, not a file";
        return false;
    }
    // Lines go also to a pipe, read as they come; no other program appends
    // to a file the tool writes.
    const HANDLE file = CreateFileW(Wide(path).c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        error = Why(GetLastError());
        return false;
    }
    // A pipe or a console could hold the station up, and is not flushed.
    const DWORD type = GetFileType(file);
    // Records take only a disk file, and lines also take a pipe; a console or other character
    // device is refused either way.
    if (type != FILE_TYPE_DISK && (use == Use::Records || type != FILE_TYPE_PIPE)) {
        CloseHandle(file);
        error = use == Use::Records ? "is no regular file; a log must be one" : "is neither a file nor a pipe";
        return false;
    }
    m_handle = std::intptr_t(file);
    m_regular = type == FILE_TYPE_DISK;
    return true;
}

bool AppendFile::OpenStandardError(std::string &error)
{
    m_use = Use::Lines;
    const HANDLE standard = GetStdHandle(STD_ERROR_HANDLE);
    HANDLE own = nullptr;
    // The standard handle is duplicated so that the destructor closes this object's own copy and
    // leaves the process's standard error open.
    if (standard == nullptr || standard == INVALID_HANDLE_VALUE ||
        !DuplicateHandle(GetCurrentProcess(), standard, GetCurrentProcess(), &own, 0, FALSE, DUPLICATE_SAME_ACCESS)) {
        error = "there is no standard error";
        return false;
    }
    m_handle = std::intptr_t(own);
    return true;
}

bool AppendFile::Append(const std::string &bytes, std::string &error)
{
    const HANDLE file = HANDLE(m_handle);
    if (m_handle == -1) {
        error = "not open";
        return false;
    }
    size_t done = 0;
    // Loops until every byte is written; a write that reports zero bytes fails rather than looping
    // for ever.
    while (done < bytes.size()) {
        DWORD written = 0;
        if (!WriteFile(file, bytes.data() + done, DWORD(bytes.size() - done), &written, nullptr) || written == 0) {
            error = Why(GetLastError());
            return false;
        }
        done += written;
    }
    if (m_use == Use::Records && !FlushFileBuffers(file)) {
        error = Why(GetLastError());
        return false;
    }
    return true;
}
