#include "tests/support/TestProcess.h"

#include "framework/Controls.h"
#include "tests/support/TestHelpers.h"

namespace testing_support {

std::wstring QuoteArgument(const std::wstring& arg) {
    if (!arg.empty() && arg.find_first_of(L" \t\"") == std::wstring::npos) return arg;
    std::wstring quoted = L"\"";
    size_t backslashes = 0;
    for (const wchar_t c : arg) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        quoted += c;
    }
    quoted.append(backslashes * 2, L'\\');
    return quoted + L"\"";
}

namespace {

std::vector<wchar_t> EnvironmentBlock(const std::vector<std::wstring>& additions) {
    std::vector<wchar_t> block;
    wchar_t* current = ::GetEnvironmentStringsW();
    for (const wchar_t* p = current; p && *p; p += wcslen(p) + 1) block.insert(block.end(), p, p + wcslen(p) + 1);
    if (current) ::FreeEnvironmentStringsW(current);
    for (const auto& entry : additions) block.insert(block.end(), entry.c_str(), entry.c_str() + entry.size() + 1);
    block.push_back(L'\0');
    return block;
}

struct WindowSearch {
    DWORD id;  // 0: every process's
    std::vector<HWND> found;
};

BOOL CALLBACK CollectWindowOf(HWND wnd, LPARAM param) {
    auto* search = reinterpret_cast<WindowSearch*>(param);
    DWORD owner = 0;
    ::GetWindowThreadProcessId(wnd, &owner);
    if (search->id == 0 || owner == search->id) search->found.push_back(wnd);
    return TRUE;
}

std::vector<HWND> TopWindowsOf(DWORD processId) {
    WindowSearch search{processId, {}};
    ::EnumWindows(&CollectWindowOf, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// The first top-level window of the process (0: any) that is of the class (nullptr: any),
// visible when asked, whose caption begins with the text, and that `accepts` takes (when
// given), waiting up to timeoutMs.
HWND WaitForWindowOf(DWORD processId, const wchar_t* className, bool visibleOnly, const std::wstring& captionStart,
                     DWORD timeoutMs, const std::function<bool(HWND)>& accepts = {}) {
    HWND found = nullptr;
    WaitUntil(
        [&] {
            for (HWND wnd : TopWindowsOf(processId)) {
                wchar_t name[256] = {};
                ::GetClassNameW(wnd, name, 256);
                if (className && _wcsicmp(name, className) != 0) continue;
                if (visibleOnly && !::IsWindowVisible(wnd)) continue;
                if (!captionStart.empty() && fw::GetWindowTextString(wnd).rfind(captionStart, 0) != 0) continue;
                if (accepts && !accepts(wnd)) continue;
                found = wnd;
                return true;
            }
            return false;
        },
        timeoutMs);
    return found;
}

}  // namespace

TestProcess::~TestProcess() {
    if (IsRunning()) Terminate();
}

bool TestProcess::Start(const std::wstring& exe, const std::vector<std::wstring>& args, const std::wstring& folder,
                        const std::vector<std::wstring>& environment, DWORD creationFlags) {
    std::wstring commandLine = QuoteArgument(exe);
    for (const auto& arg : args) commandLine += L" " + QuoteArgument(arg);
    return StartRaw(exe, commandLine, folder, environment, creationFlags);
}

bool TestProcess::StartRaw(const std::wstring& exe, std::wstring commandLine, const std::wstring& folder,
                           const std::vector<std::wstring>& environment, DWORD creationFlags) {
    const std::wstring workFolder = folder.empty() ? ParentFolder(exe) : folder;
    std::vector<wchar_t> env = EnvironmentBlock(environment);
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info{};
    if (!::CreateProcessW(exe.c_str(), commandLine.data(), nullptr, nullptr, FALSE,
                          creationFlags | CREATE_UNICODE_ENVIRONMENT, env.data(), workFolder.c_str(), &startup, &info))
        return false;
    process_.reset(info.hProcess);
    ::CloseHandle(info.hThread);
    id_ = info.dwProcessId;
    return true;
}

bool TestProcess::IsRunning() const { return process_ && ::WaitForSingleObject(process_.get(), 0) == WAIT_TIMEOUT; }

bool TestProcess::WaitForExit(DWORD timeoutMs) const {
    return process_ && ::WaitForSingleObject(process_.get(), timeoutMs) == WAIT_OBJECT_0;
}

DWORD TestProcess::ExitCode() const {
    DWORD code = STILL_ACTIVE;
    if (process_) ::GetExitCodeProcess(process_.get(), &code);
    return code;
}

void TestProcess::Terminate() {
    if (!process_) return;
    ::TerminateProcess(process_.get(), 1);
    ::WaitForSingleObject(process_.get(), 10000);
}

std::vector<HWND> TestProcess::TopWindows() const { return id_ ? TopWindowsOf(id_) : std::vector<HWND>{}; }

HWND TestProcess::WaitForWindow(const wchar_t* className, DWORD timeoutMs) const {
    return id_ ? WaitForWindowOf(id_, className, false, {}, timeoutMs) : nullptr;
}

HWND TestProcess::WaitForVisibleWindow(const wchar_t* className, DWORD timeoutMs) const {
    return WaitForVisibleWindow(className, {}, timeoutMs);
}

HWND TestProcess::WaitForVisibleWindow(const wchar_t* className, const std::wstring& captionStart,
                                       DWORD timeoutMs) const {
    return id_ ? WaitForWindowOf(id_, className, true, captionStart, timeoutMs) : nullptr;
}

HWND WaitForAnyVisibleWindow(const std::wstring& captionStart, DWORD timeoutMs) {
    return WaitForWindowOf(0, nullptr, true, captionStart, timeoutMs);
}

HWND WaitForAnyVisibleWindow(const std::function<bool(HWND)>& accepts, DWORD timeoutMs) {
    return WaitForWindowOf(0, nullptr, true, {}, timeoutMs, accepts);
}

void TestProcess::Close(HWND window) const { ::PostMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0); }

}  // namespace testing_support
