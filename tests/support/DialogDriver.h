#pragma once
// Drives the dialogs of a program under test from the test process as an administrator at
// the keyboard and mouse would: finds a dialog by its caption, types into edits, clicks
// buttons, check boxes and radio buttons by ID (the control gets BM_CLICK and sends the
// notification a real click sends), and reads profile files back in plain text.
#include "tests/support/TestProcess.h"

#include <string>

namespace testing_support {

class DialogDriver {
public:
    explicit DialogDriver(const TestProcess& process) : process_(process) {}

    // The process's visible dialog whose caption begins with the text.
    HWND WaitForDialog(const std::wstring& captionStart, DWORD timeoutMs) const;
    // The dialog's first child dialog (a page placed inside it).
    static HWND PageOf(HWND dialog);

    // Sets the edit's text as typing would; returns once the program has handled the
    // change notification.
    static bool Type(HWND dialog, int id, const std::wstring& text);
    // A click that the program has handled when this returns; false for a missing or
    // disabled control (a user could not click it).
    static bool Click(HWND dialog, int id);
    // A click on a button that opens a modal window: posted, so the test goes on while
    // the window is open.
    static bool ClickLater(HWND dialog, int id);
    static bool IsChecked(HWND dialog, int id);
    static bool IsEnabled(HWND dialog, int id);

private:
    const TestProcess& process_;
};

// A key of a profile file (either form), or "<missing>".
std::wstring ProfileValue(const std::wstring& path, const std::wstring& key);
// True when the profile file is stored in the scrambled form.
bool IsScrambledProfile(const std::wstring& path);

}  // namespace testing_support
