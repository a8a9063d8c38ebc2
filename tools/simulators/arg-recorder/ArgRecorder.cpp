// A stand-in for a program started by another one: writes the time it started
// (FILETIME ticks) and its arguments, one per line, to the file named by its
// first argument. The file appears whole (written aside, then renamed).
// When the environment names a file in EBX_ARG_RECORD (a stand-in started by a program
// that chooses its own arguments, such as Restarter or an installer), it writes there
// instead: the ticks, its current folder, the show command it was given
// (STARTUPINFO.wShowWindow, -1 when none), then every argument. EBX_ARG_EXIT names the
// exit code to end with (an installer that fails).
#include "framework/Win32.h"

#include <cwchar>
#include <string>

namespace {

bool WriteAll(const std::wstring& path, const std::string& text) {
    const std::wstring temp = path + L".tmp";
    HANDLE file = ::CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    const BOOL ok = ::WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    ::CloseHandle(file);
    return ok && ::MoveFileExW(temp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING);
}

std::string Utf8(const wchar_t* text) {
    const int n = ::WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string out(n > 0 ? n - 1 : 0, '\0');
    if (n > 1) ::WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), n, nullptr, nullptr);
    return out;
}

std::wstring EnvironmentValue(const wchar_t* name) {
    wchar_t value[MAX_PATH * 2] = {};
    const DWORD length = ::GetEnvironmentVariableW(name, value, MAX_PATH * 2);
    return length > 0 && length < MAX_PATH * 2 ? std::wstring(value, length) : std::wstring();
}

std::string ShowCommand() {
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    ::GetStartupInfoW(&startup);
    return (startup.dwFlags & STARTF_USESHOWWINDOW) ? std::to_string(startup.wShowWindow) : std::string("-1");
}

std::string CurrentFolder() {
    wchar_t folder[MAX_PATH * 2] = {};
    ::GetCurrentDirectoryW(MAX_PATH * 2, folder);
    return Utf8(folder);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    FILETIME now{};
    ::GetSystemTimeAsFileTime(&now);
    int count = 0;
    wchar_t** argv = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (!argv) return 2;
    const unsigned long long ticks = (static_cast<unsigned long long>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
    std::string text = std::to_string(ticks) + "\n";
    std::wstring record = EnvironmentValue(L"EBX_ARG_RECORD");
    int first = 1;
    if (!record.empty()) {
        text += CurrentFolder() + "\n" + ShowCommand() + "\n";
    } else if (count >= 2) {
        record = argv[1];
        first = 2;
    } else {
        ::LocalFree(argv);
        return 2;
    }
    for (int i = first; i < count; ++i) text += Utf8(argv[i]) + "\n";
    const bool ok = WriteAll(record, text);
    ::LocalFree(argv);
    const std::wstring exitCode = EnvironmentValue(L"EBX_ARG_EXIT");
    if (!exitCode.empty()) return static_cast<int>(std::wcstol(exitCode.c_str(), nullptr, 10));
    return ok ? 0 : 1;
}
