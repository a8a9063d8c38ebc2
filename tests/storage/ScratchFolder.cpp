#include "tests/storage/ScratchFolder.h"

#include "framework/Win32.h"
#include "framework/WideFormat.h"

#include <atomic>
#include <filesystem>

ScratchFolder::ScratchFolder() {
    static std::atomic<unsigned> counter{0};
    wchar_t temp[MAX_PATH + 1] = {};
    const DWORD length = ::GetTempPathW(MAX_PATH + 1, temp);
    std::wstring base(temp, length);
    if (!base.empty() && base.back() == L'\\') base.pop_back();
    for (;;) {
        path_ = fw::Format(L"%s\\ebx-storage-%lu-%u-%lu", base.c_str(), ::GetCurrentProcessId(), ++counter,
                           ::GetTickCount());
        if (::CreateDirectoryW(path_.c_str(), nullptr)) break;
    }
}

ScratchFolder::~ScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(std::filesystem::path(path_), ignored);
}
