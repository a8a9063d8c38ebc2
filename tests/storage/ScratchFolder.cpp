#include "tests/storage/ScratchFolder.h"

#include "framework/Win32.h"
#include "framework/WideFormat.h"

#include <atomic>
#include <filesystem>

namespace {

std::wstring TempFolder() {
    wchar_t temp[MAX_PATH + 1] = {};
    const DWORD length = ::GetTempPathW(MAX_PATH + 1, temp);
    std::wstring folder(temp, length);
    if (!folder.empty() && folder.back() == L'\\') folder.pop_back();
    return folder;
}

}  // namespace

ScratchFolder::ScratchFolder(const std::wstring& base) {
    static std::atomic<unsigned> counter{0};
    const std::wstring parent = base.empty() ? TempFolder() : base;
    for (;;) {
        path_ = fw::Format(L"%s\\ebx-storage-%lu-%u-%lu", parent.c_str(), ::GetCurrentProcessId(), ++counter,
                           ::GetTickCount());
        if (::CreateDirectoryW(path_.c_str(), nullptr)) break;
    }
}

ScratchFolder::~ScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(std::filesystem::path(path_), ignored);
}
