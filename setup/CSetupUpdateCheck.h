#pragma once
// The setup page's internet update check: once after the page opens, a thread asks the
// updater whether the internet offers a newer version; when it does, the dialog (on its
// own thread, through WM_UPDATE_FOUND) either offers the installer that an earlier
// opening downloaded and verified, or starts downloading it in the background. A
// non-zero answer to WM_UPDATE_FOUND makes the thread close the dialog.
#include "setup/SetupMessages.h"
#include "framework/CStoppableThread.h"
#include "framework/Win32.h"

#include <functional>
#include <memory>
#include <string>

class CUpdater;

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

private:
    std::shared_ptr<CUpdater> updater_;
    fw::CStoppableThread thread_;
    bool stopping_ = false;
};
