#include "app/CrashRecorder.h"

#include "app/EventLog.h"
#include "framework/ExceptionText.h"
#include "framework/Handles.h"
#include "framework/WideFormat.h"
#include "storage/FolderListing.h"

#include <dbghelp.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

constexpr wchar_t kDumpPattern[] = L"\\Ebrodex-*.dmp";
// Long enough for a dump of a normal-sized process; a recording that hangs must not keep
// the terminal from ending and coming back.
constexpr DWORD kRecordTimeoutMs = 30000;

std::wstring& DumpFolder() {
    static std::wstring folder;
    return folder;
}

struct CrashReport {
    EXCEPTION_POINTERS* info;
    DWORD threadId;
};

using MiniDumpWriteDumpFn = BOOL(WINAPI*)(HANDLE, DWORD, HANDLE, MINIDUMP_TYPE, PMINIDUMP_EXCEPTION_INFORMATION,
                                          PMINIDUMP_USER_STREAM_INFORMATION, PMINIDUMP_CALLBACK_INFORMATION);

std::wstring NewDumpPath() {
    SYSTEMTIME t{};
    ::GetLocalTime(&t);
    return DumpFolder() + fw::Format(L"\\Ebrodex-%04u%02u%02u-%02u%02u%02u-%03u.dmp", t.wYear, t.wMonth, t.wDay,
                                     t.wHour, t.wMinute, t.wSecond, t.wMilliseconds);
}

bool WriteDump(const std::wstring& path, const CrashReport& report) {
    // The system's own copy only: never a dbghelp.dll that lies in the program folder.
    fw::UniqueLibrary dbghelp(::LoadLibraryExW(L"dbghelp.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32));
    if (!dbghelp) return false;
    const auto write = reinterpret_cast<MiniDumpWriteDumpFn>(
        reinterpret_cast<void*>(::GetProcAddress(dbghelp.get(), "MiniDumpWriteDump")));
    if (!write) return false;
    fw::UniqueFile file(
        ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return false;
    MINIDUMP_EXCEPTION_INFORMATION exception{report.threadId, report.info, FALSE};
    const bool written = write(::GetCurrentProcess(), ::GetCurrentProcessId(), file.get(), MiniDumpNormal, &exception,
                               nullptr, nullptr) != FALSE;
    file.reset();
    if (!written) ::DeleteFileW(path.c_str());  // half a dump only hides the whole ones
    return written;
}

DWORD WINAPI RecordCrash(void* parameter) {
    const auto& report = *static_cast<const CrashReport*>(parameter);
    Log(L"Terminal crashed: %s", fw::DescribeException(*report.info->ExceptionRecord).c_str());
    if (!DumpFolder().empty() && WriteDump(NewDumpPath(), report)) {
        CrashRecorder::PruneDumps(DumpFolder(), CrashRecorder::kKeptDumps);
    }
    return 0;
}

LONG WINAPI OnUnhandledException(EXCEPTION_POINTERS* info) {
    static volatile LONG recording = 0;
    if (::InterlockedExchange(&recording, 1) == 0) {
        CrashReport report{info, ::GetCurrentThreadId()};
        // On a thread of its own: the crashed one may have no stack left (an overflow), and a
        // dump is best written from outside the thread it describes.
        fw::UniqueHandle worker(::CreateThread(nullptr, 0, RecordCrash, &report, 0, nullptr));
        if (worker) ::WaitForSingleObject(worker.get(), kRecordTimeoutMs);
        // Straight to the system's error reporting, which ends the process with the
        // exception's code and restarts a program registered for it.
        ::RaiseFailFastException(info->ExceptionRecord, info->ContextRecord, 0);
    } else {
        // A second crash while the first is recorded: the first one ends the process.
        ::Sleep(2 * kRecordTimeoutMs);
    }
    ::TerminateProcess(::GetCurrentProcess(), info->ExceptionRecord->ExceptionCode);
    return EXCEPTION_EXECUTE_HANDLER;
}

}  // namespace

void CrashRecorder::Install(const std::wstring& dumpFolder) {
    DumpFolder() = dumpFolder;
    ::SetUnhandledExceptionFilter(OnUnhandledException);
}

void CrashRecorder::PruneDumps(const std::wstring& folder, std::size_t keep) {
    std::vector<std::pair<ULONGLONG, std::wstring>> dumps;  // last write, name
    ForEachEntry(folder + kDumpPattern, [&](const WIN32_FIND_DATAW& entry) {
        if (!IsFolderEntry(entry)) {
            const FILETIME& t = entry.ftLastWriteTime;
            dumps.emplace_back((static_cast<ULONGLONG>(t.dwHighDateTime) << 32) | t.dwLowDateTime, entry.cFileName);
        }
        return true;
    });
    if (dumps.size() <= keep) return;
    std::sort(dumps.begin(), dumps.end(), [](const auto& a, const auto& b) { return a > b; });  // newest first
    for (auto it = dumps.begin() + static_cast<std::ptrdiff_t>(keep); it != dumps.end(); ++it) {
        ::DeleteFileW((folder + L"\\" + it->second).c_str());
    }
}
