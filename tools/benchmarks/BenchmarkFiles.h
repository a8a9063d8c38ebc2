#pragma once
// The benchmarks' scratch files: folders of their own under the temporary folder and the
// profile files they set up.
#include "framework/WideFormat.h"
#include "framework/Win32.h"

#include <string>
#include <utility>
#include <vector>

inline bool MakeFolder(const std::wstring& path) {
    return ::CreateDirectoryW(path.c_str(), nullptr) || ::GetLastError() == ERROR_ALREADY_EXISTS;
}

// "<temp>\<benchmark>-<process>-<name>", made when missing.
inline std::wstring NewTempFolder(const wchar_t* benchmark, const wchar_t* name) {
    wchar_t temp[MAX_PATH] = {};
    ::GetTempPathW(MAX_PATH, temp);
    std::wstring folder = fw::Format(L"%s%s-%lu-%s", temp, benchmark, ::GetCurrentProcessId(), name);
    MakeFolder(folder);
    return folder;
}
