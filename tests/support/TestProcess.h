#pragma once
// A program started by a test: its process, its windows, and the ways a user ends it.
#include "framework/Handles.h"

#include <functional>
#include <string>
#include <vector>

namespace testing_support {

class TestProcess {
public:
    TestProcess() = default;
    TestProcess(TestProcess&&) = default;
    TestProcess& operator=(TestProcess&&) = default;
    ~TestProcess();  // a test that fails midway leaves no process behind

    // Starts exe with the arguments (quoted as needed) in the given folder (empty: the exe's).
    // Environment additions are "NAME=value" strings on top of the test's environment.
    bool Start(const std::wstring& exe, const std::vector<std::wstring>& args, const std::wstring& folder = {},
               const std::vector<std::wstring>& environment = {}, DWORD creationFlags = 0);

    // Starts with a command line given whole (for tests of how a program splits it).
    bool StartRaw(const std::wstring& exe, std::wstring commandLine, const std::wstring& folder = {},
                  const std::vector<std::wstring>& environment = {}, DWORD creationFlags = 0);

    DWORD Id() const { return id_; }
    HANDLE Handle() const { return process_.get(); }
    bool IsRunning() const;
    // Waits for the process to end; false on time-out.
    bool WaitForExit(DWORD timeoutMs) const;
    DWORD ExitCode() const;
    void Terminate();

    // The process's top-level windows (visible or not).
    std::vector<HWND> TopWindows() const;
    // Its first top-level window of the class (nullptr: any), waiting up to timeoutMs.
    HWND WaitForWindow(const wchar_t* className, DWORD timeoutMs) const;
    // The same, among its visible windows only (a program may own hidden dialogs too).
    HWND WaitForVisibleWindow(const wchar_t* className, DWORD timeoutMs) const;
    // Its first visible one of the class (nullptr: any) whose caption begins with the text.
    HWND WaitForVisibleWindow(const wchar_t* className, const std::wstring& captionStart, DWORD timeoutMs) const;
    // Ends it as a user would: the window's close command.
    void Close(HWND window) const;

private:
    fw::UniqueHandle process_;
    DWORD id_ = 0;
};

std::wstring QuoteArgument(const std::wstring& arg);

// Any process's first visible top-level window whose caption begins with the text, or that
// the test accepts, waiting up to timeoutMs: for a program the test did not start itself.
HWND WaitForAnyVisibleWindow(const std::wstring& captionStart, DWORD timeoutMs);
HWND WaitForAnyVisibleWindow(const std::function<bool(HWND)>& accepts, DWORD timeoutMs);

}  // namespace testing_support
