#include "kiosk/CSiteReports.h"

#include "app/EventLog.h"
#include "kiosk/KioskMessages.h"
#include "storage/FolderListing.h"

std::wstring LocalComputerName() {
    wchar_t name[MAX_COMPUTERNAME_LENGTH + 1] = {};
    DWORD size = MAX_COMPUTERNAME_LENGTH + 1;
    return ::GetComputerNameW(name, &size) ? std::wstring(name, size) : std::wstring();
}

CSiteReports::CSiteReports(const std::wstring& dataFolder, std::wstring computer, std::wstring version)
    : resultQueue_(dataFolder + L"\\ResultQueue"),
      model_(std::move(computer), std::move(version), LocalNow()),
      reporter_(dataFolder + L"\\AlertQueue") {}

void CSiteReports::OnMinute(const SiteFacts& facts, HWND window) {
    WriteLogLines();
    StartRound(facts, TerminalMode::Running, window);
}

void CSiteReports::OnVerdict(const SiteFacts& facts, const ShownVerdict& verdict, HWND window) {
    const SYSTEMTIME now = LocalNow();
    model_.OnTest(verdict.stamp, verdict.refused, now);
    if (verdict.refused && Reporting()) {
        const AlertRecord alert{verdict.stamp,        LocalTimeText(now), model_.Computer(),
                                verdict.employeeName, verdict.employeeId, verdict.photo};
        if (reporter_.Alerts().Add(alert)) {
            Log(L"Alert queued: %s", AlertFileName(alert).c_str());
        } else {
            // The verdict stays on the screen and in the employee's profile; only the
            // supervisor's notice is lost, which an operator reads here.
            Log(L"Alert could not be queued (the data folder cannot be written): %s, %s, %s",
                AlertFileName(alert).c_str(), alert.employeeName.c_str(), alert.employeeId.c_str());
        }
    }
    StartRound(facts, TerminalMode::Running, window);
}

void CSiteReports::OnErrorScreen(const std::wstring& text) { model_.OnErrorScreen(text, LocalNow()); }

void CSiteReports::OnEnd(const SiteFacts& facts) {
    WriteLogLines();
    if (!reporter_.WaitBriefly(kEndWaitMs)) return;
    StartRound(facts, TerminalMode::Ended, nullptr);
    reporter_.WaitBriefly(kEndWaitMs);
    WriteLogLines();
}

void CSiteReports::OnRoundEnded() { WriteLogLines(); }

void CSiteReports::StartRound(const SiteFacts& facts, TerminalMode mode, HWND window) {
    if (!Reporting()) return;
    model_.SetDevices(facts.readerPresent, facts.testerPresent, facts.camera);
    model_.SetDatabases(facts.databasesAvailable, facts.databasesConfigured);
    model_.SetQueued(
        static_cast<int>(ForEachEntry(resultQueue_ + L"\\*.result", [](const WIN32_FIND_DATAW&) { return true; })));
    SYSTEMTIME utc{}, local{};
    ReadClock(utc, local);
    reporter_.StartRound(targets_, model_.Snapshot(mode, local, utc), window, WM_SITE_ROUND_ENDED);
}

void CSiteReports::WriteLogLines() {
    for (const auto& line : reporter_.TakeLogLines()) Log(L"%s", line.c_str());
}
