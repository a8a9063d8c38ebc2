#pragma once
// Restarter's invisible window: waits for a process to end (or a delay to pass), then
// runs the command through the shell and ends.
#include "framework/CDialog.h"
#include "restarter/CProcessWatch.h"
#include "restarter/RestarterCommand.h"

#include <optional>

class CRestarterDlg : public fw::CDialog {
public:
    explicit CRestarterDlg(RestarterCommand command);

    const RestarterCommand& Command() const { return command_; }

protected:
    BOOL OnInitDialog() override;

private:
    static constexpr UINT_PTR kTimerWatchProcess = 1;
    static constexpr UINT_PTR kTimerDelay = 2;
    static constexpr UINT kWatchIntervalMs = 500;

    LRESULT OnCreate(LPARAM createStruct);
    LRESULT OnPaint();
    void OnWatchProcess();
    void OnDelayElapsed();
    void RunCommand();

    RestarterCommand command_;
    // Opened when the dialog is made, while the process named by "/proc" is still alive.
    std::optional<CProcessWatch> watch_;
    HICON icon_;
};
