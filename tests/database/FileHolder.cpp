// database_test_holder <file> [/letwrite]: holds the file open until the test ends this
// process; "<file>.held" appears once the file is held. Without /letwrite it is held for
// writing without sharing, as another terminal's check does for a moment or as a running
// exe is; with it, for reading while others may read and write but neither delete nor
// rename it, as a backup or a virus scanner reads a file.
#include "framework/Handles.h"
#include "framework/Win32.h"

#include <cwchar>
#include <string>

int wmain(int argc, wchar_t** argv) {
    const bool letWrite = argc == 3 && std::wcscmp(argv[2], L"/letwrite") == 0;
    if (argc != 2 && !letWrite) return 2;
    const std::wstring path = argv[1];
    const fw::UniqueFile file(
        letWrite ? ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, nullptr)
                 : ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return 1;
    fw::UniqueFile(::CreateFileW((path + L".held").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                 FILE_ATTRIBUTE_NORMAL, nullptr));
    ::Sleep(INFINITE);
    return 0;
}
