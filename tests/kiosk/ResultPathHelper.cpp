// A terminal's result path in a process of its own, for the crash-point tests:
//   record DATABASE DATA GENERATION TESTS STEP REPORT
//     records TESTS tests of the employee "e0" through the kiosk's recorder and result
//     queue, in three kinds by turns: red saved at once; green whose profile is held, so
//     that it stays queued until the queue's retry saves it; red whose photo the employee's
//     folder refuses and whose profile is held, so that the photo is kept beside the queue.
//     With STEP above 0 the process ends itself right after the STEP-th write, rename or
//     delete of the path, and every step's name goes to REPORT; "begin" and "queued" lines
//     tell which tests were begun and which were registered.
//   restart DATABASE DATA
//     a fresh terminal: the queue's retry, waited for.
#include "database/TestStamp.h"
#include "framework/GdiplusSession.h"
#include "framework/Handles.h"
#include "framework/OleDate.h"
#include "framework/WideFormat.h"
#include "app/EventLog.h"
#include "kiosk/CQueuedResultsJob.h"
#include "kiosk/CTestRecorder.h"
#include "storage/FolderListing.h"
#include "storage/StepWatch.h"
#include "tests/kiosk/HelperProcessParts.h"

#include <cstdlib>
#include <memory>
#include <string>

namespace {

ReportFile report;
long stepsLeft = 0;

// A kill right after the step: nothing of the process runs on, as after TerminateProcess
// from outside.
void OnStep(const wchar_t* step) {
    report.Line(fw::Format(L"step %s", step));
    if (--stepsLeft == 0) ::TerminateProcess(::GetCurrentProcess(), 3);
}

constexpr ProfileSavePauses kQuick{1, 1};

void RetryQueue(CQueuedResultsJob& queue, const std::wstring& database) {
    queue.Retry({database}, nullptr, kQuick);
    queue.Wait();
}

int Record(const std::wstring& database, const std::wstring& data, long generation, long tests) {
    fw::GdiplusSession gdiplus;
    gdiplus.Startup(false);
    std::unique_ptr<IKioskCamera> camera = std::make_unique<StillCamera>();
    EmployeeInfo employee;
    employee.databaseFolder = database;
    employee.employeeFolder = L"e0";
    CQueuedResultsJob queue(data + L"\\ResultQueue");
    CTestRecorder recorder(camera, employee);
    recorder.SetQueue(&queue);
    recorder.SetPauses({1, kQuick});
    // A fresh terminal first saves what an earlier one left.
    RetryQueue(queue, database);
    const std::wstring profile = database + L"\\e0\\patient.profile";
    SYSTEMTIME base{2026, 1, 0, 1, 0, 0, 0, 0};
    const double start = fw::OleDateFromSystemTime(base) + generation;
    for (long t = 0; t < tests; ++t) {
        const int kind = t % 3;
        const TestRecord record{start + t / 1440.0, kind == 1 ? kAlcoholGood : kAlcoholBad};
        SYSTEMTIME when{};
        fw::SystemTimeFromOleDate(record.testTime, when);
        const std::wstring stamp = FormatTestStamp(when);
        const std::wstring blocker = database + L"\\e0\\" + stamp + L".ebrodex.png";
        if (kind == 2) ::CreateDirectoryW(blocker.c_str(), nullptr);
        fw::UniqueFile held;
        if (kind != 0) held.reset(::CreateFileW(profile.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
        report.Line(fw::Format(L"begin %ld %s %s", t, stamp.c_str(), record.Refuses() ? L"R" : L"G"));
        recorder.BeginTest();
        if (!recorder.RegisterAlcoData(record.Refuses() ? LampRed : LampGreen, record)) return 4;
        report.Line(fw::Format(L"queued %ld", t));
        recorder.SaveTestResult(record);
        if (kind == 0) continue;
        held.reset();
        ::RemoveDirectoryW(blocker.c_str());
        RetryQueue(queue, database);
    }
    return 0;
}

int Restart(const std::wstring& database, const std::wstring& data) {
    // What the recording's own stand-in left (not the terminal's doing): a folder in the
    // way of a photo.
    const std::wstring employee = database + L"\\e0";
    ForEachEntry(employee + L"\\*.ebrodex.png", [&](const WIN32_FIND_DATAW& found) {
        if (IsFolderEntry(found)) ::RemoveDirectoryW((employee + L"\\" + found.cFileName).c_str());
        return true;
    });
    CQueuedResultsJob queue(data + L"\\ResultQueue");
    RetryQueue(queue, database);
    return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    ::SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
    if (argc < 4) return 2;
    const std::wstring part = argv[1];
    OpenLog(std::wstring(argv[3]) + L"\\Ebrodex.log");
    if (part == L"record" && argc == 8) {
        stepsLeft = std::wcstol(argv[6], nullptr, 10);
        report.Open(argv[7]);
        if (stepsLeft > 0) SetStepWatcher(&OnStep);
        return Record(argv[2], argv[3], std::wcstol(argv[4], nullptr, 10), std::wcstol(argv[5], nullptr, 10));
    }
    if (part == L"restart" && argc == 4) return Restart(argv[2], argv[3]);
    return 2;
}
