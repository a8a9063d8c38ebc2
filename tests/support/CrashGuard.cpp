// Linked into every test exe: a crash anywhere (a test, a helper thread, the exit)
// must end the process with a failure code and say what happened. Without a filter of
// its own a process's unhandled exception goes to the system's crash reporting, which
// can end it with code 0 and look like a pass.
#include "framework/ExceptionText.h"
#include "framework/WideFormat.h"

namespace {

constexpr UINT kCrashExitCode = 0xC0DE00FF;

LONG WINAPI ReportCrash(EXCEPTION_POINTERS* info) {
    const EXCEPTION_RECORD& record = *info->ExceptionRecord;
    const std::string text =
        fw::ToCodePage(L"\nThe test process crashed: " + fw::DescribeException(record) + L"\n", CP_UTF8);
    DWORD written = 0;
    ::WriteFile(::GetStdHandle(STD_ERROR_HANDLE), text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    // Ends at once: the crashed state may hold any lock that an orderly exit would wait
    // for. A fixed code whose low byte is not 0, so that no host reports it as success.
    ::TerminateProcess(::GetCurrentProcess(), kCrashExitCode);
    return EXCEPTION_EXECUTE_HANDLER;
}

// Before main, so a crash in a test's own static set-up is caught too.
[[maybe_unused]] const LPTOP_LEVEL_EXCEPTION_FILTER kPrevious = ::SetUnhandledExceptionFilter(ReportCrash);

}  // namespace
