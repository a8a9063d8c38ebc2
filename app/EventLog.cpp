#include "app/EventLog.h"

#include "framework/Handles.h"
#include "framework/OleDate.h"
#include "framework/WideFormat.h"
#include "storage/FileOperations.h"

#include <cstdarg>
#include <ctime>

std::wstring LogPath;

namespace {

const wchar_t kSeparator[] =
    L"\r\n===========================================================================================\r\n\r\n";
static_assert(sizeof(kSeparator) / sizeof(wchar_t) - 1 == 97, "CR LF, 91 '=', CR LF, CR LF");

bool FileSize(const std::wstring& path, unsigned long long& size) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!::GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return false;
    size = (static_cast<unsigned long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    return true;
}

bool WriteBytes(HANDLE file, const void* data, DWORD size) {
    DWORD written = 0;
    return ::WriteFile(file, data, size, &written, nullptr) && written == size;
}

void CreateWithByteOrderMark(const std::wstring& path) {
    fw::UniqueFile file(
        ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return;
    const unsigned char mark[2] = {0xFF, 0xFE};
    WriteBytes(file.get(), mark, sizeof(mark));
}

// Write access, created when missing, never truncated, shared with nobody.
void Append(const std::wstring& path, const std::wstring& text) {
    fw::UniqueFile file(
        ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return;
    if (::SetFilePointer(file.get(), 0, nullptr, FILE_END) == INVALID_SET_FILE_POINTER && ::GetLastError() != NO_ERROR)
        return;
    const std::size_t bytes = text.size() * sizeof(wchar_t);
    WriteBytes(file.get(), text.data(), static_cast<DWORD>(bytes));
}

std::wstring TimeText(const std::tm& time) {
    wchar_t buffer[128] = {};
    if (std::wcsftime(buffer, 128, L"%c", &time) == 0) return {};
    return buffer;
}

std::wstring TimeText() {
    const std::time_t now = std::time(nullptr);
    const std::tm* local = std::localtime(&now);
    return local ? TimeText(*local) : std::wstring();
}

}  // namespace

std::wstring LogTimeText(double oleDate) {
    SYSTEMTIME time{};
    if (!fw::SystemTimeFromOleDate(oleDate, time)) return {};
    std::tm parts{};
    parts.tm_year = time.wYear - 1900;
    parts.tm_mon = time.wMonth - 1;
    parts.tm_mday = time.wDay;
    parts.tm_hour = time.wHour;
    parts.tm_min = time.wMinute;
    parts.tm_sec = time.wSecond;
    parts.tm_wday = time.wDayOfWeek;
    parts.tm_isdst = -1;
    return TimeText(parts);
}

void OpenLog(const std::wstring& path) {
    LogPath = path;
    unsigned long long size = 0;
    const bool exists = FileSize(LogPath, size);
    if (exists && size > kLogSizeLimit) {
        DeletePath(LogPath + L".prev");
        RenamePath(LogPath, LogPath + L".prev");
    }
    if (!exists || size == 0 || size > kLogSizeLimit) CreateWithByteOrderMark(LogPath);
    Append(LogPath, kSeparator);
}

void LogEscapedException(const wchar_t* what) noexcept {
    try {
        Log(L"The terminal stops: an error no handler expected: %s", what);
    } catch (...) {
    }
}

void Log(const wchar_t* format, ...) {
    if (LogPath.empty()) return;
    va_list args{};
    va_start(args, format);
    const std::wstring message = fw::FormatV(format, args);
    va_end(args);
    Append(LogPath, fw::Format(L"%s:\t%s\r\n", TimeText().c_str(), message.c_str()));
}
