#pragma once
// The status file while the terminal runs in setup mode: "setup" at once and every minute
// from a timer of the system's thread pool (the setup dialog's thread is never asked), and
// "ended" when setup mode closes. Which devices are there is not known in setup mode.
#include "kiosk/status/CSiteReporter.h"
#include "kiosk/status/CStatusModel.h"
#include "framework/Win32.h"

#include <string>
#include <vector>

class CSetupModeStatus {
public:
    static constexpr unsigned kPeriodMs = 60000;
    static constexpr unsigned kEndWaitMs = 3000;

    // Nothing is written when the status folder is empty. The alert address is the
    // terminal's own: the queued alerts a round delivers must not pass it by.
    CSetupModeStatus(const std::wstring& dataFolder, AlertTargets targets, std::wstring computer, std::wstring version,
                     unsigned periodMs = kPeriodMs);
    CSetupModeStatus(const CSetupModeStatus&) = delete;
    CSetupModeStatus& operator=(const CSetupModeStatus&) = delete;
    ~CSetupModeStatus() { End(); }

    // Stops the timer and writes "ended", waiting a moment for it; the work log's lines of
    // all the rounds (the main thread writes them: the timer's thread writes no log).
    std::vector<std::wstring> End();

private:
    static void CALLBACK OnTimer(void* self, BOOLEAN);
    void Round(TerminalMode mode);

    AlertTargets targets_;
    CStatusModel model_;
    CSiteReporter reporter_;
    HANDLE timer_ = nullptr;
    bool ended_ = false;
    std::vector<std::wstring> lines_;
};
