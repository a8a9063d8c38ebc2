#include "kiosk/status/CSetupModeStatus.h"

#include <utility>

CSetupModeStatus::CSetupModeStatus(const std::wstring& dataFolder, AlertTargets targets, std::wstring computer,
                                   std::wstring version, unsigned periodMs)
    : targets_(std::move(targets)),
      model_(std::move(computer), std::move(version), LocalNow()),
      reporter_(dataFolder + L"\\AlertQueue") {
    if (targets_.statusFolder.empty()) return;
    Round(TerminalMode::Setup);
    if (!::CreateTimerQueueTimer(&timer_, nullptr, &CSetupModeStatus::OnTimer, this, periodMs, periodMs,
                                 WT_EXECUTEINTIMERTHREAD))
        timer_ = nullptr;
}

std::vector<std::wstring> CSetupModeStatus::End() {
    if (ended_ || targets_.statusFolder.empty()) return {};
    ended_ = true;
    // Waits for a callback that runs: from here on this thread alone uses the reporter.
    if (timer_) ::DeleteTimerQueueTimer(nullptr, timer_, INVALID_HANDLE_VALUE);
    timer_ = nullptr;
    if (reporter_.WaitBriefly(kEndWaitMs)) {
        Round(TerminalMode::Ended);
        reporter_.WaitBriefly(kEndWaitMs);
    }
    for (auto& line : reporter_.TakeLogLines()) lines_.push_back(std::move(line));
    return std::move(lines_);
}

void CALLBACK CSetupModeStatus::OnTimer(void* self, BOOLEAN) {
    static_cast<CSetupModeStatus*>(self)->Round(TerminalMode::Setup);
}

void CSetupModeStatus::Round(TerminalMode mode) {
    for (auto& line : reporter_.TakeLogLines()) lines_.push_back(std::move(line));
    SYSTEMTIME utc{}, local{};
    ReadClock(utc, local);
    reporter_.StartRound(targets_, model_.Snapshot(mode, local, utc));
}
