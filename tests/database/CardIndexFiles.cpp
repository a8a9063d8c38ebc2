#include "tests/database/CardIndexFiles.h"

#include "framework/Handles.h"
#include "framework/Win32.h"
#include "tests/support/TestHelpers.h"

TestFolder::TestFolder(const std::wstring& name) : path_(testing_support::MakeTempFolder(name)) {}

TestFolder::~TestFolder() {
    testing_support::WipeFolder(path_);
    ::RemoveDirectoryW(path_.c_str());
}

std::vector<CardIndexRecord> ThreeRecords() {
    return {
        {1, 0, 0, L"Цех 1", L"Цех 1"},
        {2, 101, 0x1A2B3C, L"Цех 1\\Иванов", L"Иванов Иван"},
        {2, -7, 0xFFFFFFFFFFFFFFFEull, L"Цех 1\\Петров", L""},
    };
}

bool SetModifiedIn(const std::wstring& path, long long seconds) {
    // One "now" for the whole run, so two calls with the same offset give the same time.
    static const FILETIME now = [] {
        FILETIME time{};
        ::GetSystemTimeAsFileTime(&time);
        return time;
    }();
    ULARGE_INTEGER value{};
    value.LowPart = now.dwLowDateTime;
    value.HighPart = now.dwHighDateTime;
    value.QuadPart += seconds * 10000000LL;
    FILETIME time{value.LowPart, value.HighPart};
    fw::UniqueFile file(::CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    return file && ::SetFileTime(file.get(), nullptr, nullptr, &time);
}

bool SameModificationTime(const std::wstring& a, const std::wstring& b) {
    WIN32_FILE_ATTRIBUTE_DATA first{};
    WIN32_FILE_ATTRIBUTE_DATA second{};
    return ::GetFileAttributesExW(a.c_str(), GetFileExInfoStandard, &first) &&
           ::GetFileAttributesExW(b.c_str(), GetFileExInfoStandard, &second) &&
           ::CompareFileTime(&first.ftLastWriteTime, &second.ftLastWriteTime) == 0;
}
