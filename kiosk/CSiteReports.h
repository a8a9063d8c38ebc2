#pragma once
// The kiosk's reports to its site: its status file at the start, every minute, after every
// verdict and at a normal end, and the alert of a positive test as soon as its verdict is
// shown. The dialog hands over what it knows; the writes run off the window thread.
#include "kiosk/status/CSiteReporter.h"
#include "kiosk/status/CStatusModel.h"

#include <string>

// What the kiosk knows of its devices and databases at the moment.
struct SiteFacts {
    bool readerPresent = false;
    bool testerPresent = false;
    CameraState camera = CameraState::Absent;
    int databasesAvailable = 0;
    int databasesConfigured = 0;
};

// A verdict on the screen.
struct ShownVerdict {
    std::wstring stamp;
    bool refused = false;
    std::wstring employeeName;
    std::wstring employeeId;
    std::wstring photo;
};

class CSiteReports {
public:
    static constexpr unsigned kPeriodMs = 60000;
    // How long a normal end waits for its last status to be written.
    static constexpr unsigned kEndWaitMs = 3000;

    // The alert queue and the result queue are folders of dataFolder.
    CSiteReports(const std::wstring& dataFolder, std::wstring computer, std::wstring version);

    // Where the reports go, as the settings last said; both empty: nothing is written.
    void SetTargets(AlertTargets targets) { targets_ = std::move(targets); }
    bool Reporting() const { return !targets_.statusFolder.empty() || !targets_.alertUrl.empty(); }

    void OnMinute(const SiteFacts& facts, HWND window);
    void OnVerdict(const SiteFacts& facts, const ShownVerdict& verdict, HWND window);
    // A screen that tells of a fault, by its first line.
    void OnErrorScreen(const std::wstring& text);
    // The kiosk ends normally: "ended", waited for a moment.
    void OnEnd(const SiteFacts& facts);
    // A round ended (its notice): its work log lines.
    void OnRoundEnded();

    const CSiteReporter& Reporter() const { return reporter_; }

private:
    void StartRound(const SiteFacts& facts, TerminalMode mode, HWND window);
    void WriteLogLines();

    std::wstring resultQueue_;
    CStatusModel model_;
    CSiteReporter reporter_;
    AlertTargets targets_;
};

// The computer's name, as the system gives it; "" when it cannot.
std::wstring LocalComputerName();
