#include "restarter/CRestarterDlg.h"

#include "framework/LeadingInteger.h"
#include "framework/WindowIcon.h"
#include "restarter/resource.h"

CRestarterDlg::CRestarterDlg(RestarterCommand command)
    : CDialog(IDD_RESTARTER_DIALOG),
      command_(std::move(command)),
      icon_(::LoadIconW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDI_RESTARTER))) {
    if (!command_.proc.empty()) watch_.emplace(static_cast<DWORD>(fw::LeadingInteger(command_.proc)));
    KeepHidden(true);
    OnMessage(WM_CREATE, [this](WPARAM, LPARAM l) { return OnCreate(l); });
    OnMessage(WM_PAINT, [this](WPARAM, LPARAM) { return OnPaint(); });
    OnMessage(WM_QUERYDRAGICON, [this](WPARAM, LPARAM) { return reinterpret_cast<LRESULT>(icon_); });
    OnTimer(kTimerWatchProcess, [this] { OnWatchProcess(); });
    OnTimer(kTimerDelay, [this] { OnDelayElapsed(); });
}

LRESULT CRestarterDlg::OnCreate(LPARAM) {
    const LRESULT result = Default();
    ::SetWindowPos(GetSafeHwnd(), HWND_BOTTOM, 0, 0, 0, 0, SWP_HIDEWINDOW | SWP_NOACTIVATE);
    return result;
}

BOOL CRestarterDlg::OnInitDialog() {
    fw::SetWindowIcons(GetSafeHwnd(), icon_);
    command_.guid.clear();
    if (!command_.proc.empty()) SetTimer(kTimerWatchProcess, 1);
    else SetTimer(kTimerDelay, static_cast<UINT>(command_.timeout));
    return TRUE;
}

LRESULT CRestarterDlg::OnPaint() {
    if (!::IsIconic(GetSafeHwnd())) return Default();
    fw::PaintScope paint(GetSafeHwnd());
    fw::PaintMinimisedIcon(GetSafeHwnd(), paint.dc(), icon_);
    return 0;
}

void CRestarterDlg::OnWatchProcess() {
    KillTimer(kTimerWatchProcess);
    if (!watch_ || watch_->Ended()) {
        RunCommand();
        return;
    }
    SetTimer(kTimerWatchProcess, kWatchIntervalMs);
}

void CRestarterDlg::OnDelayElapsed() {
    KillTimer(kTimerDelay);
    RunCommand();
}

void CRestarterDlg::RunCommand() {
    // The shell's verdict is not reported: nobody is left to tell.
    ::ShellExecuteW(GetSafeHwnd(), L"open", command_.exec.c_str(), command_.param.c_str(), nullptr, SW_SHOWNORMAL);
    EndDialog(IDCANCEL);
}
