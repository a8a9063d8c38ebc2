// A process for the contention tests, in one of two parts:
//   terminal DATABASE REPORT FIRST COUNT TESTS SEED GENERATION
//     a terminal at a gate: records TESTS results for the employees "e<FIRST>" to
//     "e<FIRST+COUNT-1>" through the kiosk's own recording code, at random moments;
//   other DATABASE REPORT EMPLOYEES ROUNDS
//     another program of the family: changes its own key in every employee's profile,
//     ROUNDS times over, and counts the times it found its last value gone.
// Both append what they did to REPORT, one line per step, flushed at once, so that a test
// that kills them knows what was begun and what was reported done.
#include "database/TestStamp.h"
#include "framework/GdiplusSession.h"
#include "framework/Handles.h"
#include "framework/OleDate.h"
#include "framework/WideFormat.h"
#include "kiosk/CTestRecorder.h"
#include "storage/CKVTKeyFile.h"
#include "tests/kiosk/HelperProcessParts.h"

#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

std::wstring EmployeeFolder(long n) { return fw::Format(L"e%ld", n); }

int RunTerminal(const std::wstring& database, ReportFile& report, long first, long count, long tests,
                unsigned long seed, long generation) {
    fw::GdiplusSession gdiplus;
    gdiplus.Startup(false);
    std::unique_ptr<IKioskCamera> camera = std::make_unique<StillCamera>();
    EmployeeInfo employee;
    employee.databaseFolder = database;
    CTestRecorder recorder(camera, employee);
    // Shorter than the kiosk's pauses, so that a run takes seconds, not minutes; the rounds
    // still wait three seconds in all, so that on a machine busy with other work a save does
    // not run out of tries behind the other terminal's (the kiosk would queue it).
    recorder.SetPauses({20, {20, 200}});
    std::mt19937 random(seed * 1000003u + static_cast<unsigned long>(generation));
    // Every test of this process has a second of its own: its stamp names its files.
    SYSTEMTIME base{2026, 1, 0, 1, 0, 0, 0, 0};
    const double start = fw::OleDateFromSystemTime(base) + (first * 1000000.0 + generation * 10000.0) / 86400.0;
    for (long t = 0; t < tests; ++t) {
        const long n = first + static_cast<long>(random() % static_cast<unsigned long>(count));
        const bool red = random() % 2 == 0;
        const long sequence = generation * 10000 + t;
        const TestRecord record{start + t / 86400.0, red ? kAlcoholBad : kAlcoholGood};
        SYSTEMTIME when{};
        fw::SystemTimeFromOleDate(record.testTime, when);
        const std::wstring stamp = FormatTestStamp(when);
        employee.employeeFolder = EmployeeFolder(n);
        report.Line(fw::Format(L"begin %s %ld %s %s", employee.employeeFolder.c_str(), sequence, stamp.c_str(),
                               red ? L"R" : L"G"));
        recorder.BeginTest();
        const bool registered = recorder.RegisterAlcoData(red ? LampRed : LampGreen, record);
        if (registered && recorder.SaveTestResult(record)) {
            report.Line(fw::Format(L"saved %s %ld", employee.employeeFolder.c_str(), sequence));
        } else {
            report.Line(fw::Format(L"failed %s %ld", employee.employeeFolder.c_str(), sequence));
        }
        ::Sleep(static_cast<DWORD>(random() % 20));
    }
    return 0;
}

constexpr wchar_t kOtherKey[] = L"OtherProgramMark";

int RunOther(const std::wstring& database, ReportFile& report, long employees, long rounds) {
    std::vector<long> last(static_cast<size_t>(employees), -1);
    long reverts = 0;
    for (long round = 0; round < rounds; ++round) {
        for (long n = 0; n < employees; ++n) {
            const std::wstring path = database + L"\\" + EmployeeFolder(n) + L"\\patient.profile";
            CKVTKeyFile profile;
            if (!profile.Open(path, 5, 20)) continue;
            std::wstring value;
            profile.GetValue(kOtherKey, value);
            if (last[n] >= 0 && value != std::to_wstring(last[n])) {
                ++reverts;
                report.Line(fw::Format(L"revert %s %ld %s", EmployeeFolder(n).c_str(), last[n], value.c_str()));
            }
            // This program writes the plain form; the terminals switch the file back.
            profile.SetValue(kOtherKey, std::to_wstring(round), CKVTKeyFile::PlainMarker);
            if (profile.SaveRetry(10, 20)) {
                last[n] = round;
                report.Line(fw::Format(L"other %s %ld", EmployeeFolder(n).c_str(), round));
            }
        }
    }
    report.Line(fw::Format(L"reverts %ld", reverts));
    return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    ::SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
    if (argc < 4) return 2;
    const std::wstring part = argv[1];
    ReportFile report(argv[3]);
    if (part == L"terminal" && argc == 9) {
        return RunTerminal(argv[2], report, std::wcstol(argv[4], nullptr, 10), std::wcstol(argv[5], nullptr, 10),
                           std::wcstol(argv[6], nullptr, 10), std::wcstoul(argv[7], nullptr, 10),
                           std::wcstol(argv[8], nullptr, 10));
    }
    if (part == L"other" && argc == 6) {
        return RunOther(argv[2], report, std::wcstol(argv[4], nullptr, 10), std::wcstol(argv[5], nullptr, 10));
    }
    return 2;
}
