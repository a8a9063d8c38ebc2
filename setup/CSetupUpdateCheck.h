#pragma once
// The setup page's internet update check: once after the page opens, a thread asks the
// updater whether the internet offers a newer version; when it does, the dialog (on its
// own thread, through WM_UPDATE_FOUND) either offers the installer that an earlier
// opening downloaded and verified, or starts downloading it in the background.
#include "framework/CStoppableThread.h"
#include "framework/Win32.h"

#include <functional>
#include <memory>
#include <string>

class CUpdater;

// Sent by the check thread to the dialog (wParam 0, lParam 0); a non-zero answer makes
// the thread close the dialog.
constexpr UINT WM_UPDATE_FOUND = WM_USER + 43;

class CSetupUpdateCheck {
public:
    // Asks the administrator; returns the button pressed.
    using AskFn = std::function<int(const std::wstring& text, const std::wstring& caption, UINT type)>;

    CSetupUpdateCheck() = default;
    CSetupUpdateCheck(const CSetupUpdateCheck&) = delete;
    CSetupUpdateCheck& operator=(const CSetupUpdateCheck&) = delete;
    ~CSetupUpdateCheck();

    // Stops an earlier check and starts a new one that reports to the dialog.
    void Start(HWND dialog);
    // Stops the check (up to a second, still answering the thread's message meanwhile);
    // the dialog calls it while it is destroyed. Afterwards WM_UPDATE_FOUND does nothing.
    void Stop();
    // WM_UPDATE_FOUND: 1 when the installer was handed over and the dialog must close.
    LRESULT OnUpdateFound(const AskFn& ask);

    bool Running() const { return thread_.Running(); }

private:
    std::shared_ptr<CUpdater> updater_;
    fw::CStoppableThread thread_;
    bool stopping_ = false;
};
