// A second process for the profile file tests: another terminal saving or holding a file.
//   storage_test_writer save-forever <path> <ready event>   saves both versions in turn until killed
//   storage_test_writer save-times <path> <count>           saves that many times; exit code 0 when all succeeded
//   storage_test_writer hold <path> <held event> <release event>
//       holds the file exclusively, and when released rewrites it in place with a key of its own
#include "framework/Handles.h"
#include "framework/Win32.h"
#include "storage/CKVTKeyFile.h"
#include "tests/storage/SaveVersions.h"

#include <cwchar>
#include <string>

namespace {

bool SaveVersion(const std::wstring& path, int version) {
    CKVTKeyFile file;
    file.Open(path, 1000, 1);
    save_versions::SetVersion(file, version);
    return file.SaveRetry(5000, 1);
}

int SaveForever(const std::wstring& path, const wchar_t* readyName) {
    fw::UniqueHandle ready(::OpenEventW(EVENT_MODIFY_STATE, FALSE, readyName));
    for (int i = 0;; ++i) {
        SaveVersion(path, i % 2);
        if (i == 0 && ready) ::SetEvent(ready.get());
    }
}

int SaveTimes(const std::wstring& path, int count) {
    int failures = 0;
    for (int i = 0; i < count; ++i) failures += SaveVersion(path, i % 2) ? 0 : 1;
    return failures == 0 ? 0 : 1;
}

int Hold(const std::wstring& path, const wchar_t* heldName, const wchar_t* releaseName) {
    fw::UniqueHandle held(::OpenEventW(EVENT_MODIFY_STATE, FALSE, heldName));
    fw::UniqueHandle release(::OpenEventW(SYNCHRONIZE, FALSE, releaseName));
    fw::UniqueFile file(::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!held || !release || !file) return 2;
    ::SetEvent(held.get());
    if (::WaitForSingleObject(release.get(), 120000) != WAIT_OBJECT_0) return 3;
    // Rewritten in place, the way a program without replacing saves does it.
    const wchar_t content[] = L"\xFEFFkeep=1\r\nother=kept\r\n";
    DWORD written = 0;
    ::SetFilePointer(file.get(), 0, nullptr, FILE_BEGIN);
    const DWORD size = static_cast<DWORD>(std::wcslen(content) * sizeof(wchar_t));
    if (!::WriteFile(file.get(), content, size, &written, nullptr) || !::SetEndOfFile(file.get())) return 4;
    return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 4) return 64;
    const std::wstring command = argv[1];
    const std::wstring path = argv[2];
    if (command == L"save-forever") return SaveForever(path, argv[3]);
    if (command == L"save-times") return SaveTimes(path, std::stoi(argv[3]));
    if (command == L"hold" && argc >= 5) return Hold(path, argv[3], argv[4]);
    return 64;
}
